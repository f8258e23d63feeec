#include "fake_volumes.h"
#include "library/bytestream.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

using namespace sonavo::library;
using sonavo::library::test::Bytes;
using sonavo::library::test::FakeVolumes;

namespace {

TDrive drive(const QString& root, quint32 serial, const QString& name = "N")
{
    TDrive d;
    d.Drive = root;
    d.SerialNr = serial;
    d.Name = name;
    d.Typ = "Harddisk";
    return d;
}

TDriveList connected(std::initializer_list<std::pair<const char*, quint32>> list)
{
    TDriveList r;
    for (auto [root, serial] : list)
        r.append(drive(root, serial, "now"));
    return r;
}

} // namespace

TEST(Drives, ReattachByRemembersSerialNumbers)
{
    struct Case
    {
        const char* what;
        TDriveList remembered;
        TDriveList now;
        QStringList roots;
        QStringList names;
    };
    const Case cases[] = {
        {"drive got another root",
         {drive("/media/e/", 7)},
         connected({{"/", 1}, {"/media/f/", 7}}),
         {"/media/f/"},
         {"now"}},
        {"not connected, root free", {drive("/media/e/", 7)}, connected({{"/", 1}}), {"/media/e/"}, {"N"}},
        {"not connected, root taken",
         {drive("/media/e/", 7)},
         connected({{"/media/e/", 8}}),
         {"/media/e-1/"},
         {"N"}},
        {"two moved drives get two roots, past used ones",
         {drive("/media/e/", 7), drive("/media/e-1/", 9), drive("/media/e/", 5)},
         connected({{"/media/e/", 8}, {"/media/e-1/", 10}, {"/media/e-2/", 11}}),
         {"/media/e-3/", "/media/e-1-1/", "/media/e-4/"},
         {"N", "N", "N"}},
        {"order of the file is kept",
         {drive("/b/", 2), drive("/a/", 1)},
         connected({{"/a/", 1}, {"/b/", 2}}),
         {"/b/", "/a/"},
         {"now", "now"}},
    };
    for (const Case& c : cases) {
        const TDriveList r = ReattachDrives(c.remembered, c.now);
        QStringList roots, names, old;
        for (const TDrive& d : r)
            roots << d.Drive, names << d.Name, old << d.OldChar;
        QStringList remembered;
        for (const TDrive& d : c.remembered)
            remembered << d.Drive;
        EXPECT_EQ(roots, c.roots) << c.what;
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(old, remembered) << c.what;
    }
}

TEST(Drives, InfoReadyAndUsbFromTheVolumes)
{
    FakeVolumes v;
    v.add("/", 1, "root").add("/media/cd/", 5, "DISC", 5).add("/media/stick/", 3, "STICK", 2);
    v.volumes.append({"/mnt/odd/", false, 0, "", 3});
    v.usb.insert("/media/stick/");
    v.notReady.insert("/media/cd/");

    const std::tuple<QString, QString, QString, quint32> cases[] = {
        {"/", "root", "Harddisk", 1u},
        {"/media/cd/", "Unknown", "CDROM", FallbackSerial("/media/cd/")},
        {"/mnt/odd/", "Unknown", "Harddisk", FallbackSerial("/mnt/odd/")},
        {"/not/mounted/", "Unknown", "Unknown", FallbackSerial("/not/mounted/")},
    };
    for (const auto& [root, name, typ, serial] : cases) {
        TDrive d;
        d.GetInfo(root);
        EXPECT_EQ(d.Drive, root);
        EXPECT_EQ(d.Name, name) << root.toStdString();
        EXPECT_EQ(d.Typ, typ) << root.toStdString();
        EXPECT_EQ(d.SerialNr, serial) << root.toStdString();
    }
    TDrive untouched;
    untouched.GetInfo("");
    EXPECT_TRUE(untouched.Drive.isEmpty());

    EXPECT_EQ(GetUsbDrives(), QStringList{"/media/stick/"});
    EXPECT_EQ(GetReadyDrives(), (QStringList{"/", "/media/stick/", "/mnt/odd/"}));
    EXPECT_TRUE(DriveReady("/media/stick/music/a.mp3"));
    EXPECT_FALSE(DriveReady("/media/cd/a.mp3"));
    EXPECT_EQ(VolumeRootOfPath("/media/stickers/a.mp3"), "/");
    EXPECT_EQ(GetConnectedDrives().size(), 4);
}

TEST(Drives, StreamRecordByteForByte)
{
    TDrive d = drive("/mnt/ü/", 0xA1B2C3D4, "Lbl");
    d.ID = 3;
    QByteArray out;
    ByteWriter w(out);
    d.SaveToStream(w);
    const QByteArray expected =
        Bytes().i32(3).i32(0xA1B2C3D4).utf16("/mnt/ü/").utf16("Harddisk").utf16("Lbl").d;
    EXPECT_EQ(out, expected);
    TDrive back;
    ByteReader r(out.constData(), out.size());
    ASSERT_TRUE(back.LoadFromStream(r));
    EXPECT_EQ(back.Drive, d.Drive);
    EXPECT_EQ(back.Name, d.Name);
    EXPECT_EQ(back.Typ, d.Typ);
    EXPECT_EQ(back.SerialNr, d.SerialNr);
    EXPECT_EQ(back.ID, 3);
    ByteReader cut(out.constData(), out.size() - 1);
    EXPECT_FALSE(TDrive().LoadFromStream(cut));
}

TEST(Drives, NewConnectedDriveMovesEntries)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    FakeVolumes v;
    v.add("/", 1, "root").add("/media/usb/", 2, "STICK", 2);
    TMedienBib bib;
    for (const char* p : {"/media/usb/x/a.mp3", "/media/usb/b.mp3", "/home/c.mp3", "//s/h/d.mp3"}) {
        auto* f = new TAudioFile;
        f->SetPfad(p);
        bib.AddToUpdateList(f);
    }
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Unchanged);

    // The stick comes back at another root.
    v.volumes[1].Root = "/run/media/STICK/";
    bib.SetUpdateStatus(3);
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Deferred);
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Deferred);
    EXPECT_EQ(bib.NewDrivesNotificationCount, 2);
    bib.SetUpdateStatus(0);
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Changed);
    EXPECT_EQ(bib.NewDrivesNotificationCount, 0);
    for (const char* p : {"/run/media/STICK/x/a.mp3", "/run/media/STICK/b.mp3", "/home/c.mp3", "//s/h/d.mp3"})
        EXPECT_TRUE(bib.AudioFileExists(p)) << p;
    EXPECT_EQ(bib.UsedDrivesString(), (QStringList{"/", "/run/media/STICK/"}));
    EXPECT_EQ(bib.GetUsedDrivesList()[1].OldChar, "/media/usb/");
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Unchanged);
}

/*
 * Checks how the library keeps track of volumes: ReattachDrives matching remembered drives to
 * connected ones by serial, by root and, when a predicate is given, by whether a drive's files
 * still lie at its old root; what TDrive::GetInfo and the free volume queries read from the
 * installed volume source; a drive's byte record; and how TMedienBib moves, saves and reloads
 * entries when drives change. Each TEST that reaches the volume source first installs one, a
 * FakeVolumes list or a MountedSystem built from a mount table. The source registers itself
 * globally for its lifetime, so every drive lookup sees only the volumes that test describes.
 */
#include "fake_volumes.h"
#include "library/bytestream.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "test_bytes.h"
#include "test_entries.h"

#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sonavo::library;
using sonavo::library::test::Bytes;
using sonavo::library::test::FakeVolumes;

namespace {

// Builds a remembered drive whose name defaults to "N", so a result still named "N" shows it kept
// the remembered record rather than taking a connected one.
TDrive drive(const QString& root, quint32 serial, const QString& name = "N")
{
    TDrive d;
    d.Drive = root;
    d.SerialNr = serial;
    d.Name = name;
    d.Typ = "Harddisk";
    return d;
}

// Builds the connected-drive list; every entry is named "now", so a result named "now" shows it
// was matched to a connected volume and took that volume's data.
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
    // In the "two moved drives" case, none of the serials 7, 9 and 5 is connected, and "/media/e/"
    // and "/media/e-1/" are taken. Each drive gets its old root plus "-n", with n counted past
    // every root already used, connected or assigned earlier: "/media/e/" skips e-1 and e-2 and
    // gets e-3; "/media/e-1/" gets e-1-1; and the third drive, at "/media/e/" again, finds e-3
    // used and gets e-4.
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
        // Called without the file predicate, so only serials and roots decide.
        const TDriveList r = ReattachDrives(c.remembered, c.now);
        QStringList roots, names, old;
        for (const TDrive& d : r)
            roots << d.Drive, names << d.Name, old << d.OldChar;
        QStringList remembered;
        for (const TDrive& d : c.remembered)
            remembered << d.Drive;
        EXPECT_EQ(roots, c.roots) << c.what;
        EXPECT_EQ(names, c.names) << c.what;
        // OldChar of the n-th result must equal the root of the n-th remembered drive, which ties
        // each result to its input by position.
        EXPECT_EQ(old, remembered) << c.what;
    }
}

TEST(Drives, InfoReadyAndUsbFromTheVolumes)
{
    FakeVolumes v;
    // Kinds 3 and 5 come back as "Harddisk" and "CDROM" in the table below.
    v.add("/", 1, "root").add("/media/cd/", 5, "DISC", 5).add("/media/stick/", 3, "STICK", 2);
    // This volume has serial 0, an empty label, and false in the second field, which add always
    // sets to true; GetInfo then reports name "Unknown" and the fallback serial.
    v.volumes.append({"/mnt/odd/", false, 0, "", 3});
    v.usb.insert("/media/stick/");
    // The CD is listed with its serial and label, yet GetInfo reports "Unknown" and a fallback
    // serial, because IsReady says no.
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
    // An empty root leaves the drive as it was, without even setting Drive.
    untouched.GetInfo("");
    EXPECT_TRUE(untouched.Drive.isEmpty());

    EXPECT_EQ(GetUsbDrives(), QStringList{"/media/stick/"});
    // The CD is missing because the fake's IsReady only looks at notReady; "/mnt/odd/" counts as
    // ready despite its false flag.
    EXPECT_EQ(GetReadyDrives(), (QStringList{"/", "/media/stick/", "/mnt/odd/"}));
    // A file path is resolved to the volume root that holds it before readiness is asked.
    EXPECT_TRUE(DriveReady("/media/stick/music/a.mp3"));
    EXPECT_FALSE(DriveReady("/media/cd/a.mp3"));
    // "/media/stickers/" starts with the text "/media/stick" but lies under no root except "/", so
    // plain prefix matching would be wrong here.
    EXPECT_EQ(VolumeRootOfPath("/media/stickers/a.mp3"), "/");
    // All four listed volumes count as connected, the not-ready CD included.
    EXPECT_EQ(GetConnectedDrives().size(), 4);
}

TEST(Drives, StreamRecordByteForByte)
{
    // The serial 0xA1B2C3D4 has its top bit set, which checks that it survives as an unsigned
    // value, and "ü" checks non-ASCII text in the UTF-16 fields.
    TDrive d = drive("/mnt/ü/", 0xA1B2C3D4, "Lbl");
    d.ID = 3;
    QByteArray out;
    ByteWriter w(out);
    d.SaveToStream(w);
    // Record layout: ID and serial as 32-bit integers, then the root, the type and the name as
    // UTF-16 strings, in that order.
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
    // A reader one byte short of the record must make loading fail rather than yield a partial
    // drive.
    ByteReader cut(out.constData(), out.size() - 1);
    EXPECT_FALSE(TDrive().LoadFromStream(cut));
}

TEST(Drives, NewConnectedDriveMovesEntries)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    FakeVolumes v;
    v.add("/", 1, "root").add("/media/usb/", 2, "STICK", 2);
    TMedienBib bib;
    // Two files lie on the stick, one on "/", and one has a "//" network-style path that no listed
    // volume holds.
    for (const char* p : {"/media/usb/x/a.mp3", "/media/usb/b.mp3", "/home/c.mp3", "//s/h/d.mp3"}) {
        auto* f = new TAudioFile;
        f->SetPfad(p);
        bib.AddToUpdateList(f);
    }
    // The update runs as a job, so WaitForJob is needed before the drive list can be queried.
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Unchanged);

    // The stick comes back at another root.
    v.volumes[1].Root = "/run/media/STICK/";
    // While the update status is nonzero, the check is deferred, and each deferral raises
    // NewDrivesNotificationCount: two calls give 2.
    bib.SetUpdateStatus(3);
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Deferred);
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Deferred);
    EXPECT_EQ(bib.NewDrivesNotificationCount, 2);
    bib.SetUpdateStatus(0);
    // With the status back at 0, the same check moves the entries and resets the counter.
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Changed);
    EXPECT_EQ(bib.NewDrivesNotificationCount, 0);
    // Only paths under the stick's old root "/media/usb/" are rewritten; the "/" file and the
    // network path stay as they were.
    for (const char* p : {"/run/media/STICK/x/a.mp3", "/run/media/STICK/b.mp3", "/home/c.mp3", "//s/h/d.mp3"})
        EXPECT_TRUE(bib.AudioFileExists(p)) << p;
    EXPECT_EQ(bib.UsedDrivesString(), (QStringList{"/", "/run/media/STICK/"}));
    EXPECT_EQ(bib.GetUsedDrivesList()[1].OldChar, "/media/usb/");
    // A second check after the move finds nothing new.
    EXPECT_EQ(bib.NewConnectedDrive(), TDriveCheck::Unchanged);
}

TEST(Drives, ReattachPrefersSerialAndRootAndKeepsFixedDrivesHoldingTheirFiles)
{
    TDrive stick = drive("/media/e/", 7);
    stick.Typ = "Removable drive";
    struct Case
    {
        const char* what;
        TDriveList remembered;
        TDriveList now;
        QList<int> holding; // remembered drives whose files are at their paths
        QStringList roots;
        QList<quint32> serials;
    };
    // The holding list gives indexes into remembered whose files the predicate reports as present.
    // Case by case: an exact root match beats a shared serial; a root file system whose files are
    // present keeps its root and takes the new serial; without its files it is moved to "/-1/"
    // with the old serial; a fixed drive holding its files keeps its root even when its serial
    // shows elsewhere; and a drive typed "Removable drive" is moved off a taken root regardless.
    const Case cases[] = {
        {"volumes sharing a serial: the one at the same root",
         {drive("/", 5), drive("/home/", 5)},
         connected({{"/", 5}, {"/home/", 5}, {"/srv/musik/", 5}}),
         {},
         {"/", "/home/"},
         {5, 5}},
        {"new computer: the root file system holds the files",
         {drive("/", 5)},
         connected({{"/", 6}}),
         {0},
         {"/"},
         {6}},
        {"new computer, the files are gone: moved as before",
         {drive("/", 5)},
         connected({{"/", 6}}),
         {},
         {"/-1/"},
         {5}},
        {"a sub-volume saved under its file system's serial stays where its files are",
         {drive("/home/", 5)},
         connected({{"/", 5}, {"/home/", 8}}),
         {0},
         {"/home/"},
         {8}},
        {"files at the old root win over the serial found elsewhere",
         {drive("/data/", 9)},
         connected({{"/data/", 3}, {"/media/x/", 9}}),
         {0},
         {"/data/"},
         {3}},
        {"without files the serial decides",
         {drive("/data/", 9)},
         connected({{"/data/", 3}, {"/media/x/", 9}}),
         {},
         {"/media/x/"},
         {9}},
        {"a stick at a taken root is moved even with files there",
         {stick},
         connected({{"/media/e/", 8}}),
         {0},
         {"/media/e-1/"},
         {7}},
    };
    for (const Case& c : cases) {
        const TDriveList r =
            ReattachDrives(c.remembered, c.now, [&](int i) { return c.holding.contains(i); });
        QStringList roots, old;
        QList<quint32> serials;
        for (const TDrive& d : r)
            roots << d.Drive, serials << d.SerialNr, old << d.OldChar;
        QStringList remembered;
        for (const TDrive& d : c.remembered)
            remembered << d.Drive;
        EXPECT_EQ(roots, c.roots) << c.what;
        EXPECT_EQ(serials, c.serials) << c.what;
        EXPECT_EQ(old, remembered) << c.what;
    }
}

TEST(Drives, SamplesOfADrive)
{
    // With five files the picks are indexes 0, 2 and 4, the first, middle and last; with two or
    // fewer, all of them come back.
    EXPECT_EQ(SampleFilesOfDrive({}), QStringList());
    EXPECT_EQ(SampleFilesOfDrive({"a", "b"}), (QStringList{"a", "b"}));
    EXPECT_EQ(SampleFilesOfDrive({"a", "b", "c", "d", "e"}), (QStringList{"a", "c", "e"}));
}

namespace {

// A folder standing for the machine: mount points below it, a udev by-uuid folder, a mount table.
struct MountedSystem
{
    QTemporaryDir dir;
    // Initialised from dir, which is declared first and is therefore already created when this
    // runs.
    QString top = dir.path();
    std::unique_ptr<TVolumeSource> source;

    explicit MountedSystem(const QByteArray& table)
    {
        QDir().mkpath(top + "/disk/by-uuid");
        // A single by-uuid link to sda2 makes every /dev/sda2 mount in a table resolve to one file
        // system.
        QFile::link("../../sda2", top + "/disk/by-uuid/6f1c0d2a-93b4-4e57-a8c1-2d3e4f5a6b7c");
        QFile f(top + "/mountinfo");
        f.open(QIODevice::WriteOnly);
        // "$T" in the table becomes the temporary folder, so every mount point lies inside it.
        f.write(QByteArray(table).replace("$T", QFile::encodeName(top)));
        f.close();
        sonavo::platform::VolumeSystem system;
        system.mountInfoPath = top + "/mountinfo";
        system.sysRoot = top + "/sys";
        system.devDiskRoot = top + "/disk";
        source = MakePlatformVolumeSource(system);
        // The library's volume lookups now go to a source built from this folder's mount table,
        // sys and disk paths.
        SetVolumeSource(source.get());
    }
    // Runs before the members are destroyed, so the global source is cleared before the unique_ptr
    // frees it.
    ~MountedSystem() { SetVolumeSource(nullptr); }
    // Creates the missing parent folders and a one-byte file under top, and returns its full path.
    QString audio(const QString& path) const
    {
        const QString full = top + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return full;
    }
};

} // namespace

TEST(Drives, LibraryOnSubVolumesAndBindMountsKeepsItsPaths)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char* what;
        QByteArray table;
        QStringList files;
    };
    // Every mount below shows the same file system (one UUID).
    const Case cases[] = {
        {"btrfs sub-volumes",
         "1 0 0:30 /@ $T/root rw - btrfs /dev/sda2 rw,subvol=/@\n"
         "2 1 0:31 /@home $T/root/home rw - btrfs /dev/sda2 rw,subvol=/@home\n",
         {"/root/home/u/Musik/a.mp3", "/root/b.mp3"}},
        {"bind mount of a folder",
         "1 0 8:2 / $T/root rw - ext4 /dev/sda2 rw\n"
         "2 1 8:2 /srv/musik $T/root/musik rw - ext4 /dev/sda2 rw\n",
         {"/root/musik/a.mp3", "/root/srv/b.mp3"}},
    };
    for (const Case& c : cases) {
        MountedSystem system(c.table);
        TMedienBib bib;
        QStringList paths;
        for (const QString& f : c.files) {
            paths << system.audio(f);
            bib.AddToUpdateList(sonavo::library::test::entry(paths.back()));
        }
        bib.NewFilesUpdate(false);
        bib.WaitForJob();
        const TDriveList drives = bib.GetUsedDrivesList();
        // Each mount becomes its own drive, one per mount point that holds a file.
        ASSERT_EQ(drives.size(), 2) << c.what;
        // The serials must differ even though both mounts share one UUID; otherwise the two drives
        // could not be told apart after loading.
        EXPECT_NE(drives[0].SerialNr, drives[1].SerialNr) << c.what;
        const QString file = system.top + "/lib.mbk";
        ASSERT_TRUE(bib.SaveToFile(file).Ok) << c.what;

        TMedienBib back;
        ASSERT_TRUE(back.LoadFromFile(file)) << c.what;
        back.WaitForJob();
        for (const QString& p : paths)
            EXPECT_TRUE(back.AudioFileExists(p)) << c.what << " " << p.toStdString();
        // After loading, the check for new drives must not move entries between the two mounts.
        EXPECT_EQ(back.NewConnectedDrive(), TDriveCheck::Unchanged) << c.what;
        for (const QString& p : paths)
            EXPECT_TRUE(back.AudioFileExists(p)) << c.what << " " << p.toStdString();
    }
}

// A chroot, proot or container shows a mount table without "/" (or none at all): files outside every
// listed mount still lie on the root file system, and their entries are saved, kept by the clean-up
// and loaded again.
TEST(Drives, FilesOutsideEveryMountBelongToTheRootVolume)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    // Case 0 lists a single mount at a folder other than "/", and case 1 is an empty table.
    const QByteArray tables[] = {
        "1 0 8:2 / $T/elsewhere rw - ext4 /dev/sda2 rw\n", "",
        "1 0 0:30 / / rw - ext4 /dev/sda2 rw\n", // no file: the table cannot be read
    };
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        MountedSystem system(tables[t]);
        // The mount table file is deleted, so case 2's table never reaches the source, and the
        // expectations below check that "/" is supplied anyway.
        if (t == 2) QFile::remove(system.top + "/mountinfo");
        const QList<TVolumeInfo> volumes = VolumeSource().Volumes();
        ASSERT_FALSE(volumes.isEmpty());
        EXPECT_EQ(volumes.first().Root, "/");
        // In case 0 the listed mount comes in addition to the "/" that is added.
        EXPECT_EQ(volumes.size(), t == 0 ? 2 : 1);
        EXPECT_EQ(VolumeRootOfPath(system.top + "/loose/a.mp3"), "/");
        EXPECT_TRUE(DriveReady(system.top + "/loose/a.mp3"));

        TMedienBib bib;
        const QStringList paths = {system.audio("/loose/a.mp3"), system.audio("/loose/sub/b.mp3")};
        for (const QString& p : paths)
            bib.AddToUpdateList(sonavo::library::test::entry(p));
        bib.NewFilesUpdate(false);
        bib.WaitForJob();
        const TDriveList drives = bib.GetUsedDrivesList();
        ASSERT_EQ(drives.size(), 1);
        EXPECT_EQ(drives[0].Drive, "/");
        // Aufraeumen returns true once the clean-up job has started.
        ASSERT_TRUE(bib.Aufraeumen());
        bib.WaitForJob();
        EXPECT_EQ(bib.Count(), 2) << "the clean-up took files that are there";
        const QString file = system.top + "/lib.mbk";
        const TSaveResult saved = bib.SaveToFile(file);
        EXPECT_TRUE(saved.Ok);
        // No entry was left out of the saved file for lack of a drive.
        EXPECT_EQ(saved.SkippedEntries, 0);

        TMedienBib back;
        ASSERT_TRUE(back.LoadFromFile(file));
        back.WaitForJob();
        EXPECT_EQ(back.Count(), 2);
        for (const QString& p : paths)
            EXPECT_TRUE(back.AudioFileExists(p)) << p.toStdString();
    }
}

// Where the volume source lists nothing that holds a folder, its entries still get a drive: the root.
TEST(Drives, EntriesOfNoListedVolumeGetTheRootDrive)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    sonavo::library::test::FakeVolumes volumes;
    volumes.add("/media/usb/", 2, "STICK", 2);
    TMedienBib bib;
    bib.AddToUpdateList(sonavo::library::test::entry("/home/u/x.mp3"));
    bib.AddToUpdateList(sonavo::library::test::entry("/media/usb/y.mp3"));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    QStringList roots;
    for (const TDrive& d : bib.GetUsedDrivesList())
        roots << d.Drive;
    // Sorted because the test asserts which roots are used, not their order.
    roots.sort();
    EXPECT_EQ(roots, (QStringList{"/", "/media/usb/"}));
    QTemporaryDir dir;
    const TSaveResult saved = bib.SaveToFile(dir.path() + "/lib.mbk");
    EXPECT_TRUE(saved.Ok);
    EXPECT_EQ(saved.SkippedEntries, 0);
}

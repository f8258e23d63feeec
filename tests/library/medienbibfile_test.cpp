/*
 * Checks writing and reading the library file, whose layout the helpers below build by hand: three
 * magic bytes and two version bytes, then blocks made of a type byte, a 32-bit size and a payload,
 * with type 2 holding drives and type 1 holding entries. Saves are compared byte for byte, and
 * hand-built files cover damaged and unusual inputs. Further tests check how saved drives are
 * matched to the fake volumes by serial, type and root, and how a damaged file is copied aside
 * before the first save replaces it. Every load is followed by WaitForJob, and the signals it
 * records match those of a merge.
 */
#include "fake_volumes.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "library_signals.h"
#include "test_bytes.h"
#include "test_entries.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sonavo::library;
using namespace sonavo::library::test;
using sonavo::library::test::Bytes;
using sonavo::library::test::entry;
using sonavo::library::test::FakeVolumes;

namespace {

// One entry record as the program writes it for a file with artist "A", title "T", genre Other.
Bytes rec(const QString& path)
{
    // Fields tagged 0 to 2 are strings, the path in UTF-8, followed by single-byte tags with fixed
    // values, so each record equals what SaveToFile writes for an entry made by entry(path).
    return Bytes().record(Bytes()
                              .str(0, path.toUtf8())
                              .str(1, "A")
                              .str(2, "T")
                              .u8(10)
                              .i32(0)
                              .u8(11)
                              .f64(40300.0)
                              .u8(20)
                              .u8(12)
                              .u8(40));
}

// One saved drive: the id that entries refer to, the serial used to match a volume, and root, type
// and name as UTF-16 strings.
struct DriveRec
{
    qint32 id;
    quint32 serial;
    QString drive, typ, name;
};

Bytes drivesBlock(const std::vector<DriveRec>& drives)
{
    Bytes payload;
    payload.i32(qint64(drives.size()));
    for (const DriveRec& d : drives)
        payload.i32(d.id).i32(d.serial).utf16(d.drive).utf16(d.typ).utf16(d.name);
    // The size field counts 4 bytes more than the payload: an empty list has a 4-byte payload and
    // the size 8.
    return Bytes().u8(2).i32(payload.size() + 4).raw(payload.d);
}

Bytes entriesBlock(qint32 count, const Bytes& items)
{
    Bytes payload;
    payload.i32(count).raw(items.d);
    // Unlike the drive block, this size equals the payload exactly: the count plus the items.
    return Bytes().u8(1).i32(payload.size()).raw(payload.d);
}

Bytes header(int v1 = 1, int v2 = 0)
{
    // Version bytes default to 1 and 0; a file with other version bytes still loads, as a case
    // below shows.
    return Bytes().raw("MBK").u8(v1).u8(v2);
}

class MedienBibFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
        TMedienBib::SetSortSetting(1);
        volumes.add("/", 1, "root").add("/media/usb/", 2, "STICK", 2);
        // Only WM_MEDIENBIB signals are kept, as pairs of code and integer parameter.
        OnLibrarySignal(bib, [this](int m, int c, const QVariant& p) {
            if (m == WM_MEDIENBIB) messages.push_back({c, p.toInt()});
        });
    }
    QString file(const QString& name = "lib.mbk") const { return dir.path() + "/" + name; }
    void write(const QByteArray& bytes, const QString& name = "lib.mbk") const
    {
        // The ASSERT below returns from this helper only; the calling test goes on.
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name = "lib.mbk") const
    {
        QFile f(file(name));
        // A missing file reads as empty, which the kept-copy checks rely on to assert that no copy
        // was written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns what LoadFromFile returned; WaitForJob then lets the load's merge finish so the
    // lists and messages can be checked.
    bool load(const QByteArray& bytes)
    {
        write(bytes);
        const bool ok = bib.LoadFromFile(file());
        bib.WaitForJob();
        return ok;
    }
    QStringList paths() const
    {
        QStringList r;
        for (int i = 0; i < bib.Count(); ++i)
            r << bib.PfadListe(i)->Pfad();
        return r;
    }
    QTemporaryDir dir;
    FakeVolumes volumes;
    TMedienBib bib;
    std::vector<std::pair<int, int>> messages;
};

// Ids 0 and 1 with serials 1 and 2 match the fixture's volumes, so entries refer to drives that
// are present.
const std::vector<DriveRec> kTwoDrives{{0, 1, "/", "Harddisk", "root"},
                                       {1, 2, "/media/usb/", "Removable drive", "STICK"}};

} // namespace

TEST_F(MedienBibFileTest, SavesDrivesAndEntriesGroupedByDrive)
{
    // Five paths: two on the stick, two on the root volume in different folders, and one network
    // path.
    for (const char* p :
         {"/zzz/d.mp3", "/media/usb/c.mp3", "/home/a.mp3", "//srv/x/n.mp3", "/media/usb/b.mp3"})
        bib.AddToUpdateList(entry(p));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    write(QByteArray(10000, 'x')); // a longer old file is replaced entirely
    const TSaveResult r = bib.SaveToFile(file());
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.SkippedEntries, 0);
    // A successful save clears Changed.
    EXPECT_FALSE(bib.Changed());
    // Item 1 switches the current drive and carries its id, -1 for a path on no drive; item 0
    // carries one record under the current drive. Entries come in path order, "//srv" first and
    // "/zzz" last, so drive 0 is written twice and the two stick entries share one switch.
    const Bytes items = Bytes()
                            .u8(1)
                            .i32(-1)
                            .u8(0)
                            .raw(rec("//srv/x/n.mp3").d)
                            .u8(1)
                            .i32(0)
                            .u8(0)
                            .raw(rec("/home/a.mp3").d)
                            .u8(1)
                            .i32(1)
                            .u8(0)
                            .raw(rec("/media/usb/b.mp3").d)
                            .u8(0)
                            .raw(rec("/media/usb/c.mp3").d)
                            .u8(1)
                            .i32(0)
                            .u8(0)
                            .raw(rec("/zzz/d.mp3").d);
    // Header, the two known drives, then the entry block with count 5.
    const QByteArray expected = header().raw(drivesBlock(kTwoDrives).d).raw(entriesBlock(5, items).d).d;
    EXPECT_EQ(read().toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{"lib.mbk"})
        << "no temporary file is left";
}

TEST_F(MedienBibFileTest, EntryWithoutDriveIsLeftOutOfTheFileOnly)
{
    bib.AddToUpdateList(entry("/home/x.mp3"));
    bib.NewFilesUpdate(true); // loaded entries register no drives
    bib.WaitForJob();
    volumes.volumes.removeFirst(); // "/" is no volume any more: only the stick gets registered
    // Only the stick is registered now, and in the file it gets id 0, its place in the saved list,
    // not its serial.
    bib.AddAudioFile(entry("/media/usb/y.mp3"));
    const TSaveResult r = bib.SaveToFile(file());
    EXPECT_TRUE(r.Ok);
    // The entry without a drive is counted as skipped and left out of the file, yet Count shows it
    // is still in the library.
    EXPECT_EQ(r.SkippedEntries, 1);
    const QByteArray expected =
        header()
            .raw(drivesBlock({{0, 2, "/media/usb/", "Removable drive", "STICK"}}).d)
            .raw(entriesBlock(1, Bytes().u8(1).i32(0).u8(0).raw(rec("/media/usb/y.mp3").d)).d)
            .d;
    EXPECT_EQ(read().toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(bib.Count(), 2);
}

TEST_F(MedienBibFileTest, SaveFailsWhereNoFileCanBeWritten)
{
    bib.AddAudioFile(entry("/home/x.mp3"));
    // The save fails because the folder does not exist, and Changed stays true.
    EXPECT_FALSE(bib.SaveToFile(dir.path() + "/no/such/folder/lib.mbk").Ok);
    EXPECT_TRUE(bib.Changed());
}

TEST_F(MedienBibFileTest, LoadsWhatItSaved)
{
    for (const char* p : {"/media/usb/c.mp3", "/home/a.mp3", "//srv/x/n.mp3"})
        bib.AddToUpdateList(entry(p));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    ASSERT_TRUE(bib.SaveToFile(file()).Ok);

    TMedienBib other;
    std::vector<std::pair<int, int>> got;
    OnLibrarySignal(other, [&](int m, int c, const QVariant& p) {
        if (m == WM_MEDIENBIB) got.push_back({c, p.toInt()});
    });
    // Set on the fresh library to show that a load resets Changed.
    other.SetChanged(true);
    EXPECT_TRUE(other.LoadFromFile(file()));
    other.WaitForJob();
    EXPECT_FALSE(other.Changed());
    EXPECT_FALSE(other.LastLoadIncomplete());
    ASSERT_EQ(other.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(other.PfadListe(i)->Pfad(), bib.PfadListe(i)->Pfad());
        EXPECT_EQ(other.PfadListe(i)->AudioDataString(), bib.PfadListe(i)->AudioDataString());
    }
    EXPECT_EQ(other.UsedDrivesString(), bib.UsedDrivesString());
    // One more {100,2},{2,0} pair comes before the usual merge sequence; this filter records no
    // WM_PLAYLIST message.
    const std::vector<std::pair<int, int>> expected{{100, 2}, {2, 0},   {100, 2}, {2, 0}, {3, 0},  {100, 3},
                                                    {3, 0},   {100, 3}, {8, 0},   {5, 0}, {100, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(MedienBibFileTest, ReadsHandWrittenFiles)
{
    // Two entries under drive id 1, both at "/media/old/" paths.
    const Bytes usbEntries =
        Bytes().u8(1).i32(1).u8(0).raw(rec("/media/old/a.mp3").d).u8(0).raw(rec("/media/old/b.mp3").d);
    // Per case: the bytes, the expected result of LoadFromFile, the paths left in the library and
    // the incomplete flag.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        QStringList paths;
        bool incomplete;
    };
    // A drive whose serial matches the stick has its entries moved to "/media/usb/"; an unknown
    // serial keeps its root if that root is free ("/mnt/x/") and gets "/media/usb-1/" if it is
    // taken. Reading stops at the first broken item: a drive reference of 2 with two drives keeps
    // "/a/x.mp3" but loses y and the whole later block, and a -2 reference or a negative block
    // size loses everything after it. Each stop marks the load incomplete, while unknown whole
    // blocks and version bytes are passed over.
    const Case cases[] = {
        {"empty file", QByteArray(), false, {}, false},
        {"wrong magic", Bytes().raw("MBX").u8(1).u8(0).d, false, {}, false},
        {"header only", header().d, true, {}, false},
        {"other version bytes",
         header(9, 7)
             .raw(drivesBlock(kTwoDrives).d)
             .raw(entriesBlock(1, Bytes().u8(1).i32(0).u8(0).raw(rec("/a/x.mp3").d)).d)
             .d,
         true,
         {"/a/x.mp3"},
         false},
        {"unknown block between drives and entries",
         header()
             .raw(drivesBlock(kTwoDrives).d)
             .u8(7)
             .i32(3)
             .raw("xyz")
             .raw(entriesBlock(1, Bytes().u8(1).i32(0).u8(0).raw(rec("/a/x.mp3").d)).d)
             .d,
         true,
         {"/a/x.mp3"},
         false},
        {"drive moved to another root",
         header()
             .raw(
                 drivesBlock({{0, 1, "/", "Harddisk", "r"}, {1, 2, "/media/old/", "Removable drive", "S"}}).d)
             .raw(entriesBlock(2, usbEntries).d)
             .d,
         true,
         {"/media/usb/a.mp3", "/media/usb/b.mp3"},
         false},
        {"missing drive whose root another volume uses",
         header()
             .raw(drivesBlock({{0, 1, "/", "Harddisk", "r"}, {1, 99, "/media/usb/", "Removable drive", "S"}})
                      .d)
             .raw(entriesBlock(1, Bytes().u8(1).i32(1).u8(0).raw(rec("/media/usb/a.mp3").d)).d)
             .d,
         true,
         {"/media/usb-1/a.mp3"},
         false},
        {"missing drive with a free root",
         header()
             .raw(drivesBlock({{0, 98, "/mnt/x/", "Harddisk", "r"}}).d)
             .raw(entriesBlock(1, Bytes().u8(1).i32(0).u8(0).raw(rec("/mnt/x/a.mp3").d)).d)
             .d,
         true,
         {"/mnt/x/a.mp3"},
         false},
        {"network entries",
         header().raw(entriesBlock(1, Bytes().u8(1).i32(-1).u8(0).raw(rec("//s/h/a.mp3").d)).d).d,
         true,
         {"//s/h/a.mp3"},
         false},
        {"entry count larger than the entries",
         header().raw(drivesBlock(kTwoDrives).d).raw(entriesBlock(5, usbEntries).d).d,
         true,
         {"/media/old/a.mp3", "/media/old/b.mp3"},
         true},
        {"file cut inside an entry",
         header().raw(drivesBlock(kTwoDrives).d).raw(entriesBlock(2, usbEntries).d).d.chopped(7),
         true,
         {"/media/old/a.mp3"},
         true},
        {"drive reference beyond the list",
         header()
             .raw(drivesBlock(kTwoDrives).d)
             .raw(entriesBlock(
                      3,
                      Bytes()
                          .u8(1)
                          .i32(0)
                          .u8(0)
                          .raw(rec("/a/x.mp3").d)
                          .u8(1)
                          .i32(2)
                          .u8(0)
                          .raw(rec("/a/y.mp3").d))
                      .d)
             .raw(entriesBlock(1, Bytes().u8(1).i32(0).u8(0).raw(rec("/a/z.mp3").d)).d)
             .d,
         true,
         {"/a/x.mp3"},
         true},
        {"negative drive reference",
         header()
             .raw(drivesBlock(kTwoDrives).d)
             .raw(entriesBlock(1, Bytes().u8(1).i32(-2).u8(0).raw(rec("/a/x.mp3").d)).d)
             .d,
         true,
         {},
         true},
        {"unknown item byte",
         header().raw(entriesBlock(2, Bytes().u8(0).raw(rec("/a/x.mp3").d).u8(5)).d).d,
         true,
         {"/a/x.mp3"},
         true},
        {"drive item not followed by an entry",
         header().raw(drivesBlock(kTwoDrives).d).raw(entriesBlock(1, Bytes().u8(1).i32(0).u8(1)).d).d,
         true,
         {},
         true},
        {"unknown block with negative size",
         header().u8(9).i32(-9).raw(entriesBlock(1, Bytes().u8(0).raw(rec("/a/x.mp3").d)).d).d,
         true,
         {},
         true},
        {"drive count larger than the drives",
         header().raw(Bytes().u8(2).i32(8).i32(1000000).d).d,
         true,
         {},
         true},
    };
    for (const Case& c : cases) {
        // The same library is reused, so it is cleared before each case.
        bib.Clear();
        messages.clear();
        EXPECT_EQ(load(c.bytes), c.ok) << c.what;
        EXPECT_EQ(paths(), c.paths) << c.what;
        EXPECT_EQ(bib.LastLoadIncomplete(), c.incomplete) << c.what;
        // Whatever the bytes, every load ends with status 0, a final {100,0} message and an empty
        // update list.
        EXPECT_EQ(bib.UpdateStatus(), 0) << c.what;
        EXPECT_EQ(messages.back(), (std::pair<int, int>{100, 0})) << c.what;
        EXPECT_EQ(bib.UpdateListCount(), 0) << c.what;
    }
}

TEST_F(MedienBibFileTest, RemembersDriveRoots)
{
    // A file holding drives only; the stick's serial 2 is matched although it was saved at
    // "/media/old/".
    load(
        header()
            .raw(drivesBlock({{0, 1, "/", "Harddisk", "r"}, {1, 2, "/media/old/", "Removable drive", "S"}}).d)
            .d);
    const TDriveList drives = bib.GetUsedDrivesList();
    ASSERT_EQ(drives.size(), 2);
    // Drive takes the current root, OldChar keeps the saved one, and the name comes from the
    // volume, "STICK", not from the saved "S".
    EXPECT_EQ(drives[1].Drive, "/media/usb/");
    EXPECT_EQ(drives[1].OldChar, "/media/old/");
    EXPECT_EQ(drives[1].Name, "STICK");
}

TEST_F(MedienBibFileTest, MissingFileRunsAnEmptyMerge)
{
    // A missing file returns false yet still runs a merge with no entries, as the messages show.
    EXPECT_FALSE(bib.LoadFromFile(file("none.mbk")));
    bib.WaitForJob();
    const std::vector<std::pair<int, int>> expected{{100, 2}, {2, 0}, {100, 2}, {5, 0}, {100, 0}};
    EXPECT_EQ(messages, expected);
}

TEST_F(MedienBibFileTest, FixedDriveWhoseFilesAreStillThereIsNotMoved)
{
    // A library made on another computer (or before a reinstall): its system drive had another
    // serial number, but the files are at their old paths.
    const QString music = dir.path() + "/Musik/";
    QDir().mkpath(music);
    // Only a.mp3 is created and b.mp3 never exists, so one file that is present is enough for the
    // first case.
    write("x", "Musik/a.mp3");
    const Bytes entries =
        Bytes().u8(1).i32(0).u8(0).raw(rec(music + "a.mp3").d).u8(0).raw(rec(music + "b.mp3").d);
    struct Case
    {
        const char* what;
        QString typ;
        bool filesThere;
        QString root;
        quint32 serial;
    };
    // A hard disk whose files are found keeps "/" and takes the present volume's serial 1; with
    // its files gone it is treated as an unknown drive on a taken root and moves to "/-1/",
    // keeping 77; a removable drive moves even when its files are present.
    const Case cases[] = {
        {"fixed drive holding its files", "Harddisk", true, "/", 1},
        {"fixed drive whose files are gone", "Harddisk", false, "/-1/", 77},
        {"stick goes by its serial alone", "Removable drive", true, "/-1/", 77},
    };
    for (const Case& c : cases) {
        bib.Clear();
        // Hides a.mp3 during the load for the second case and restores it afterwards.
        if (!c.filesThere) QFile::rename(music + "a.mp3", music + "gone");
        ASSERT_TRUE(
            load(header().raw(drivesBlock({{0, 77, "/", c.typ, "old"}}).d).raw(entriesBlock(2, entries).d).d))
            << c.what;
        if (!c.filesThere) QFile::rename(music + "gone", music + "a.mp3");
        // Paths of a moved drive gain the "/-1" prefix in front of the old path.
        const QString moved = c.root == "/" ? QString() : "/-1";
        EXPECT_EQ(paths(), (QStringList{moved + music + "a.mp3", moved + music + "b.mp3"})) << c.what;
        ASSERT_EQ(bib.GetUsedDrivesList().size(), 1) << c.what;
        EXPECT_EQ(bib.GetUsedDrivesList()[0].Drive, c.root) << c.what;
        EXPECT_EQ(bib.GetUsedDrivesList()[0].SerialNr, c.serial) << c.what;
    }
    // Saved again, the drive carries the serial of the volume that holds the files now.
    bib.Clear();
    ASSERT_TRUE(load(
        header().raw(drivesBlock({{0, 77, "/", "Harddisk", "old"}}).d).raw(entriesBlock(2, entries).d).d));
    ASSERT_TRUE(bib.SaveToFile(file()).Ok);
    bib.Clear();
    volumes.volumes[0].Serial = 5; // and the next computer again
    // The reloaded file holds serial 1, which no volume has after the change, yet the files are
    // found, so the paths stay.
    ASSERT_TRUE(load(read()));
    EXPECT_EQ(paths(), (QStringList{music + "a.mp3", music + "b.mp3"}));
}

TEST_F(MedienBibFileTest, DamagedFileIsKeptBeforeTheFirstSaveOverIt)
{
    // Two entries; the cases cut or miscount this file to damage it.
    const Bytes items = Bytes().u8(1).i32(0).u8(0).raw(rec("/a/x.mp3").d).u8(0).raw(rec("/a/y.mp3").d);
    const QByteArray whole = header().raw(drivesBlock(kTwoDrives).d).raw(entriesBlock(2, items).d).d;
    const QByteArray countTooLarge = header().raw(drivesBlock(kTwoDrives).d).raw(entriesBlock(3, items).d).d;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool loaded;
        bool incomplete;
        bool kept;
    };
    // A copy is kept only when the load was incomplete or found no library in a non-empty file; a
    // whole file and an empty file get none.
    const Case cases[] = {
        {"whole file", whole, true, false, false},
        {"cut file", whole.chopped(7), true, true, true},
        {"entry count beyond the entries", countTooLarge, true, true, true},
        {"no library at all", "#EXTM3U\r\n/a/x.mp3\r\n", false, false, true},
        {"empty file", QByteArray(), false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so an earlier copy never shifts the copy name.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        bib.Clear();
        EXPECT_EQ(load(c.bytes), c.loaded) << c.what;
        EXPECT_EQ(bib.LastLoadIncomplete(), c.incomplete) << c.what;
        // DamagedFile names the loaded file exactly when a copy is due.
        EXPECT_EQ(bib.DamagedFile(), c.kept ? file() : QString()) << c.what;
        // Gives the first save content to write over the loaded file.
        bib.AddAudioFile(entry("/a/z.mp3"));
        const TSaveResult first = bib.SaveToFile(file());
        EXPECT_TRUE(first.Ok) << c.what;
        // The first save over the file copies its old bytes to "lib.mbk.defekt" and reports that
        // name.
        EXPECT_EQ(first.KeptCopy, c.kept ? file("lib.mbk.defekt") : QString()) << c.what;
        EXPECT_EQ(QFileInfo::exists(file("lib.mbk.defekt")), c.kept) << c.what;
        EXPECT_EQ(read("lib.mbk.defekt"), c.kept ? c.bytes : QByteArray()) << c.what;
        // Once kept, later saves replace the file as usual.
        const TSaveResult second = bib.SaveToFile(file());
        EXPECT_TRUE(second.Ok && second.KeptCopy.isEmpty()) << c.what;
        // The copy still holds the damaged bytes after the second save.
        EXPECT_EQ(read("lib.mbk.defekt"), c.kept ? c.bytes : QByteArray()) << c.what;
    }
}

TEST_F(MedienBibFileTest, EarlierKeptCopiesStay)
{
    // An earlier copy already takes the first name.
    write("first damage", "lib.mbk.defekt");
    // An entry block whose size field reads 4 but whose file ends right after it, so the load is
    // incomplete.
    ASSERT_TRUE(load(header().u8(1).i32(4).d));
    ASSERT_TRUE(bib.LastLoadIncomplete());
    // With ".defekt" taken, the next copy name ends in 2.
    EXPECT_EQ(TMedienBib::DamagedCopyName(file()), file("lib.mbk.defekt2"));
    // Saving under another name leaves the damaged file alone and does not use up the copy.
    EXPECT_TRUE(bib.SaveToFile(file("other.mbk")).KeptCopy.isEmpty());
    EXPECT_EQ(bib.SaveToFile(file()).KeptCopy, file("lib.mbk.defekt2"));
    // The earlier copy is untouched, and the new one holds the damaged file's bytes.
    EXPECT_EQ(read("lib.mbk.defekt"), "first damage");
    EXPECT_EQ(read("lib.mbk.defekt2"), header().u8(1).i32(4).d);
}

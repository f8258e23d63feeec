/*
 * Checks TMedienBib's merge of pending entries. The merge runs on a job thread and keeps two
 * orders: the path list, which lookups by file name search, and the display list, whose text lines
 * in AlleArtists must match it entry for entry. The fixture resets the compare locale and sort
 * setting, provides two fake volumes and records every library signal, so whole message sequences
 * can be compared. The merge helper queues files, starts NewFilesUpdate and blocks in WaitForJob
 * before anything is read. Further tests cover sort settings, lookup, adding, deleting, clearing,
 * reading during a merge and destruction while a job runs.
 */
#include "fake_volumes.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "library_signals.h"
#include "test_bytes.h"
#include "test_entries.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace sonavo::library;
using namespace sonavo::library::test;
using sonavo::library::test::entry;
using sonavo::library::test::FakeVolumes;

namespace {

// One recorded signal; equality over all three fields lets whole vectors of messages be compared
// in one EXPECT_EQ.
struct Msg
{
    int msg, code;
    QVariant param;
    bool operator==(const Msg& o) const { return msg == o.msg && code == o.code && param == o.param; }
};
// Lets gtest print a mismatching message as (kind,code,parameter).
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    return os << "(" << m.msg << "," << m.code << "," << m.param.toString().toStdString() << ")";
}

class MedienBibTest : public ::testing::Test
{
protected:
    // The locale and sort setting are set through a free function and a static one, so they are
    // reset here to keep one test's changes from reaching the next.
    void SetUp() override
    {
        SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
        TMedienBib::SetSortSetting(1);
        // Paths under "/media/usb/" belong to the second volume and other local paths to "/"; the
        // drive tests expect these roots, names and serial numbers back.
        volumes.add("/", 1, "root").add("/media/usb/", 2, "STICK", 2);
        // Handlers added later in a test run alongside this recorder, as the first test's
        // full-sequence check shows.
        OnLibrarySignal(bib, [this](int m, int c, const QVariant& p) { messages.push_back({m, c, p}); });
    }
    // All files are queued before the single NewFilesUpdate call, so they merge in one job. The
    // tests show that newBib true registers no drives and leaves Changed false. Waiting for the
    // job keeps the reads that follow from overlapping the job thread.
    void merge(std::initializer_list<TAudioFile*> files, bool newBib = false)
    {
        for (TAudioFile* f : files)
            bib.AddToUpdateList(f);
        bib.NewFilesUpdate(newBib);
        bib.WaitForJob();
    }
    // Reads entries in path-list order, the order that lookups by file name search.
    QStringList pathOrder() const
    {
        QStringList r;
        for (int i = 0; i < bib.Count(); ++i)
            r << bib.PfadListe(i)->Pfad();
        return r;
    }
    QStringList displayOrder() const
    {
        QStringList r;
        for (int i = 0; i < bib.Count(); ++i)
            r << bib.AudioListe(i)->Pfad();
        return r;
    }
    // Invariant after every merge, add and normal delete: one line per entry, with line i equal to
    // the data string of display entry i. The size ASSERT returns from this helper only, so the
    // loop never indexes past a shorter list.
    void expectLinesMatchDisplay() const
    {
        ASSERT_EQ(bib.AlleArtists.size(), bib.Count());
        for (int i = 0; i < bib.Count(); ++i)
            EXPECT_EQ(bib.AlleArtists[i], bib.AudioListe(i)->AudioDataString());
    }
    FakeVolumes volumes;
    TMedienBib bib;
    std::vector<Msg> messages;
};

} // namespace

TEST_F(MedienBibTest, MergeSendsEveryMessageInOrder)
{
    // Even an empty merge sends a three-message sequence ending in code 100 with parameter 0, and
    // it leaves Changed false.
    merge({});
    EXPECT_EQ(messages,
              (std::vector<Msg>{{WM_MEDIENBIB, 100, 2}, {WM_MEDIENBIB, 5, 0}, {WM_MEDIENBIB, 100, 0}}));
    EXPECT_FALSE(bib.Changed());

    messages.clear();
    int statusAtRefill = -1;
    int countAtRefill = -1;
    // Samples state when the code 8 message arrives; the expectations below show the status is
    // still 3 and both lines already exist by then.
    OnLibrarySignal(bib, [&](int m, int c, const QVariant&) {
        if (m == WM_MEDIENBIB && c == 8) {
            statusAtRefill = bib.UpdateStatus();
            countAtRefill = int(bib.AlleArtists.size());
        }
    });
    // Queued out of path order, so the merge has to sort them.
    merge({entry("/m/b.mp3"), entry("/m/a.mp3")});
    const std::vector<Msg> expected{
        {WM_MEDIENBIB, 100, 2}, {WM_MEDIENBIB, 2, 0},   {WM_MEDIENBIB, 3, 0}, {WM_MEDIENBIB, 100, 3},
        {WM_MEDIENBIB, 3, 0},   {WM_MEDIENBIB, 100, 3}, {WM_PLAYLIST, 1, 1},  {WM_MEDIENBIB, 8, 0},
        {WM_MEDIENBIB, 5, 0},   {WM_MEDIENBIB, 100, 0},
    };
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(statusAtRefill, 3);
    EXPECT_EQ(countAtRefill, 2);
    EXPECT_EQ(bib.UpdateStatus(), 0);
    EXPECT_TRUE(bib.Changed());
    EXPECT_EQ(bib.UpdateListCount(), 0);

    // A merge for the playlist passes its flag on once.
    messages.clear();
    // The flag travels as the parameter of the WM_PLAYLIST message, the seventh of the sequence,
    // and is set back to true afterwards.
    bib.SynchNewFilesWithMedienBibS = false;
    merge({entry("/m/c.mp3")});
    EXPECT_EQ(messages[6], (Msg{WM_PLAYLIST, 1, 0}));
    EXPECT_TRUE(bib.SynchNewFilesWithMedienBibS.load());
}

TEST_F(MedienBibTest, MergeKeepsBothOrdersAndPutsLibraryEntriesFirstOnEqualKeys)
{
    // Under the German comparison "Ä" sorts with "a" before "b", giving path order Ä, b, c; the
    // display order follows the artists Abba, ärzte, Beta.
    merge({entry("/m/b.mp3", "Beta", "x"), entry("/m/Ä.mp3", "ärzte", "y"), entry("/m/c.mp3", "Abba", "z")});
    EXPECT_EQ(pathOrder(), (QStringList{"/m/Ä.mp3", "/m/b.mp3", "/m/c.mp3"}));
    EXPECT_EQ(displayOrder(), (QStringList{"/m/c.mp3", "/m/Ä.mp3", "/m/b.mp3"}));
    expectLinesMatchDisplay();

    // Equal keys in both orders: the entry already in the library stays in front.
    TAudioFile* old = bib.GetAudioFileWithFilename("/m/b.mp3");
    // "/m/B.mp3" with "BETA" compares equal to the existing "/m/b.mp3" with "Beta" in both orders,
    // while "/a/z.mp3" goes first by path and last by artist.
    merge({entry("/m/B.mp3", "BETA", "X"), entry("/a/z.mp3", "Zappa", "q")});
    EXPECT_EQ(pathOrder(), (QStringList{"/a/z.mp3", "/m/Ä.mp3", "/m/b.mp3", "/m/B.mp3", "/m/c.mp3"}));
    EXPECT_EQ(displayOrder(), (QStringList{"/m/c.mp3", "/m/Ä.mp3", "/m/b.mp3", "/m/B.mp3", "/a/z.mp3"}));
    // Index 2 still holds the object found before the merge, so the equal newcomer was placed
    // behind it rather than in front of it or in its place.
    EXPECT_EQ(bib.PfadListe(2), old);
    expectLinesMatchDisplay();
}

TEST_F(MedienBibTest, MergeRegistersDrivesOnlyForNewEntries)
{
    // Merged as a new library: the entry is kept, but no drive is registered and nothing counts as
    // changed.
    merge({entry("/media/usb/a.mp3")}, true);
    EXPECT_TRUE(bib.GetUsedDrivesList().isEmpty());
    EXPECT_FALSE(bib.Changed());
    // Only the two local volumes get registered; the "//server" path adds no drive, and the list
    // reads "/" before "/media/usb/" even though the stick entry was queued first.
    merge({entry("/media/usb/b.mp3"), entry("/home/c.mp3"), entry("//server/share/d.mp3")});
    const TDriveList drives = bib.GetUsedDrivesList();
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].Drive, "/");
    EXPECT_EQ(drives[1].Drive, "/media/usb/");
    EXPECT_EQ(drives[1].Name, "STICK");
    EXPECT_EQ(drives[1].Typ, "Removable drive");
    EXPECT_EQ(drives[1].SerialNr, 2u);
    EXPECT_EQ(bib.UsedDrivesString(), (QStringList{"/", "/media/usb/"}));
}

TEST_F(MedienBibTest, SortSettings)
{
    // Two artists, two titles and two values of the fourth field, combined so the six settings
    // give five different orders; settings 3 and 6 agree here.
    TAudioFile* a = entry("/z/1.mp3", "Beta", "One", "Zeta");
    TAudioFile* b = entry("/y/2.mp3", "Alpha", "Two", "Zeta");
    TAudioFile* c = entry("/x/3.mp3", "Beta", "Three", "Eta");
    TAudioFile* d = entry("/x/0.mp3", "Alpha", "One", "Eta");
    merge({a, b, c, d});
    // Expected display order for each setting; d leads in every one.
    const std::pair<int, std::vector<TAudioFile*>> cases[] = {
        {1, {d, b, a, c}}, {2, {d, a, c, b}}, {3, {d, c, b, a}},
        {4, {d, c, a, b}}, {5, {d, b, c, a}}, {6, {d, c, b, a}},
    };
    for (const auto& [setting, order] : cases) {
        TMedienBib::SetSortSetting(setting);
        // SortArray(1) reports the first key of the setting just chosen.
        EXPECT_EQ(TMedienBib::SortArray(1), SortSettingKeys(setting).Key1);
        messages.clear();
        // Rebuilding with a path sends a single code 8 message whose parameter is that entry's
        // display row, computed below from the expected order; under setting 1, b is at row 1.
        bib.RebuildArtistList("/y/2.mp3");
        std::vector<TAudioFile*> got;
        for (int i = 0; i < bib.Count(); ++i)
            got.push_back(bib.AudioListe(i));
        EXPECT_EQ(got, order) << "setting " << setting;
        expectLinesMatchDisplay();
        const int pos = int(std::find(order.begin(), order.end(), b) - order.begin());
        EXPECT_EQ(messages, (std::vector<Msg>{{WM_MEDIENBIB, 8, pos}}));
    }
    messages.clear();
    // A path that is in neither list gives row -1.
    bib.RebuildArtistList("/nowhere.mp3");
    EXPECT_EQ(messages, (std::vector<Msg>{{WM_MEDIENBIB, 8, -1}}));
    // A new merge re-sorts the display list by the keys in force.
    TMedienBib::SetSortSetting(1);
    // Back on setting 1, the merged display list still starts with d, puts the new Gamma entry at
    // row 4 and keeps its lines matching.
    merge({entry("/w/4.mp3", "Gamma", "G")});
    expectLinesMatchDisplay();
    EXPECT_EQ(bib.AudioListe(0), d);
    EXPECT_EQ(bib.AudioListe(4)->Artist(), "Gamma");
}

// The sorts use byte keys where a text allows one and the comparison elsewhere; every setting must
// still give the comparison's order, with awkward texts, shared texts and file ages.
TEST_F(MedienBibTest, SortsFollowTheComparisonForAwkwardTexts)
{
    // Texts where plain byte order and the locale comparison can disagree: case pairs, umlauts, ß
    // against ss, digits, punctuation, a combining accent, a tab and the empty text.
    const QStringList texts{"",       "a",  "A", "Ärzte",   "arzte",     "Asterix",   "ß",       "ss",
                            "Straße", "10", "9", "(Intro)", "Motörhead", "Motorhead", "b\u0301", "\t"};
    // Fixed seed, so a failing index reproduces on every run.
    QRandomGenerator rng(11);
    auto pick = [&] { return texts[int(rng.bounded(texts.size()))]; };
    const QString shared = "Shared Artist";
    for (int i = 0; i < 400; ++i) {
        // Every third entry (i divisible by 3) gets the shared artist, so many entries tie on that
        // key; the number i ends each file name.
        TAudioFile* f = entry(QString("/m/%1/%2%3.mp3").arg(pick(), pick()).arg(i), i % 3 ? pick() : shared,
                              pick(), pick());
        // Ages range from 30000 to 49999, giving the file-age key varied values.
        f->SetFileAge(30000.0 + rng.bounded(20000));
        bib.AddToUpdateList(f);
    }
    // Keys of 16 and 17 bytes with the same beginning: the title must not decide.
    bib.AddToUpdateList(entry("/k/1.mp3", "abcdefghijklmnop", "A", "abcdefghijklmnop"));
    bib.AddToUpdateList(entry("/k/2.mp3", "abcdefghijklmno", "Z", "abcdefghijklmno"));
    // These two paths share a 36-character stem and differ only in "-2" against "-10"; the path
    // list must still follow ComparePath here.
    bib.AddToUpdateList(entry("/k/abcdefghijklmnopqrstuvwxyz0123456789-2.mp3", "x", "A"));
    bib.AddToUpdateList(entry("/k/abcdefghijklmnopqrstuvwxyz0123456789-10.mp3", "x", "Z"));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    ASSERT_EQ(bib.Count(), 404);
    // The path list must be non-decreasing under ComparePath; on failure the index is printed.
    for (int i = 1; i < bib.Count(); ++i)
        ASSERT_LE(TMedienBib::ComparePath(*bib.PfadListe(i - 1), *bib.PfadListe(i)), 0) << i;
    // Settings 1 to 6, then the file age as first key.
    for (int setting = 1; setting <= 7; ++setting) {
        // Pass 7 reuses setting 1 with siFileAge forced as the first key.
        TMedienBib::SetSortSetting(setting == 7 ? 1 : setting);
        if (setting == 7) TMedienBib::SetSortArray(1, siFileAge);
        bib.RebuildArtistList(QString());
        for (int i = 1; i < bib.Count(); ++i)
            ASSERT_LE(TMedienBib::CompareDisplay(*bib.AudioListe(i - 1), *bib.AudioListe(i)), 0)
                << "setting " << setting << " at " << i;
        expectLinesMatchDisplay();
    }
}

TEST_F(MedienBibTest, BinarySearchFindsEveryPathExactly)
{
    // A lookup in an empty library returns nullptr.
    EXPECT_EQ(bib.GetAudioFileWithFilename("/m/a.mp3"), nullptr);
    QRandomGenerator rng(7);
    QStringList paths;
    // Folders and names that differ only in case or umlaut put near-equal paths next to each
    // other, where an inexact search would return a neighbour.
    const QStringList folders{"/m/", "/M/", "/m/sub/", "/Musik/Ärzte/", "/a/"};
    const QStringList names{"a.mp3", "A.mp3", "b.mp3", "Ä.mp3", "ä.mp3", "z.ogg"};
    for (const QString& f : folders)
        for (const QString& n : names)
            paths << f + n;
    for (int i = 0; i < 300; ++i)
        paths << QString("/r/%1/t%2.mp3").arg(rng.bounded(20)).arg(i);
    for (const QString& p : paths)
        bib.AddToUpdateList(entry(p));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    ASSERT_EQ(bib.Count(), paths.size());
    for (const QString& p : paths) {
        TAudioFile* f = bib.GetAudioFileWithFilename(p);
        ASSERT_NE(f, nullptr) << p.toStdString();
        EXPECT_EQ(f->Pfad(), p);
    }
    // Identity of paths is case-sensitive here: another spelling is another file.
    for (const char* p : {"/m/c.mp3", "/m/sub/A.MP3", "/r/1/T1.mp3", "/z.mp3", "", "/"})
        EXPECT_FALSE(bib.AudioFileExists(p)) << p;
}

TEST_F(MedienBibTest, AddDeleteAndClear)
{
    merge({entry("/m/b.mp3", "B"), entry("/m/d.mp3", "D")});
    bib.SetChanged(false);
    messages.clear();
    int addedAt = -2;
    QObject::connect(&bib, &TMedienBib::EntryAdded, [&](int row) { addedAt = row; });
    // "C" sorts between "B" and "D", so AddAudioFile returns display row 1 and the EntryAdded
    // signal reports the same row.
    const int pos = bib.AddAudioFile(entry("/media/usb/c.mp3", "C"));
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(addedAt, pos);
    // A single add sends only a code 100 pair, with no code 8 refill.
    EXPECT_EQ(messages, (std::vector<Msg>{{WM_MEDIENBIB, 100, 3}, {WM_MEDIENBIB, 100, 0}}));
    EXPECT_TRUE(bib.Changed());
    EXPECT_EQ(bib.UsedDrivesString(), (QStringList{"/", "/media/usb/"}));
    EXPECT_EQ(pathOrder(), (QStringList{"/m/b.mp3", "/m/d.mp3", "/media/usb/c.mp3"}));
    expectLinesMatchDisplay();

    bib.SetChanged(false);
    // Deleting takes both the display row and the entry, and both lists lose it.
    bib.DeleteAudiofile(1, bib.AudioListe(1));
    EXPECT_TRUE(bib.Changed());
    EXPECT_EQ(pathOrder(), (QStringList{"/m/b.mp3", "/m/d.mp3"}));
    EXPECT_EQ(displayOrder(), (QStringList{"/m/b.mp3", "/m/d.mp3"}));
    expectLinesMatchDisplay();

    // An entry whose path is gone from the path list: only the display line goes.
    TAudioFile stranger;
    stranger.SetPfad("/m/none.mp3");
    // Row 0's line is removed while both entries stay, so lines and entries no longer match and
    // the invariant helper is not called here.
    bib.DeleteAudiofile(0, &stranger);
    EXPECT_EQ(bib.AlleArtists.size(), 1);
    EXPECT_EQ(bib.Count(), 2);

    messages.clear();
    bib.AddToUpdateList(entry("/m/pending.mp3"));
    // Clear also drops the pending update list and the drives, and sends one code 8 message with
    // -1.
    bib.Clear();
    EXPECT_EQ(messages, (std::vector<Msg>{{WM_MEDIENBIB, 8, -1}}));
    EXPECT_EQ(bib.Count(), 0);
    EXPECT_EQ(bib.UpdateListCount(), 0);
    EXPECT_TRUE(bib.AlleArtists.isEmpty());
    EXPECT_TRUE(bib.GetUsedDrivesList().isEmpty());
}

// The job thread merges while the main thread handles its messages and reads what it may: the
// drive list and, under the entry lock, the lists. Run under ThreadSanitizer as well.
TEST_F(MedienBibTest, JobThreadAndMainThreadTogether)
{
    merge({entry("/m/0.mp3")});
    // 20000 entries, every third under "/media/usb/", with artists repeating modulo 97, give the
    // loop below a long merge to read alongside.
    for (int i = 0; i < 20000; ++i)
        bib.AddToUpdateList(
            entry(QString("/%1/f%2.mp3").arg(i % 3 ? "m" : "media/usb").arg(i), QString::number(i % 97)));
    int refills = 0;
    // Runs at the refill and checks that lines and entries match and that a newly merged path can
    // already be found.
    OnLibrarySignal(bib, [&](int m, int c, const QVariant&) {
        if (m == WM_MEDIENBIB && c == 8) {
            ++refills;
            EXPECT_EQ(bib.AlleArtists.size(), bib.Count());
            EXPECT_NE(bib.GetAudioFileWithFilename("/m/f1.mp3"), nullptr);
        }
    });
    bib.NewFilesUpdate(false);
    int reads = 0;
    // Loops until the job reports status 0; processEvents lets queued events run on this thread
    // between reads.
    while (bib.UpdateStatus() != 0) {
        QCoreApplication::processEvents();
        (void)bib.GetUsedDrivesList();
        (void)bib.UsedDrivesString();
        {
            // The lists are compared only while holding CSMedienBib; the drive list and its
            // strings above are read without it.
            std::lock_guard lock(TMedienBib::CSMedienBib);
            EXPECT_EQ(bib.AlleArtists.size(), bib.Count());
        }
        ++reads;
    }
    bib.WaitForJob();
    // Exactly one refill for the whole merge, however many entries it holds.
    EXPECT_EQ(refills, 1);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bib.Count(), 20001);
    expectLinesMatchDisplay();
    EXPECT_EQ(bib.UsedDrivesString(), (QStringList{"/", "/media/usb/"}));
}

// Destroying the library while its job waits in a sent message must not hang or crash.
TEST(MedienBibLifetime, DestroyedWhileAJobRuns)
{
    FakeVolumes volumes;
    // Deleted 5 ms after the merge starts, with no WaitForJob and no event processing, so the
    // destructor runs while the job may still be working.
    auto* bib = new TMedienBib;
    for (int i = 0; i < 2000; ++i)
        bib->AddToUpdateList(entry(QString("/m/%1.mp3").arg(i)));
    bib->NewFilesUpdate(false);
    QThread::msleep(5);
    delete bib;
    SUCCEED();
}

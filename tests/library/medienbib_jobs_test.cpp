// The refresh and clean-up jobs and taking over the playlist, on real files in a temporary folder.
#include "fake_volumes.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "library_signals.h"
#include "test_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace sonavo::library;
using namespace sonavo::library::test;
using sonavo::library::test::entry;
using sonavo::library::test::FakeVolumes;

namespace {

// A signal as recorded by OnLibrarySignal: kind, code and value.
struct Msg
{
    int msg, code;
    QVariant param;
    bool operator==(const Msg& o) const { return msg == o.msg && code == o.code && param == o.param; }
};
// Lets gtest print a Msg when an expectation fails.
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    return os << "(" << m.msg << "," << m.code << "," << m.param.toString().toStdString() << ")";
}
using Msgs = std::vector<Msg>;

// An MP3 file of junk with an ID3v1 tag: its artist is what the refresh must read again.
QByteArray mp3WithArtist(const QByteArray& artist, int junk = 64)
{
    QByteArray tag("TAG");
    auto field = [&tag](QByteArray s, int n) {
        // Pads with zero bytes up to n, or cuts a longer value down to n.
        s.resize(n, '\0');
        tag += s;
    };
    field("Song", 30);
    field(artist, 30);
    field("Album", 30);
    field("1999", 4);
    field("", 30);
    tag += char(255);
    return QByteArray(junk, '\x01') + tag;
}

class JobsTest : public ::testing::Test
{
protected:
    // The members are declared so that volumes is registered before bib is created and bib is
    // destroyed before volumes unregisters.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
        TMedienBib::SetSortSetting(1);
        root = dir.path() + "/";
        stick = root + "stick/";
        ASSERT_TRUE(QDir().mkpath(stick));
        // The stick folder lies inside the temporary folder, so its files resolve to the stick's
        // root and the rest to "/".
        volumes.add("/", 1, "root").add(stick, 2, "STICK", 2);
        bib = std::make_unique<TMedienBib>();
        // Records every signal, and for WM_MEDIENBIB ones also the update status at the moment the
        // signal arrives.
        OnLibrarySignal(*bib, [this](int m, int c, const QVariant& p) {
            messages.push_back({m, c, p});
            if (m == WM_MEDIENBIB) statusSeen.push_back(bib->UpdateStatus());
        });
    }
    // Truncate so that rewriting a file replaces its old bytes. EXPECT is used because ASSERT
    // cannot be used in a function that returns a value.
    QString write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return path;
    }
    // Sets a file's modification time apart from what the library noted.
    void touch(const QString& path, int daysBack)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-daysBack),
                                  QFileDevice::FileModificationTime));
    }
    // Files read as the file search reads them, merged as new entries.
    void scan(const QStringList& paths)
    {
        for (const QString& p : paths) {
            auto* f = new TAudioFile;
            f->SetAudioType(at_File);
            f->GetAudioData(p);
            bib->AddToUpdateList(f);
        }
        bib->NewFilesUpdate(false);
        bib->WaitForJob();
        // The changed flag and the recordings are cleared so that a test sees only what the
        // following job does.
        bib->SetChanged(false);
        messages.clear();
        statusSeen.clear();
    }
    // Takes a job as a member-function pointer, starts it with fresh recordings, and waits for it
    // to finish.
    void run(bool (TMedienBib::*job)())
    {
        messages.clear();
        statusSeen.clear();
        (bib.get()->*job)();
        bib->WaitForJob();
    }
    // Lists paths in display order (AudioListe) or in path order (PfadListe).
    QStringList paths(bool display) const
    {
        QStringList r;
        for (int i = 0; i < bib->Count(); ++i)
            r << (display ? bib->AudioListe(i) : bib->PfadListe(i))->Pfad();
        return r;
    }
    // AlleArtists must run parallel to the display list, every shown path must be found by name,
    // and no path may be shown twice.
    void expectConsistent() const
    {
        ASSERT_EQ(bib->AlleArtists.size(), bib->Count());
        for (int i = 0; i < bib->Count(); ++i) {
            EXPECT_EQ(bib->AlleArtists[i], bib->AudioListe(i)->AudioDataString());
            EXPECT_NE(bib->GetAudioFileWithFilename(bib->AudioListe(i)->Pfad()), nullptr);
        }
        const QStringList shown = paths(true);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), bib->Count());
    }

    QTemporaryDir dir;
    QString root, stick;
    FakeVolumes volumes;
    std::unique_ptr<TMedienBib> bib;
    Msgs messages;
    std::vector<int> statusSeen;
};

} // namespace

TEST_F(JobsTest, RefreshOfUnchangedFilesReportsNothingAndChangesNothing)
{
    scan({write(root + "a.mp3", mp3WithArtist("Abba")), write(stick + "b.mp3", mp3WithArtist("Beatles"))});
    run(&TMedienBib::Aktualisieren);
    // An unchanged refresh goes: state 3, refreshing phase, done phase, state 0, then "0|0"
    // (updated|not found), with no refill.
    EXPECT_EQ(messages, (Msgs{{WM_MEDIENBIB, 100, 3},
                              {WM_MEDIENBIB, 12, 0},
                              {WM_MEDIENBIB, 5, 0},
                              {WM_MEDIENBIB, 100, 0},
                              {WM_MEDIENBIB, 13, "0|0"}}));
    EXPECT_FALSE(bib->Changed());
    EXPECT_EQ(bib->UpdateStatus(), 0);
}

TEST_F(JobsTest, RefreshRereadsChangedFilesCountsMissingOnesAndTheCleanUpRemovesThem)
{
    QStringList files;
    for (const char* name : {"c1", "c2", "c3", "keep", "gone1", "gone2"})
        files << write(root + name + ".mp3", mp3WithArtist(QByteArray("Old ") + name));
    scan(files);
    ASSERT_EQ(bib->Count(), 6);
    EXPECT_EQ(bib->GetAudioFileWithFilename(files[0])->Artist(), "Old c1");
    for (int i = 0; i < 3; ++i) {
        // Junk of 100 bytes makes these files 228 bytes long, and the changed artist proves that
        // the tag was read again.
        write(files[i], mp3WithArtist(QByteArray("New c") + QByteArray::number(i + 1), 100));
        touch(files[i], 3 + i);
    }
    QFile::remove(files[4]);
    QFile::remove(files[5]);
    // This selected entry must be selected again by the refill.
    bib->IndexPfad = files[3];

    std::vector<int> statusAtRefill;
    int rowAtRefill = -2;
    // A second sink, added beside the fixture's, notes the row that the refill reports.
    OnLibrarySignal(*bib, [&](int m, int c, const QVariant& p) {
        if (m == WM_MEDIENBIB && c == 8) rowAtRefill = p.toInt();
    });
    run(&TMedienBib::Aktualisieren);
    // Three files were reread and two are missing, hence "3|2". The merge signal carries 1 to ask
    // the playlist to synchronise.
    EXPECT_EQ(messages, (Msgs{{WM_MEDIENBIB, 100, 3},
                              {WM_MEDIENBIB, 12, 0},
                              {WM_MEDIENBIB, 8, rowAtRefill},
                              {WM_PLAYLIST, 1, 1},
                              {WM_MEDIENBIB, 5, 0},
                              {WM_MEDIENBIB, 100, 0},
                              {WM_MEDIENBIB, 13, "3|2"}}));
    // The refill selects the entry that was selected before, at its new place.
    ASSERT_GE(rowAtRefill, 0);
    EXPECT_EQ(bib->AudioListe(rowAtRefill)->Pfad(), files[3]);
    // The first three WM_MEDIENBIB signals arrive while the status is still 3.
    EXPECT_EQ((std::vector<int>(statusSeen.begin(), statusSeen.begin() + 3)), (std::vector<int>{3, 3, 3}));
    EXPECT_TRUE(bib->Changed());
    for (int i = 0; i < 3; ++i) {
        const TAudioFile* e = bib->GetAudioFileWithFilename(files[i]);
        EXPECT_EQ(e->Artist(), QStringLiteral("New c%1").arg(i + 1));
        EXPECT_EQ(e->Size(), 228);
        EXPECT_NEAR(e->FileAge(), DateTimeToFileAge(QFileInfo(files[i]).lastModified()), 1e-9);
    }
    EXPECT_EQ(bib->GetAudioFileWithFilename(files[3])->Artist(), "Old keep");
    EXPECT_EQ(bib->Count(), 6); // the refresh removes nothing
    expectConsistent();
    // A second refresh finds nothing to do.
    run(&TMedienBib::Aktualisieren);
    // The missing files are counted again, because the refresh does not remove them.
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 13, "0|2"}));

    // The answer Yes runs the clean-up once the library is idle.
    ASSERT_TRUE(bib->WaitUntilIdle([] { return false; }));
    run(&TMedienBib::Aufraeumen);
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 11, 2}));
    // The clean-up keeps the path order of the four files that exist.
    EXPECT_EQ(paths(false), (QStringList{files[0], files[1], files[2], files[3]}));
    expectConsistent();
}

TEST_F(JobsTest, FilesThatCannotBeReadCountAsNotFoundAndNeverStopTheJob)
{
    const QString a = write(root + "a.mp3", mp3WithArtist("A"));
    const QString dangling = root + "link.mp3";
    const QString folder = root + "folder.mp3";
    write(root + "target.mp3", "x");
    ASSERT_TRUE(QFile::link(root + "target.mp3", dangling));
    scan({a, dangling});
    // The link now leads nowhere, a folder took the place of a file, and a later entry changed.
    QFile::remove(root + "target.mp3");
    // Added directly, before the folder exists, so that the path is taken by a folder at refresh
    // time.
    auto* f = entry(folder);
    f->SetAudioType(at_File);
    bib->AddAudioFile(f);
    ASSERT_TRUE(QDir().mkpath(folder));
    write(a, mp3WithArtist("A2"));
    touch(a, 10);
    run(&TMedienBib::Aktualisieren);
    // "1|2": a.mp3 was reread, while the dangling link and the folder count as not found.
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 13, "1|2"}));
    EXPECT_EQ(bib->GetAudioFileWithFilename(a)->Artist(), "A2");
    run(&TMedienBib::Aufraeumen);
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 11, 2}));
    EXPECT_EQ(paths(false), QStringList{a});
}

TEST_F(JobsTest, CleanUpRemovesEntriesOfVolumesThatDoNotAnswer)
{
    // The stick's files stay in its mount folder, but the volume is gone: its entries go, as on
    // Windows an entry goes whose drive letter is not connected, even if the file shows elsewhere.
    const QString home = write(root + "home.mp3", "h");
    const QString onStick = write(stick + "s.mp3", "s");
    const QString missing = write(root + "missing.mp3", "m");
    scan({home, onStick, missing});
    auto* net = entry("//server/share/n.mp3");
    net->SetAudioType(at_File);
    bib->AddAudioFile(net);
    QFile::remove(missing);
    // Removes the stick, the last volume added in SetUp.
    volumes.volumes.removeLast();
    bib->IndexPfad = home;
    run(&TMedienBib::Aufraeumen);
    // Six signals: state 3, cleaning-up phase, refill, done phase, state 0 and the count.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0], (Msg{WM_MEDIENBIB, 100, 3}));
    EXPECT_EQ(messages[1], (Msg{WM_MEDIENBIB, 10, 0}));
    EXPECT_EQ(messages[2].code, 8);
    EXPECT_EQ(bib->AudioListe(messages[2].param.toInt())->Pfad(), home);
    EXPECT_EQ((Msgs(messages.begin() + 3, messages.end())),
              (Msgs{{WM_MEDIENBIB, 5, 0}, {WM_MEDIENBIB, 100, 0}, {WM_MEDIENBIB, 11, 3}}));
    EXPECT_EQ(paths(false), QStringList{home});
    EXPECT_TRUE(bib->Changed());
    expectConsistent();

    // A volume that is listed but does not answer counts the same.
    const QString second = write(stick + "t.mp3", "t");
    // The stick is listed again so that its new file can be scanned.
    volumes.add(stick, 2, "STICK", 2);
    scan({second});
    volumes.notReady.insert(stick);
    run(&TMedienBib::Aufraeumen);
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 11, 1}));
    EXPECT_EQ(paths(false), QStringList{home});
}

TEST_F(JobsTest, CleanUpWithNothingMissingReportsZeroAndKeepsTheLibraryUnchanged)
{
    scan({write(root + "a.mp3", "a")});
    run(&TMedienBib::Aufraeumen);
    // With nothing removed there is no refill signal, and the library is not marked changed.
    EXPECT_EQ(messages, (Msgs{{WM_MEDIENBIB, 100, 3},
                              {WM_MEDIENBIB, 10, 0},
                              {WM_MEDIENBIB, 5, 0},
                              {WM_MEDIENBIB, 100, 0},
                              {WM_MEDIENBIB, 11, 0}}));
    EXPECT_FALSE(bib->Changed());
}

TEST_F(JobsTest, JobsOfAnEmptyLibraryDoNotStart)
{
    // Neither job starts on an empty library, so no signal is sent.
    EXPECT_FALSE(bib->Aktualisieren());
    EXPECT_FALSE(bib->Aufraeumen());
    bib->WaitForJob();
    EXPECT_TRUE(messages.empty());
}

TEST_F(JobsTest, TakingOverThePlaylistAddsOnlyItsNewFiles)
{
    const QString known = write(root + "known.mp3", "k");
    scan({known});
    std::unique_ptr<TAudioFile> inLibrary(entry(known, "Changed in playlist"));
    std::unique_ptr<TAudioFile> fresh(entry(root + "Fresh.mp3", "Zappa", "Peaches"));
    std::unique_ptr<TAudioFile> freshAgain(entry(root + "Fresh.mp3", "Zappa", "Peaches"));
    std::unique_ptr<TAudioFile> otherCase(entry(root + "fresh.mp3", "zappa", "peaches"));
    std::unique_ptr<TAudioFile> station(new TAudioFile);
    station->GetAudioData("http://radio.example/live", "Radio X");
    for (TAudioFile* f : {inLibrary.get(), fresh.get(), freshAgain.get(), otherCase.get()})
        f->SetAudioType(at_File);
    // Of the five, inLibrary's path is already known, the station is not at_File, and freshAgain
    // repeats fresh, leaving fresh and otherCase.
    const int n = bib->AddPlaylist2MedienBib(
        {inLibrary.get(), fresh.get(), station.get(), freshAgain.get(), otherCase.get()});
    bib->WaitForJob();
    // Paths differ by case are two files here.
    EXPECT_EQ(n, 2);
    ASSERT_GE(messages.size(), 3u);
    // Taking over starts with state 1, then the TakingPlaylist phase, which is sent as WM_PLAYLIST
    // code 3, then state 2.
    EXPECT_EQ(messages[0], (Msg{WM_MEDIENBIB, 100, 1}));
    EXPECT_EQ(messages[1], (Msg{WM_PLAYLIST, 3, 0}));
    EXPECT_EQ(messages[2], (Msg{WM_MEDIENBIB, 100, 2}));
    EXPECT_NE(std::find(messages.begin(), messages.end(), Msg{WM_PLAYLIST, 4, 2}), messages.end());
    // The merge tells the playlist not to take the library's data back this time.
    EXPECT_NE(std::find(messages.begin(), messages.end(), Msg{WM_PLAYLIST, 1, 0}), messages.end());
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 100, 0}));
    EXPECT_EQ(bib->Count(), 3);
    // Copies of the playlist's records: their tags were not read from the (missing) files.
    EXPECT_EQ(bib->GetAudioFileWithFilename(root + "Fresh.mp3")->Artist(), "Zappa");
    // The library keeps its own entry for a known path and does not take the playlist's data for
    // it.
    EXPECT_NE(bib->GetAudioFileWithFilename(known)->Artist(), "Changed in playlist");
    EXPECT_TRUE(bib->Changed());
    EXPECT_TRUE(bib->SynchNewFilesWithMedienBibS.load());
    expectConsistent();

    // Everything is there already: n = 0 and an empty merge.
    messages.clear();
    EXPECT_EQ(bib->AddPlaylist2MedienBib({fresh.get(), inLibrary.get()}), 0);
    bib->WaitForJob();
    // Even with nothing to add, the taken-over count of 0 and the done phase are still reported.
    EXPECT_NE(std::find(messages.begin(), messages.end(), Msg{WM_PLAYLIST, 4, 0}), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), Msg{WM_MEDIENBIB, 5, 0}), messages.end());
    // No refill happens when nothing was added.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const Msg& m) { return m.code == 8; }), 0);
    EXPECT_EQ(bib->Count(), 3);
}

// The close was cancelled after it stopped a job: the library says once where it stands (idle, no
// phase, the lines keeping the selection), and the next job is heard again.
TEST_F(JobsTest, ResumingAfterAnAbortTellsTheStateOnceAndDeliversAgain)
{
    QStringList files;
    for (int i = 0; i < 200; ++i)
        files << write(root + QStringLiteral("r%1.mp3").arg(i), "x");
    scan(files);
    ASSERT_TRUE(bib->Aufraeumen());
    // 200 files make the clean-up long enough for the abort to land while it runs.
    bib->Abort();
    messages.clear();
    bib->ResumeAfterAbort();
    // Resuming reports once: state 0, done phase, and a refill with row -1.
    EXPECT_EQ(messages, (Msgs{{WM_MEDIENBIB, 100, 0}, {WM_MEDIENBIB, 5, 0}, {WM_MEDIENBIB, 8, -1}}));
    EXPECT_EQ(bib->UpdateStatus(), 0);
    run(&TMedienBib::Aufraeumen);
    // Jobs are heard again after resuming, and the clean-up removes nothing because no file was
    // deleted.
    EXPECT_EQ(messages.back(), (Msg{WM_MEDIENBIB, 11, 0}));
    expectConsistent();
}

TEST_F(JobsTest, ClosingDuringARefreshStopsItAndLeavesEveryEntryWhole)
{
    QStringList files;
    for (int i = 0; i < 400; ++i)
        files << write(root + QStringLiteral("f%1.mp3").arg(i, 4, 10, QChar('0')), mp3WithArtist("Old"));
    scan(files);
    for (const QString& f : files) {
        // Junk of 80 bytes makes the rewritten files 208 bytes long, against 192 for the old ones.
        write(f, mp3WithArtist("New", 80));
        touch(f, 2);
    }
    bool afterAbort = false;
    int messagesAfterAbort = 0;
    OnLibrarySignal(*bib, [&](int, int, const QVariant&) {
        if (afterAbort) ++messagesAfterAbort;
    });
    ASSERT_TRUE(bib->Aktualisieren());
    bib->Abort();
    afterAbort = true;
    bib->WaitForJob();
    // After Abort, no signal may arrive, not even the job's final ones.
    EXPECT_EQ(messagesAfterAbort, 0);
    EXPECT_EQ(bib->UpdateStatus(), 0);
    // Each entry is either as it was or read again whole.
    for (int i = 0; i < bib->Count(); ++i) {
        const TAudioFile* e = bib->PfadListe(i);
        // Artist and size must belong together: "Old" with 192 bytes, "New" with 208, never a mix.
        if (e->Artist() == "Old")
            EXPECT_EQ(e->Size(), 192);
        else
            EXPECT_EQ(e->Size(), 208);
    }
    expectConsistent();
}

TEST_F(JobsTest, DestroyingTheLibraryDuringACleanUpWaitsForTheJob)
{
    QStringList files;
    for (int i = 0; i < 300; ++i)
        files << write(root + QStringLiteral("g%1.mp3").arg(i), "x");
    scan(files);
    // Half of the files are removed, so the clean-up has entries to take out when it is stopped.
    for (int i = 0; i < 300; i += 2)
        QFile::remove(files[i]);
    ASSERT_TRUE(bib->Aufraeumen());
    bib->Abort();
    bib.reset(); // must neither hang nor touch freed entries
    SUCCEED();
}

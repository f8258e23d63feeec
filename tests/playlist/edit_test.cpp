// The playlist's editing commands: appending by the player's mask, clipboard file lists, removing
// and moving with the playing entry, the one-record clipboard, repair and clean-up against the
// library and the volumes. Playback runs on the engine's offline backend.
#include <gtest/gtest.h>

#include "../library/fake_volumes.h"
#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "audio/player.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "playlist/playlist.h"
#include "playlist/playlistedit.h"
#include "playlist/radiosender.h"
#include "test_support.h"

#include <QUrl>

using namespace sonavo::playlist;
using namespace sonavo::playlist::test;
using sonavo::audio::engine::Engine;
using sonavo::audio::engine::OfflineBackend;
using sonavo::library::at_File;
using sonavo::library::TMedienBib;
using sonavo::library::test::FakeVolumes;

namespace {

// Built from a mixed-case list. The test below expects it lowercased, with every pattern followed
// by ';'.
const QString kMask = AudioMask(QStringLiteral("*.MP3;*.wav;*.flac"));

QString touch(const QString& path, const QByteArray& bytes = "x")
{
    return writeFile(path, bytes);
}

// Returns a plain pointer that the tests hand to the library through mergeInto and never delete
// themselves.
TAudioFile* libEntry(const QString& path, const QString& artist, const QString& titel, int dauer = 100)
{
    auto* f = new TAudioFile;
    f->SetAudioType(at_File);
    f->SetPfad(path);
    f->SetArtist(artist);
    f->SetTitel(titel);
    f->SetDauer(dauer);
    f->UpdateAudioDataString();
    return f;
}

// The title defaults to the file name and the duration to 10, which the duration sums in the
// repair tests rely on.
std::unique_ptr<TAudioFile> record(const QString& path, const QString& titel = {}, int dauer = 10)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->SetPfad(path);
    f->SetTitel(titel.isEmpty() ? QFileInfo(path).fileName() : titel);
    f->SetDauer(dauer);
    f->UpdateAudioDataString();
    return f;
}

// Stations are shown by their UrlName and files by their title, joined with commas.
QString titles(const TPlaylist& pl)
{
    QStringList t;
    for (int i = 0; i < pl.Count(); ++i)
        t << (pl.Playlist(i)->IsUrl() ? pl.Playlist(i)->UrlName() : pl.Playlist(i)->Titel());
    return t.join(u',');
}

// WaitForJob makes sure the library holds the records before the caller goes on.
void mergeInto(TMedienBib& bib, std::initializer_list<TAudioFile*> files)
{
    for (TAudioFile* f : files)
        bib.AddToUpdateList(f);
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
}

// A playlist with its own player on the offline backend, filled with playable WAV files.
struct Rig
{
    QTemporaryDir dir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TPlaylist> pl;

    explicit Rig(const std::vector<bool>& playable)
    {
        auto b = std::make_unique<OfflineBackend>();
        // The offline backend gets two named outputs; only the first is passed as true.
        b->setOutputs({{"Hauptausgabe", true}, {"Kopfhörer", false}});
        engine = std::make_unique<Engine>(std::move(b));
        pl = std::make_unique<TPlaylist>(engine.get());
        pl->InitAndSetPlayer(1, 2, 0, {}, QString());
        pl->Player()->SetSlidemodus(false);
        for (size_t i = 0; i < playable.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("e%1.wav").arg(i));
            if (playable[i]) writeFile(path, wavBytes(2.0));
            pl->Add(record(path, QString::number(i)));
        }
    }
    // Destroys the playlist while the engine and the folder still exist.
    ~Rig() { pl.reset(); }
    QString playingTitle() const
    {
        auto f = pl->PlayingFile();
        // Gives a name such as "e2" for the playing entry, or an empty string when nothing plays.
        return f ? QFileInfo(f->Pfad()).completeBaseName() : QString();
    }
};

} // namespace

TEST(PlaylistEdit, MaskTakesTheExtensionOfTheFileNameOnly)
{
    struct Case
    {
        const char* name;
        bool match;
    };
    // Only the extension of the last path part counts, and case is ignored. A folder named like an
    // audio file in the middle of a path does not match, while ".wav" as a whole name does.
    const Case cases[] = {
        {"a.mp3", true}, {"A.MP3", true},         {"x/y.flac", true}, {"a.mp3.txt", false}, {"a.mp", false},
        {"mp3", false},  {"dir.mp3/file", false}, {".wav", true},     {"a.ogg", false},     {"a.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesAudioMask(QString::fromUtf8(c.name), kMask), c.match) << c.name;
    EXPECT_EQ(kMask, "*.mp3;*.wav;*.flac;");
}

// Files of a folder come first in locale order, then its subfolders one by one, each taken in
// full. Hidden files count, non-audio files are skipped, and the link back up is not followed.
TEST(PlaylistEdit, FolderIsCollectedDepthFirstFilesBeforeSubfolders)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Musik");
    touch(root + "/b.mp3");
    touch(root + "/A.wav");
    touch(root + "/notes.txt");
    touch(root + "/.hidden.mp3");
    touch(root + "/Zwischen/ü.flac");
    touch(root + "/Zwischen/tiefer/c.MP3");
    touch(root + "/Zwischen/d.ogg");
    touch(root + "/anders/e.mp3");
    QDir().mkpath(root + "/leer");
    // A link back up and a folder that looks like a file must not loop or count.
    QFile::link(root, root + "/Zwischen/zurück");
    QDir().mkpath(root + "/ordner.mp3");

    // The order of "anders" before "Zwischen" and of "A.wav" before "b.mp3" depends on this locale
    // comparison.
    sonavo::library::SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    QStringList got = CollectAudioFiles(root, kMask);
    for (QString& p : got)
        p = p.mid(root.size() + 1);
    EXPECT_EQ(got, (QStringList{".hidden.mp3", "A.wav", "b.mp3", "anders/e.mp3", "Zwischen/ü.flac",
                                "Zwischen/tiefer/c.MP3"}));
    // An empty folder, a missing folder and an empty path each give an empty list.
    EXPECT_TRUE(CollectAudioFiles(root + "/leer", kMask).isEmpty());
    EXPECT_TRUE(CollectAudioFiles(root + "/fehlt", kMask).isEmpty());
    EXPECT_TRUE(CollectAudioFiles(QString(), kMask).isEmpty());
    // With cancel already set, collection stops after the top folder's own files: .hidden.mp3,
    // A.wav and b.mp3.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(CollectAudioFiles(root, kMask, &cancel).size(), 3); // the top folder's files only
}

TEST(PlaylistEdit, ClipboardUriListGivesExistingPlayableFilesOnly)
{
    QTemporaryDir dir;
    const QString song = touch(dir.filePath("Grüße aus #1.mp3"));
    const QString other = touch(dir.filePath("b.wav"));
    const QString blanks = touch(dir.filePath("Mit Leer zeichen.mp3"));
    touch(dir.filePath("readme.txt"));
    QDir().mkpath(dir.filePath("folder.mp3"));
    // toEncoded percent-encodes the '#' and the blanks, so this line is not mistaken for a
    // comment.
    const QString songUri = QString::fromUtf8(QUrl::fromLocalFile(song).toEncoded());
    const QString otherUri = QString::fromUtf8(QUrl::fromLocalFile(other).toEncoded());
    struct Case
    {
        QString what;
        QString text;
        QStringList want;
    };
    // Accepted lines are file URIs of existing audio files. Comment lines, blank lines and a
    // leading "copy" line are skipped, and a file URI with raw blanks is still read. Bare paths,
    // plain text, web addresses, non-audio files, folders and vanished files give nothing.
    const std::vector<Case> cases = {
        {"two files, CRLF", songUri + "\r\n" + otherUri + "\r\n", {song, other}},
        {"comment and blank lines", "# copied\r\n\r\n" + otherUri, {other}},
        {"file manager copy header", "copy\n" + songUri, {song}},
        {"plain text", "Hallo Welt", {}},
        {"a bare path is no URI", song, {}},
        {"unencoded blanks", "file://" + blanks, {blanks}},
        {"web address", "https://example.org/a.mp3", {}},
        {"text file", QString::fromUtf8(QUrl::fromLocalFile(dir.filePath("readme.txt")).toEncoded()), {}},
        {"folder", QString::fromUtf8(QUrl::fromLocalFile(dir.filePath("folder.mp3")).toEncoded()), {}},
        {"vanished file", QString::fromUtf8(QUrl::fromLocalFile(dir.filePath("gone.mp3")).toEncoded()), {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilesFromUriList(c.text, kMask), c.want) << c.what.toStdString();
}

TEST(PlaylistEdit, AppendTakesLibraryRecordsAndSelectsByTheRule)
{
    QTemporaryDir dir;
    FakeVolumes volumes;
    // "/" as volume 1 gives every path a volume, which the library needs to take the records.
    volumes.add("/", 1);
    const QString known = writeFile(dir.filePath("known.wav"), wavBytes(1.0));
    const QString fresh = writeFile(dir.filePath("fresh.wav"), wavBytes(3.0));
    TMedienBib bib;
    mergeInto(bib, {libEntry(known, "Lib Artist", "Lib Title", 123)});

    TPlaylist pl(nullptr);
    pl.SetPlayingIndex1(-1);
    // The known file takes the library's title and its duration of 123. The unknown file gets 3
    // from its WAV data, so the total is 126.
    TAppendResult r = AppendFiles(pl, {known, fresh}, &bib, -1);
    EXPECT_EQ(r.First, 0);
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.Selection, 0); // an empty view: the first entry, and it becomes current
    EXPECT_EQ(pl.PlayingIndex1(), 0);
    EXPECT_EQ(pl.PlayingIndex2(), -1);
    EXPECT_EQ(pl.Playlist(0)->Titel(), "Lib Title");
    EXPECT_EQ(pl.Playlist(0)->Dauer(), 123);
    EXPECT_TRUE(pl.Playlist(1)->IsFile());
    EXPECT_EQ(pl.Playlist(1)->Dauer(), 3);
    EXPECT_EQ(pl.PlaylistDauer(), 126);

    pl.SetPlayingIndex1(1);
    // With a selection the new entry goes to the end (row 2) and is selected, while the current
    // entry stays at 1.
    r = AppendFiles(pl, {fresh}, &bib, 1);
    EXPECT_EQ(r.First, 2);
    EXPECT_EQ(r.Selection, 2);        // with a selection: the first appended entry
    EXPECT_EQ(pl.PlayingIndex1(), 1); // the current entry stays
    r = AppendFiles(pl, {}, &bib, 1);
    EXPECT_EQ(r.Count, 0);
    EXPECT_EQ(r.Selection, -1); // nothing appended: the selection stays

    TPlaylist empty(nullptr);
    // Without a library and with nothing to append, the selection and the current entry both stay
    // at -1.
    r = AppendFiles(empty, {}, nullptr, -1);
    EXPECT_EQ(r.Selection, -1);
    EXPECT_EQ(empty.PlayingIndex1(), -1);
}

TEST(PlaylistEdit, RemovingThePlayingEntryMovesOnFirst)
{
    struct Case
    {
        const char* what;
        bool paused;
    };
    for (const Case c : {Case{"playing", false}, Case{"paused", true}}) {
        Rig r({true, true, true});
        ASSERT_TRUE(r.pl->Play(1, true, 0, false));
        if (c.paused) r.pl->Pause();
        ASSERT_EQ(r.pl->Status(), c.paused ? plsPause : plsPlay);
        // Playback moves to the next entry before the row is removed. The returned row 1 is that
        // entry's new row, and play or pause is kept.
        EXPECT_EQ(RemoveEntry(*r.pl, 1), 1) << c.what;
        EXPECT_EQ(titles(*r.pl), "0,2");
        EXPECT_EQ(r.pl->PlayingIndex1(), 1) << c.what;
        EXPECT_EQ(r.playingTitle(), "e2") << c.what;
        EXPECT_EQ(r.pl->Status(), c.paused ? plsPause : plsPlay) << c.what;
    }
}

TEST(PlaylistEdit, RemovingKeepsOrMovesTheSelection)
{
    Rig r({true, true, true});
    ASSERT_TRUE(r.pl->Play(0, true, 0, false));
    // The returned row is the row to select; removing the last row selects the new last row.
    EXPECT_EQ(RemoveEntry(*r.pl, 2), 1); // the last one: the new last row
    EXPECT_EQ(r.playingTitle(), "e0");   // another entry: playback goes on untouched
    EXPECT_EQ(r.pl->PlayingIndex1(), 0);
    // A row out of range changes nothing and gives -1.
    EXPECT_EQ(RemoveEntry(*r.pl, 5), -1);
    EXPECT_EQ(titles(*r.pl), "0,1");

    // A stopped current entry is removed without playing anything.
    Rig s({true, true});
    EXPECT_EQ(RemoveEntry(*s.pl, 0), 0);
    EXPECT_EQ(s.pl->Status(), plsNone);
    EXPECT_EQ(RemoveEntry(*s.pl, 0), -1); // the only entry: an empty view
    EXPECT_EQ(s.pl->Count(), 0);
}

TEST(PlaylistEdit, RemovingThePlayingLastEntryEndsTheList)
{
    Rig r({true, true});
    ASSERT_TRUE(r.pl->Play(1, true, 0, false));
    // There is no next entry, so the list ends. The remaining row 0 is selected and becomes the
    // current entry.
    EXPECT_EQ(RemoveEntry(*r.pl, 1), 0);
    EXPECT_EQ(titles(*r.pl), "0");
    EXPECT_EQ(r.pl->PlayingIndex1(), 0);
}

TEST(PlaylistEdit, MovingFollowsThePlayingEntry)
{
    struct Case
    {
        int selected, delta, count;
        int want;    // new row, -1 refused
        int playing; // PlayingIndex1 after (current entry is row 1 before)
        const char* order;
    };
    // Only single steps inside the list are done. The current entry follows its record: moving row
    // 0 down puts the current record at 0. Moving past an end, a step of 2 or no selection is
    // refused with -1.
    const Case cases[] = {
        {1, -1, 3, 0, 0, "1,0,2"},  {1, +1, 3, 2, 2, "0,2,1"},   {0, +1, 3, 1, 0, "1,0,2"},
        {2, -1, 3, 1, 2, "0,2,1"},  {0, -1, 3, -1, 1, "0,1,2"},  {2, +1, 3, -1, 1, "0,1,2"},
        {1, +2, 3, -1, 1, "0,1,2"}, {-1, +1, 3, -1, 1, "0,1,2"},
    };
    for (const Case& c : cases) {
        TPlaylist pl(nullptr);
        for (int i = 0; i < c.count; ++i)
            pl.Add(record(QStringLiteral("/m/%1.mp3").arg(i), QString::number(i)));
        pl.SetPlayingIndex1(1);
        EXPECT_EQ(MoveEntry(pl, c.selected, c.delta), c.want) << c.selected << c.delta;
        EXPECT_EQ(pl.PlayingIndex1(), c.playing) << c.selected << c.delta;
        EXPECT_EQ(titles(pl), c.order) << c.selected << c.delta;
    }
    TPlaylist one(nullptr);
    one.Add(record("/m/x.mp3"));
    EXPECT_EQ(MoveEntry(one, 0, 1), -1);
}

TEST(PlaylistEdit, ClipboardPastesTwiceAndKeepsItsRecord)
{
    QTemporaryDir dir;
    FakeVolumes volumes;
    volumes.add("/", 1);
    TMedienBib bib;
    mergeInto(bib, {libEntry("/m/b.mp3", "Lib", "Corrected", 50)});

    TPlaylist pl(nullptr);
    TAudioFileClipboard clip;
    EXPECT_EQ(clip.Paste(pl, -1, &bib), -1); // nothing to paste
    EXPECT_EQ(pl.Count(), 0);

    // The clipboard keeps its own copy of the record, so the temporary passed here can go away.
    clip.Copy(*record("/m/b.mp3", "Old"));
    // Pasting into an empty list with no selection gives row 0, which becomes current.
    EXPECT_EQ(clip.Paste(pl, -1, &bib), 0); // the first entry becomes current
    EXPECT_EQ(pl.PlayingIndex1(), 0);
    EXPECT_EQ(pl.PlayingIndex2(), -1);
    // With a library, the pasted entry takes the library's data for its path.
    EXPECT_EQ(pl.Playlist(0)->Titel(), "Corrected"); // refreshed from the library
    EXPECT_EQ(clip.Record()->Titel(), "Old");        // the clipboard itself stays as copied

    pl.Add(record("/m/z.mp3", "Z"));
    pl.SetPlayingIndex1(1);
    // Pasting inserts at the selected row, so the earlier entry at row 1 moves down.
    EXPECT_EQ(clip.Paste(pl, 1, &bib), 1);
    EXPECT_EQ(clip.Paste(pl, 1, &bib), 1); // pasting twice gives two copies
    EXPECT_EQ(titles(pl), "Corrected,Corrected,Corrected,Z");
    EXPECT_EQ(pl.PlayingIndex1(), 3); // the current entry moved down with its entry
    // A row past the end appends the entry, here at row 4.
    EXPECT_EQ(clip.Paste(pl, 99, nullptr), 4);
    EXPECT_EQ(pl.Playlist(4)->Titel(), "Old"); // no library: the record as copied

    // Cutting copies and removes; a station is pasted as it is.
    EXPECT_EQ(clip.Cut(pl, 3), 3);
    EXPECT_EQ(clip.Record()->Titel(), "Z");
    EXPECT_EQ(titles(pl), "Corrected,Corrected,Corrected,Old");
    const auto station = StationRecord({QStringLiteral("Ö1 & mehr"), QStringLiteral("https://oe1.example/")});
    clip.Copy(*station);
    EXPECT_EQ(clip.Paste(pl, 0, &bib), 0);
    EXPECT_TRUE(pl.Playlist(0)->IsUrl());
    // The ampersand is dropped from the station name, and both blanks around it are kept.
    EXPECT_EQ(pl.Playlist(0)->UrlName(), "Ö1  mehr");
}

TEST(PlaylistEdit, InsertingAStationAtTheSelection)
{
    TPlaylist pl(nullptr);
    const TSender sender{QStringLiteral("Rock & Pop"), QStringLiteral("https://rp.example/")};
    // With no selection in an empty list, the station goes to row 0 and becomes current.
    EXPECT_EQ(InsertAtSelection(pl, StationRecord(sender), -1), 0);
    EXPECT_EQ(pl.PlayingIndex1(), 0);
    pl.Add(record("/m/a.mp3", "A"));
    EXPECT_EQ(InsertAtSelection(pl, StationRecord(sender), 1), 1);
    // A selection past the end appends, here at row 3 of four.
    EXPECT_EQ(InsertAtSelection(pl, StationRecord(sender), 7), 3);
    EXPECT_EQ(pl.Count(), 4);
    // The display string is the name without its ampersand, followed by the station marker.
    EXPECT_EQ(pl.Playlist(1)->AudioDataString(), "Rock  Pop (Radiosender)");
    EXPECT_EQ(pl.PlayingIndex1(), 0);
}

TEST(PlaylistEdit, PlayFromHereIgnoresRandomPlayAndSkipsAFailingEntry)
{
    Rig r({true, false, true});
    r.pl->SetPlayingRandom(true);
    // Plays from the given row in list order; the random flag is left as it is.
    EXPECT_TRUE(PlayFromHere(*r.pl, 0));
    EXPECT_EQ(r.pl->PlayingIndex1(), 0);
    EXPECT_TRUE(r.pl->PlayingRandom());
    // Row 1 has no file, so playback goes on with the next row.
    EXPECT_TRUE(PlayFromHere(*r.pl, 1)); // the missing file: the next title plays
    EXPECT_EQ(r.pl->PlayingIndex1(), 2);
    EXPECT_EQ(r.playingTitle(), "e2");
    // Row 3 does not exist, so nothing plays.
    EXPECT_FALSE(PlayFromHere(*r.pl, 3));
}

// Volumes as roots: a and b are present, c (a removed stick) only the library remembers.
class RepairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path() + "/";
        a = root + "a/";
        b = root + "b/";
        c = root + "c/";
        QDir().mkpath(a);
        QDir().mkpath(b);
        // Volumes 1, 2 and 3 are registered, and the library takes records on all three. Only a
        // and b get folders on disk.
        volumes.add(a, 1).add(b, 2).add(c, 3);
        mergeInto(bib, {libEntry(a + "x.mp3", "Lib", "X on a"), libEntry(b + "w.mp3", "Lib", "W on b"),
                        libEntry(c + "z.mp3", "Lib", "Z on c"), libEntry(c + "kept.mp3", "Lib", "Kept")});
        // Drops c, the last one added.
        volumes.volumes.removeLast(); // the stick is gone now
    }
    QTemporaryDir dir;
    QString root, a, b, c;
    FakeVolumes volumes;
    TMedienBib bib;
};

TEST_F(RepairTest, EntriesAreFoundUnderTheOtherRoots)
{
    touch(a + "x.mp3");
    touch(b + "y.mp3");
    touch(a + "ok.mp3");
    TPlaylist pl(nullptr);
    pl.Add(record(c + "x.mp3", "old x"));   // on a, and the library knows it there
    pl.Add(record(c + "y.mp3", "old y"));   // on b, unknown to the library
    pl.Add(record(c + "z.mp3", "old z"));   // the library knows it where it is
    pl.Add(record(c + "w.mp3", "old w"));   // only the library's record on b (no file)
    pl.Add(record(c + "q.mp3", "old q"));   // nowhere
    pl.Add(record(a + "ok.mp3", "ok"));     // in place
    pl.Add(record(a + "gone.mp3", "gone")); // vanished from a present volume
    pl.Add(StationRecord({QStringLiteral("Radio"), QStringLiteral("https://r.example/")}));
    pl.SetChanged(false);

    // x takes a's path and the library's data. y, unknown to the library, gets only b's path. w
    // takes the library's record on b even without a file. z is left where the library knows it. q
    // and gone count as missing.
    const TRepairResult r = Aktualisieren(pl, bib);
    EXPECT_EQ(r.Updated, 3);
    EXPECT_EQ(r.Missing, 2);
    // Only the rows filled from library records are listed; y, repaired by its path only, is not.
    EXPECT_EQ(r.ChangedRows, (std::vector<int>{0, 3}));
    EXPECT_EQ(pl.Playlist(0)->Pfad(), a + "x.mp3");
    EXPECT_EQ(pl.Playlist(0)->Titel(), "X on a");
    EXPECT_EQ(pl.Playlist(0)->Dauer(), 100);
    EXPECT_EQ(pl.Playlist(1)->Pfad(), b + "y.mp3"); // found elsewhere: the path only
    EXPECT_EQ(pl.Playlist(1)->Titel(), "old y");
    EXPECT_EQ(pl.Playlist(2)->Titel(), "old z");
    EXPECT_EQ(pl.Playlist(3)->Pfad(), b + "w.mp3");
    EXPECT_EQ(pl.Playlist(4)->Pfad(), c + "q.mp3");
    EXPECT_EQ(pl.Playlist(5)->Pfad(), a + "ok.mp3");
    // The sum is 250: x and w take 100 from the library, the five other files keep 10, and the
    // station adds nothing.
    EXPECT_EQ(pl.PlaylistDauer(), 100 + 10 + 10 + 100 + 10 + 10 + 10);
    EXPECT_TRUE(pl.Changed());

    // A second run finds nothing more to update.
    pl.SetChanged(false);
    const TRepairResult again = Aktualisieren(pl, bib);
    EXPECT_EQ(again.Updated, 0);
    EXPECT_EQ(again.Missing, 2);
    EXPECT_FALSE(pl.Changed());

    TPlaylist empty(nullptr);
    // An empty playlist has nothing missing.
    EXPECT_EQ(Aktualisieren(empty, bib).Missing, 0);
}

TEST_F(RepairTest, EntriesFollowAStickMountedUnderAnotherName)
{
    // The stick comes back under another mount root; the library moves its entries there, and the
    // playlist's entries under the old root are repaired from them.
    const QString d = root + "c1/";
    touch(d + "z.mp3");
    // The same volume number 3 under a new root; the library moves its entries for that volume
    // there.
    volumes.add(d, 3);
    ASSERT_EQ(bib.NewConnectedDrive(), sonavo::library::TDriveCheck::Changed);
    ASSERT_NE(bib.GetAudioFileWithFilename(d + "z.mp3"), nullptr);
    TPlaylist pl(nullptr);
    pl.Add(record(c + "z.mp3", "old z"));
    const TRepairResult r = Aktualisieren(pl, bib);
    EXPECT_EQ(r.Updated, 1);
    EXPECT_EQ(r.Missing, 0);
    // The entry under the old root c is repaired from the library's moved record, taking the new
    // path and the library's title.
    EXPECT_EQ(pl.Playlist(0)->Pfad(), d + "z.mp3");
    EXPECT_EQ(pl.Playlist(0)->Titel(), "Z on c");
}

TEST_F(RepairTest, CleanupRemovesMissingFilesTheLibraryDoesNotKnow)
{
    touch(a + "ok.mp3");
    touch(b + "on-unready.mp3");
    // Volume b is marked as not answering.
    volumes.notReady.insert(b);
    TPlaylist pl(nullptr);
    pl.Add(record(a + "ok.mp3", "ok"));
    pl.Add(record(c + "kept.mp3", "kept"));          // missing, but the library lists it
    pl.Add(record(b + "on-unready.mp3", "unready")); // its volume does not answer
    pl.Add(StationRecord({QStringLiteral("Radio"), QStringLiteral("https://r.example/")}));
    pl.Add(record(a + "gone.mp3", "gone"));
    pl.Add(record("/nirgends/x.mp3", "no volume"));
    pl.SetPlayingIndex1(4);
    pl.SetChanged(false);

    const TCleanupResult r = Aufraeumen(pl, &bib);
    // Rows are listed from the highest down, the order in which removing them leaves the lower row
    // numbers valid. The existing file on the not-ready volume is removed as well. The missing
    // file the library lists and the station are kept.
    EXPECT_EQ(r.RemovedRows, (std::vector<int>{5, 4, 2}));
    EXPECT_EQ(r.Removed(), 3);
    EXPECT_EQ(titles(pl), "ok,kept,Radio");
    EXPECT_TRUE(pl.Changed());
    pl.SetChanged(false);
    // A second run removes nothing and does not mark the playlist as changed.
    EXPECT_EQ(Aufraeumen(pl, &bib).Removed(), 0);
    EXPECT_FALSE(pl.Changed());
}

TEST(PlaylistEdit, SynchronisingTakesTheLibraryDataAndCopiesOntoDuplicates)
{
    FakeVolumes volumes;
    volumes.add("/", 1);
    TMedienBib bib;
    mergeInto(bib, {libEntry("/m/a.mp3", "Lib", "A new", 40), libEntry("/m/same.mp3", "S", "same.mp3", 10)});
    TPlaylist pl(nullptr);
    pl.Add(record("/m/a.mp3", "A old", 10));
    pl.Add(record("/m/b.mp3", "B", 10));
    pl.Add(record("/m/a.mp3", "A old", 10));
    auto same = record("/m/same.mp3", "same.mp3", 10);
    same->SetArtist("S");
    same->UpdateAudioDataString();
    pl.Add(std::move(same));
    pl.SetChanged(false);

    // Both rows for a take the library's title and duration. same.mp3 already matches its library
    // record and is not listed.
    EXPECT_EQ(SynchNewFilesWithMedienBib(pl, bib), (std::vector<int>{0, 2}));
    EXPECT_EQ(titles(pl), "A new,B,A new,same.mp3");
    EXPECT_EQ(pl.PlaylistDauer(), 40 + 10 + 40 + 10);
    EXPECT_TRUE(pl.Changed());
    // Once synchronised, a second call finds no row to change.
    EXPECT_TRUE(SynchNewFilesWithMedienBib(pl, bib).empty());

    // A tag correction of row 2 reaches its duplicate (also with another case of the path).
    pl.Add(record("/M/A.mp3", "other case", 10));
    ASSERT_TRUE(pl.ChangeEigenschaften(2, "Fixed", "A fixed", "", "0"));
    // Rows 0 and 4 share row 2's path, row 4 in another letter case, and both take its new data.
    // Row 1 has no duplicate, and row 9 does not exist.
    EXPECT_EQ(CopyOntoDuplicates(pl, 2), (std::vector<int>{0, 4}));
    EXPECT_EQ(titles(pl), "A fixed,B,A fixed,same.mp3,A fixed");
    EXPECT_TRUE(CopyOntoDuplicates(pl, 1).empty());
    EXPECT_TRUE(CopyOntoDuplicates(pl, 9).empty());
}

// Copying a playlist's files into a folder: names, duplicates, questions, cancelling, a full target.
#include <gtest/gtest.h>

#include "playlist/playlist_copy.h"
#include "test_support.h"

#include "platform/cp1252.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sonavo::playlist;
using namespace sonavo::settings;
using sonavo::library::at_File;
using sonavo::library::at_Url;
using sonavo::playlist::test::writeFile;

namespace {

using Entries = std::vector<std::unique_ptr<TAudioFile>>;

// Builds one file entry owned by the caller. Artist, title, album and year default to empty and
// the duration to 0, so a test only sets the tags that its expected names or playlist lines depend
// on.
std::unique_ptr<TAudioFile> fileEntry(const QString& path, const QString& artist = {},
                                      const QString& titel = {}, int dauer = 0, const QString& album = {},
                                      const QString& year = {})
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->SetPfad(path);
    f->SetArtist(artist);
    f->SetTitel(titel);
    f->SetDauer(dauer);
    f->SetAlbum(album);
    f->SetYear(year);
    // Runs after every setter, so the display string is built from the final tag values.
    f->UpdateAudioDataString();
    return f;
}

// The pattern is stored as a plain int; the tests pass TReplacePattern values. Blanks are replaced
// only when space is true.
TCopyExSettings copySettings(const QString& folder, int pattern, bool m3u, bool space = false)
{
    TCopyExSettings s;
    s.Ordner = folder;
    s.ReplacePattern = pattern;
    s.CreateM3u = m3u;
    s.SpaceReplace = space;
    return s;
}

// Lists files only, with hidden and system entries included and subfolders left out, sorted by
// name. A temporary file left beside a copy therefore shows up in the count.
QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty file compare
// the same here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a run reported, and answers to its questions.
struct Recorder
{
    // The three answers given back to NotFound, CopyOverItself and CopyError. True tells the job
    // to go on, and false tells it to stop the run.
    bool goOnNotFound = true;
    bool goOnSelf = true;
    bool goOnError = true;
    QStringList log;
    // Codes are kept apart from the log so the disk-full tests can compare them directly.
    QList<int> errorCodes;
    // The tests expect exactly one Finished call per run.
    int finished = 0;
    bool cancelled = false;

    void attach(TCopyEx& job)
    {
        // Only the index is logged; the text argument is ignored, so the expected logs do not
        // depend on it.
        job.Events.Progress = [this](int i, const QString&) { log << QStringLiteral("progress %1").arg(i); };
        job.Events.NotFound = [this](const QString& s) {
            // Only the file name is logged, so the expected logs do not depend on the temporary
            // folder's path.
            log << QStringLiteral("notfound ") + QFileInfo(s).fileName();
            return goOnNotFound;
        };
        job.Events.CopyOverItself = [this](const QString& s) {
            log << QStringLiteral("self ") + QFileInfo(s).fileName();
            return goOnSelf;
        };
        job.Events.CopyError = [this](int code) {
            errorCodes << code;
            log << QStringLiteral("error %1").arg(code);
            return goOnError;
        };
        job.Events.Cancelled = [this] { log << QStringLiteral("cancelled"); };
        job.Events.PlaylistFileError = [this](const QString& e) { log << QStringLiteral("m3u error ") + e; };
        // Stores whether the run ended by cancelling; a later call would overwrite it.
        job.Events.Finished = [this](bool c) {
            ++finished;
            cancelled = c;
        };
    }
};

// Each test gets its own temporary folder with src and dst inside it. Both helpers end in a slash
// so that file names can be appended directly.
class CopyTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString src() const { return dir.filePath(QStringLiteral("src")) + u'/'; }
    QString dst() const { return dir.filePath(QStringLiteral("dst")) + u'/'; }
    void SetUp() override
    {
        // Stops the test before any folder is made if the temporary folder could not be created.
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(src());
        QDir().mkpath(dst());
    }
    // Writes a source file with the given bytes ("data" by default) and returns its path.
    QString make(const QString& name, const QByteArray& bytes = "data")
    {
        return writeFile(src() + name, bytes);
    }
};

} // namespace

// NumberWidth takes the entry count and gives the digit count: 9 gives 1 ("3"), 12 gives 2 ("03"),
// 120 gives 3 ("007") and 1000 gives 4 ("0001"). With space set, every blank becomes an
// underscore, including the blanks around the separator dash.
TEST(CopyNames, RulesNumberingWidthAndBlankReplacement)
{
    const auto e =
        fileEntry(QStringLiteral("/m/a b.mp3"), QStringLiteral("The Artist"), QStringLiteral("Song"));
    struct Case
    {
        TReplacePattern pattern;
        int number, count;
        bool space;
        const char* want;
    };
    const Case cases[] = {
        {rp_NoRename, 3, 9, false, "a b.mp3"},
        {rp_OriginalNumbered, 3, 9, false, "3 - a b.mp3"},
        {rp_OriginalNumbered, 3, 12, false, "03 - a b.mp3"},
        {rp_OriginalNumbered, 12, 12, true, "12_-_a_b.mp3"},
        {rp_OriginalNumbered, 7, 120, false, "007 - a b.mp3"},
        {rp_Playlist, 7, 120, false, "The Artist - Song.mp3"},
        {rp_Numbered, 1, 1000, false, "0001 - The Artist - Song.mp3"},
        {rp_Numbered, 99, 99, true, "99_-_The_Artist_-_Song.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // The number and its width are passed separately, so a single entry can be padded to the
        // width of the whole list.
        EXPECT_EQ(CopyTargetName(*e, c.pattern, c.number, NumberWidth(c.count), c.space),
                  QString::fromUtf8(c.want));
    }
    // This call takes a width, not a count: width 1 gives "0" and width 3 gives "000". The
    // playlist file's number 0 therefore has as many digits as the copies and sorts before them.
    EXPECT_EQ(PlaylistFileBaseName(1, false), QStringLiteral("0 - Playlist"));
    EXPECT_EQ(PlaylistFileBaseName(3, true), QStringLiteral("000_-_Playlist"));
}

TEST(CopyNames, NamesInvalidOnFatAreMadeValid)
{
    struct Case
    {
        const char* file;
        const char* artist;
        TReplacePattern pattern;
        const char* want;
    };
    // Replacement rules shown by these cases: ':' becomes ';'; '?', '*', '"', '\\' and '/' become
    // '-'; '<' and '>' become brackets; '|' becomes '!'; a tab becomes '_'. Trailing dots and
    // blanks are dropped, and a name of dots only becomes "_".
    const Case cases[] = {
        {"a:b?c*.mp3", "", rp_NoRename, "a;b-c-.mp3"},
        {"q\"<x>|y\\z.mp3", "", rp_NoRename, "q-[x]!y-z.mp3"},
        {"trailing. . .", "", rp_NoRename, "trailing"},
        {"tab\there.mp3", "", rp_NoRename, "tab_here.mp3"},
        {"...", "", rp_NoRename, "_"},
        {"x.mp3", "AC/DC: Live?", rp_Playlist, "AC-DC; Live- - T.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const auto e = fileEntry(QStringLiteral("/m/") + QString::fromUtf8(c.file),
                                 QString::fromUtf8(c.artist), QStringLiteral("T"));
        // Neither rp_NoRename nor rp_Playlist adds a number, so the number 1 and width 1 do not
        // appear in the expected names.
        EXPECT_EQ(CopyTargetName(*e, c.pattern, 1, 1, false), QString::fromUtf8(c.want));
    }
    // Too long for a file system's name limit: shortened before the extension.
    const auto longName =
        fileEntry(QStringLiteral("/m/x.flac"), QString(200, QChar(0x00E4)), QStringLiteral("T"));
    // The artist is 200 copies of a character that takes two UTF-8 bytes, so the artist alone is
    // 400 bytes. The result must fit in 255 bytes and still keep its extension.
    const QString n = CopyTargetName(*longName, rp_Playlist, 1, 1, false);
    EXPECT_LE(n.toUtf8().size(), 255);
    EXPECT_TRUE(n.endsWith(QStringLiteral(".flac"))) << n.toStdString();
}

// Every listed code gets its own message followed by the shared continue-or-cancel tail. A code
// outside the listed ones is shown as a number in the unknown-error text.
TEST(CopyNames, ErrorTexts)
{
    const QString tail = QStringLiteral("\n\"OK\" setzt fort; \"Abbrechen\" bricht ab");
    EXPECT_EQ(CopyErrorText(ceFileNotFound), QStringLiteral("Audiodatei nicht gefunden!") + tail);
    EXPECT_EQ(CopyErrorText(cePathNotFound), QStringLiteral("Pfad nicht gefunden!") + tail);
    EXPECT_EQ(CopyErrorText(ceAccessDenied), QStringLiteral("Zugriff verweigert!") + tail);
    EXPECT_EQ(CopyErrorText(ceNotEnoughSpace), QStringLiteral("Nicht genügend Speicherplatz!") + tail);
    EXPECT_EQ(CopyErrorText(kCopyErrorSystemBase + EIO), QStringLiteral("Unbekannter Fehler: 10005") + tail);
}

TEST_F(CopyTest, EveryRuleWith9And12And120EntriesAndThePlaylistFile)
{
    struct Case
    {
        int count;
        TReplacePattern pattern;
        bool space;
        const char* first;
        const char* last;
        const char* m3u;
    };
    // The expected playlist name's zero has the width of the count, for example "00" for 12
    // entries and "000" for 120.
    const Case cases[] = {
        {9, rp_NoRename, false, "f 1.mp3", "f 9.mp3", "0 - Playlist.m3u"},
        {9, rp_OriginalNumbered, false, "1 - f 1.mp3", "9 - f 9.mp3", "0 - Playlist.m3u"},
        {12, rp_OriginalNumbered, true, "01_-_f_1.mp3", "12_-_f_12.mp3", "00_-_Playlist.m3u"},
        {12, rp_Playlist, false, "Art - Tit 1.mp3", "Art - Tit 12.mp3", "00 - Playlist.m3u"},
        {120, rp_Numbered, false, "001 - Art - Tit 1.mp3", "120 - Art - Tit 120.mp3", "000 - Playlist.m3u"},
        {120, rp_Numbered, true, "001_-_Art_-_Tit_1.mp3", "120_-_Art_-_Tit_120.mp3", "000_-_Playlist.m3u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m3u);
        SCOPED_TRACE(c.count);
        // Each case copies into its own folder, named from count, pattern and blank flag, so names
        // from earlier cases cannot mix in.
        const QString target = dst() + QStringLiteral("%1-%2-%3/").arg(c.count).arg(c.pattern).arg(c.space);
        QDir().mkpath(target);
        Entries list;
        for (int i = 1; i <= c.count; ++i) {
            // Each source file holds its own index as text, so the first and last copies can be
            // identified by their content.
            const QString p = make(QStringLiteral("f %1.mp3").arg(i), QByteArray::number(i));
            list.push_back(fileEntry(p, QStringLiteral("Art"), QStringLiteral("Tit %1").arg(i), i, {}, {}));
        }
        TCopyEx job;
        Recorder rec;
        rec.attach(job);
        job.SetJob(list, copySettings(target, c.pattern, true, c.space));
        EXPECT_TRUE(job.Run());
        EXPECT_EQ(rec.finished, 1);
        EXPECT_FALSE(rec.cancelled);
        // With no questions asked, the log holds only the progress reports, one per entry.
        EXPECT_EQ(rec.log.size(), c.count) << rec.log.join(u';').toStdString();
        const QStringList names = namesIn(target);
        // The copies plus the one playlist file.
        EXPECT_EQ(names.size(), c.count + 1);
        EXPECT_EQ(names.first(), QString::fromUtf8(c.m3u)); // sorts before the copies
        EXPECT_EQ(readAll(target + QString::fromUtf8(c.first)), "1");
        EXPECT_EQ(readAll(target + QString::fromUtf8(c.last)), QByteArray::number(c.count));
        // The lines end in CR LF, so each piece keeps its '\r'. There is a header, then two lines
        // per entry, then the empty piece after the final break: for 9 entries that is 1 + 18 + 1
        // = 20.
        const QList<QByteArray> lines = readAll(target + QString::fromUtf8(c.m3u)).split('\n');
        ASSERT_EQ(lines.size(), 2 * c.count + 2); // the last line break ends the text
        EXPECT_EQ(lines[0], "#EXTM3U\r");
        // The duration comes from the entry (the first entry has duration 1), followed by "Artist
        // - Title".
        EXPECT_EQ(lines[1], "#EXTINF:1,Art - Tit 1\r");
        // The playlist names each copy by its target name, relative to the folder.
        EXPECT_EQ(lines[2], QByteArray(c.first) + '\r');
        EXPECT_EQ(lines.last(), "");
        // Total counts the entries of the job.
        EXPECT_EQ(job.Total(), c.count);
    }
}

TEST_F(CopyTest, PlaylistFileLinesAndItsEncoding)
{
    struct Case
    {
        const char* titel;
        const char* album;
        const char* year;
        const char* file;
        QByteArray extinf;
    };
    // The year "0" is left out of the line, and album and year are each shown in brackets. The
    // first three expected lines are raw bytes and are compared against the file's raw content.
    const Case cases[] = {
        {"Grüße", "", "", "0 - Playlist.m3u",
         "#EXTINF:61,K\xFCnstler - Gr\xFC\xDF"
         "e"},
        {"Song", "Alb", "0", "0 - Playlist.m3u", "#EXTINF:61,K\xFCnstler - Song [Alb]"},
        {"Song", "", "1999", "0 - Playlist.m3u", "#EXTINF:61,K\xFCnstler - Song [1999]"},
        {"Песня", "Alb", "2001", "0 - Playlist.m3u8", "\xEF\xBB\xBF#EXTM3U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titel);
        // Title plus year makes each folder unique; the two "Song" cases differ only by their
        // year.
        const QString target = dst() + QString::fromUtf8(c.titel) + QString::fromUtf8(c.year) + u'/';
        QDir().mkpath(target);
        Entries list;
        list.push_back(fileEntry(make(QStringLiteral("a.mp3")), QStringLiteral("Künstler"),
                                 QString::fromUtf8(c.titel), 61, QString::fromUtf8(c.album),
                                 QString::fromUtf8(c.year)));
        TCopyEx job;
        job.SetJob(list, copySettings(target, rp_NoRename, true));
        ASSERT_TRUE(job.Run());
        const QByteArray text = readAll(target + QString::fromUtf8(c.file));
        ASSERT_FALSE(text.isEmpty()) << namesIn(target).join(u',').toStdString();
        EXPECT_TRUE(text.contains(c.extinf)) << text.toStdString();
        // With the Cyrillic title the job writes a .m3u8 file, and the full line is checked in its
        // UTF-8 form.
        if (QByteArray(c.file).endsWith("8")) {
            EXPECT_TRUE(text.contains(
                QStringLiteral("#EXTINF:61,Künstler - Песня [Alb] [2001]\r\na.mp3\r\n").toUtf8()));
        }
    }
}

TEST_F(CopyTest, DuplicatesAreCopiedOnceUnlessThePlaylistFileNamesEachCopy)
{
    const QString a = make(QStringLiteral("a.mp3"), "AAA");
    const QString b = make(QStringLiteral("b.mp3"), "BBB");
    {
        Entries list;
        list.push_back(fileEntry(a));
        list.push_back(fileEntry(b));
        list.push_back(fileEntry(a));
        TCopyEx job;
        Recorder rec;
        rec.attach(job);
        // The folder is created after SetJob and before Run, and the test expects that order to
        // work.
        job.SetJob(list, copySettings(dst() + QStringLiteral("plain"), rp_OriginalNumbered, false));
        QDir().mkpath(dst() + QStringLiteral("plain"));
        ASSERT_TRUE(job.Run());
        // Without a playlist file, the second entry for a is not copied again. Its number 3 is
        // left unused.
        EXPECT_EQ(namesIn(dst() + QStringLiteral("plain")), (QStringList{"1 - a.mp3", "2 - b.mp3"}));
    }
    {
        Entries list;
        list.push_back(fileEntry(a));
        list.push_back(fileEntry(b));
        list.push_back(fileEntry(a));
        TCopyEx job;
        const QString target = dst() + QStringLiteral("m3u");
        QDir().mkpath(target);
        job.SetJob(list, copySettings(target, rp_OriginalNumbered, true));
        ASSERT_TRUE(job.Run());
        // With a playlist file, each row refers to its own copy, so a is written twice under two
        // numbers.
        EXPECT_EQ(namesIn(target), (QStringList{"0 - Playlist.m3u", "1 - a.mp3", "2 - b.mp3", "3 - a.mp3"}));
        // The extra copy holds the source's bytes, not the bytes of another entry.
        EXPECT_EQ(readAll(target + QStringLiteral("/3 - a.mp3")), "AAA");
    }
}

TEST_F(CopyTest, MissingSourceOkSkipsItCancelEndsTheRunWithoutPlaylistFile)
{
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        const QString target = dst() + (goOn ? QStringLiteral("ok") : QStringLiteral("cancel"));
        QDir().mkpath(target);
        Entries list;
        list.push_back(fileEntry(make(QStringLiteral("a.mp3"))));
        list.push_back(fileEntry(src() + QStringLiteral("gone.mp3")));
        list.push_back(fileEntry(make(QStringLiteral("c.mp3"))));
        // An entry built from an http address with a name; the test expects the job to leave it
        // out.
        auto station = std::make_unique<TAudioFile>();
        station->GetAudioData(QStringLiteral("http://127.0.0.1:1/stream"), QStringLiteral("Sender"));
        // The station becomes row 1, so the list is a, station, gone, c.
        list.insert(list.begin() + 1, std::move(station));
        TCopyEx job;
        Recorder rec;
        rec.goOnNotFound = goOn;
        rec.attach(job);
        job.SetJob(list, copySettings(target, rp_OriginalNumbered, true));
        EXPECT_EQ(job.Total(), 3); // the station is left out
        EXPECT_EQ(job.Run(), goOn);
        EXPECT_EQ(rec.cancelled, !goOn);
        if (goOn) {
            // Progress indices skip the station: a is 0, gone is 1 and c is 2. That index gives c
            // its number "3 - c.mp3", while the missing file's number 2 stays unused.
            EXPECT_EQ(rec.log.join(u';'),
                      QStringLiteral("progress 0;progress 1;notfound gone.mp3;progress 2"));
            EXPECT_EQ(namesIn(target), (QStringList{"0 - Playlist.m3u", "1 - a.mp3", "3 - c.mp3"}));
            // A skipped file is not listed in the playlist file.
            EXPECT_FALSE(readAll(target + QStringLiteral("/0 - Playlist.m3u")).contains("gone"));
        } else {
            EXPECT_EQ(rec.log.join(u';'), QStringLiteral("progress 0;progress 1;notfound gone.mp3"));
            // Answering cancel stops before c and writes no playlist file. The copy of a stays.
            EXPECT_EQ(namesIn(target), QStringList{"1 - a.mp3"});
        }
    }
}

TEST_F(CopyTest, CopyOverItselfIsAskedAndNeverTouchesTheSource)
{
    const QString a = make(QStringLiteral("a.mp3"), "AAA");
    const QString b = make(QStringLiteral("b.mp3"), "BBB");
    // A second way to the same folder: a symbolic link.
    const QString link = dir.filePath(QStringLiteral("link"));
    // A symbolic link to src, so the second pass reaches the source folder by another path.
    ASSERT_TRUE(QFile::link(src(), link));
    for (const QString& target : {src(), link}) {
        SCOPED_TRACE(target.toStdString());
        Entries list;
        list.push_back(fileEntry(a));
        list.push_back(fileEntry(b));
        TCopyEx job;
        Recorder rec;
        rec.attach(job);
        job.SetJob(list, copySettings(target, rp_NoRename, false));
        EXPECT_TRUE(job.Run());
        // Each file is asked about once and nothing is written, even when the answer is to go on.
        EXPECT_EQ(rec.log.join(u';'), QStringLiteral("progress 0;self a.mp3;progress 1;self b.mp3"));
        EXPECT_EQ(readAll(a), "AAA");
        EXPECT_EQ(readAll(b), "BBB");
    }
    Entries list;
    list.push_back(fileEntry(a));
    list.push_back(fileEntry(b));
    TCopyEx job;
    Recorder rec;
    // Answering no to the first question ends the run and also keeps the playlist file from being
    // written.
    rec.goOnSelf = false;
    rec.attach(job);
    job.SetJob(list, copySettings(src(), rp_NoRename, true));
    EXPECT_FALSE(job.Run());
    EXPECT_EQ(rec.log.join(u';'), QStringLiteral("progress 0;self a.mp3"));
    EXPECT_FALSE(QFile::exists(src() + QStringLiteral("0 - Playlist.m3u")));
}

TEST_F(CopyTest, ReadOnlyTargetsAreOverwrittenAndModificationTimesKept)
{
    const QString a = make(QStringLiteral("a.mp3"), "new content");
    const QDateTime old = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        // The file is opened because setFileTime works only on an open file.
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString target = writeFile(dst() + QStringLiteral("a.mp3"), "old");
    const QString m3u = writeFile(dst() + QStringLiteral("0 - Playlist.m3u"), "old");
    // Both targets are read-only (0444) before the run, and the test expects the run to replace
    // them without an error question.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m3u).constData(), 0444), 0);
    Entries list;
    list.push_back(fileEntry(a));
    TCopyEx job;
    Recorder rec;
    rec.attach(job);
    job.SetJob(list, copySettings(dst(), rp_NoRename, true));
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(rec.log.join(u';'), QStringLiteral("progress 0"));
    EXPECT_EQ(readAll(target), "new content");
    EXPECT_TRUE(readAll(m3u).startsWith("#EXTM3U"));
    // The copy takes the source's modification time. Both sides are compared in UTC.
    EXPECT_EQ(QFileInfo(target).lastModified().toUTC(), old);
    EXPECT_EQ(namesIn(dst()), (QStringList{"0 - Playlist.m3u", "a.mp3"})); // no temporary file left
}

TEST_F(CopyTest, CancelInsideAFileCopyKeepsTheOldFileAndLeavesNoTemporary)
{
    // A pipe as source: the copy is inside its block loop for as long as the test keeps writing.
    // The copy may close the pipe before the test's last write.
    struct IgnorePipe
    {
        // Ignoring SIGPIPE turns a write into a closed pipe into an error return instead of ending
        // the process. signal gives back the previous handler, which the destructor restores.
        void (*old)(int) = ::signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { ::signal(SIGPIPE, old); }
    } ignorePipe;
    const QString fifo = src() + QStringLiteral("pipe");
    // A named pipe as source: the copy can read only what the test writes, so the test controls
    // how long the copy stays inside its loop.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString target = writeFile(dst() + QStringLiteral("big.mp3"), "old file");
    std::atomic<bool> cancel{false};
    int cancelledCalls = 0;
    TFileCopyResult result;
    // The fourth argument is called when the copy cancels. result is written on the copier thread
    // and read only after join.
    std::thread copier([&] { result = CopyFileAtomic(fifo, target, cancel, [&] { ++cancelledCalls; }); });
    {
        // Opening a pipe's write end blocks until the copier has opened the read end.
        const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        ASSERT_GE(w, 0);
        const QByteArray block(1 << 16, 'x');
        ASSERT_EQ(::write(w, block.constData(), size_t(block.size())), block.size());
        // Wait until the copy is under way under its temporary name.
        ASSERT_TRUE(QTest::qWaitFor([&] { return namesIn(dst()).size() == 2; }, 10000));
        // The flag is set while the copy still waits for data. The following write gives it one
        // more block, so the copy goes through its loop again and can see the flag.
        cancel.store(true);
        ::write(w, block.constData(), size_t(block.size()));
        ::close(w);
    }
    copier.join();
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Cancelled);
    // The cancel callback runs exactly once.
    EXPECT_EQ(cancelledCalls, 1);
    EXPECT_EQ(readAll(target), "old file");
    EXPECT_EQ(namesIn(dst()), QStringList{"big.mp3"});
}

TEST_F(CopyTest, CancelBeforeALargeFileKeepsTheOldCopyAndWritesNoPlaylistFile)
{
    const QString small = make(QStringLiteral("a.mp3"), "small");
    const QString large = make(QStringLiteral("b.mp3"), QByteArray(32 << 20, 'L'));
    const QString old = writeFile(dst() + QStringLiteral("b.mp3"), "old b");
    Entries list;
    list.push_back(fileEntry(small));
    list.push_back(fileEntry(large));
    TCopyEx job;
    Recorder rec;
    rec.attach(job);
    // Replaces the Recorder's progress handler. Index 1 is the large file, so Cancel is called
    // from inside its progress report, before that file is copied.
    job.Events.Progress = [&](int i, const QString&) {
        if (i == 1) job.Cancel();
    };
    job.SetJob(list, copySettings(dst(), rp_NoRename, true));
    EXPECT_FALSE(job.Run());
    EXPECT_TRUE(rec.cancelled);
    EXPECT_EQ(readAll(old), "old b");
    // a.mp3 is the new copy, b.mp3 is still the old file, and no playlist file is written.
    EXPECT_EQ(namesIn(dst()), (QStringList{"a.mp3", "b.mp3"}));
}

TEST_F(CopyTest, FullTargetGivesTheDiskFullQuestionAndNoPartialFile)
{
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    // A 1 MiB tmpfs needs the right to mount. Without it the test is skipped rather than failed.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount
    {
        QByteArray p;
        // MNT_DETACH detaches the mount even if something still uses it.
        ~Unmount() { ::umount2(p.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint)};

    // Three 600 KiB files: the first fits into 1 MiB, and each later one would need 1200 KiB in
    // all.
    const QByteArray block(600 * 1024, 'z');
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        // Clears the previous pass, so each pass starts with an empty 1 MiB.
        QDir(mountPoint).removeRecursively();
        QDir().mkpath(mountPoint);
        Entries list;
        for (const char* n : {"1.mp3", "2.mp3", "3.mp3"})
            list.push_back(fileEntry(make(QLatin1String(n), block)));
        TCopyEx job;
        Recorder rec;
        rec.goOnError = goOn;
        rec.attach(job);
        job.SetJob(list, copySettings(mountPoint, rp_NoRename, true));
        EXPECT_EQ(job.Run(), goOn);
        if (goOn) {
            // Going on asks again for the third file, and the playlist file is still written. No
            // part of 2.mp3 or 3.mp3 is left behind.
            EXPECT_EQ(rec.errorCodes, (QList<int>{ceNotEnoughSpace, ceNotEnoughSpace}));
            EXPECT_EQ(namesIn(mountPoint), (QStringList{"0 - Playlist.m3u", "1.mp3"}));
        } else {
            EXPECT_EQ(rec.errorCodes, QList<int>{ceNotEnoughSpace});
            EXPECT_EQ(namesIn(mountPoint), QStringList{"1.mp3"});
        }
        // In both passes the first copy is complete.
        EXPECT_EQ(readAll(mountPoint + QStringLiteral("/1.mp3")), block);
    }
}

TEST_F(CopyTest, ErrorsOfTheTargetFolderMapOntoTheListedCodes)
{
    const QString a = make(QStringLiteral("a.mp3"));
    std::atomic<bool> cancel{false};
    struct Case
    {
        QString destination;
        int code;
    };
    const QString readOnlyDir = dst() + QStringLiteral("ro");
    QDir().mkpath(readOnlyDir);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnlyDir).constData(), 0555), 0);
    // Root can write into a 0555 folder, so there the copy succeeds and the expected code is 0.
    const bool root = ::geteuid() == 0; // root writes into read-only folders
    const Case cases[] = {
        {dst() + QStringLiteral("missing/a.mp3"), cePathNotFound},
        {dst() + QString(300, u'x') + QStringLiteral("/a.mp3"), cePathNotFound},
        {readOnlyDir + QStringLiteral("/a.mp3"), root ? 0 : ceAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        // The three-argument form is called without a cancel callback.
        const TFileCopyResult r = CopyFileAtomic(a, c.destination, cancel);
        // Ok holds exactly when the code is 0.
        EXPECT_EQ(r.Ok, c.code == 0);
        EXPECT_EQ(r.Code, c.code);
    }
    EXPECT_EQ(
        CopyFileAtomic(src() + QStringLiteral("nothing.mp3"), dst() + QStringLiteral("x.mp3"), cancel).Code,
        ceFileNotFound);
}

TEST_F(CopyTest, AWorkerThreadReportsOnTheOwnersThreadAndOneJobRunsAtATime)
{
    Entries list;
    for (int i = 0; i < 5; ++i)
        list.push_back(fileEntry(make(QStringLiteral("%1.mp3").arg(i))));
    list.push_back(fileEntry(src() + QStringLiteral("gone.mp3")));
    TCopyEx job;
    Recorder rec;
    rec.goOnNotFound = false;
    rec.attach(job);
    bool allOnOwner = true;
    // The test thread owns the job. Progress reports must arrive there, and while they do the
    // class-wide Running flag must be set.
    job.Events.Progress = [&](int, const QString&) {
        allOnOwner = allOnOwner && QThread::currentThread() == job.thread();
        EXPECT_TRUE(TCopyEx::Running());
    };
    job.SetJob(list, copySettings(dst(), rp_NoRename, true));
    ASSERT_TRUE(job.Start());
    EXPECT_TRUE(job.SourceFiles.empty()); // the worker took the job over

    TCopyEx second;
    second.SetJob(list, copySettings(dst() + QStringLiteral("2"), rp_NoRename, false));
    // Running is class-wide, so a second job cannot start while the first one runs, even with
    // another target.
    EXPECT_FALSE(second.Start());

    // qWaitFor runs the event loop, which is what delivers the worker's reports here. The Recorder
    // logs no progress because its handler was replaced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.finished == 1; }, 20000));
    EXPECT_TRUE(allOnOwner);
    EXPECT_TRUE(rec.cancelled); // the missing file was answered with Abbrechen
    EXPECT_EQ(rec.log, QStringList{"notfound gone.mp3"});
    // The five copies only: cancelling at the missing sixth entry writes no playlist file.
    EXPECT_EQ(namesIn(dst()).size(), 5);
    // Finished can arrive before Running turns false, so the test waits for both.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TCopyEx::Running(); }, 5000));
}

TEST_F(CopyTest, DestroyingTheJobWhileItsWorkerWaitsForAnAnswerEndsTheWorker)
{
    Entries list;
    list.push_back(fileEntry(src() + QStringLiteral("gone.mp3")));
    list.push_back(fileEntry(make(QStringLiteral("b.mp3"))));
    // The job is held through a pointer so it can be destroyed while its worker still runs.
    auto job = std::make_unique<TCopyEx>();
    bool asked = false;
    // This handler could only run through an event loop, which this test never starts.
    job->Events.NotFound = [&](const QString&) {
        asked = true;
        return true;
    };
    job->SetJob(list, copySettings(dst(), rp_NoRename, false));
    ASSERT_TRUE(job->Start());
    QThread::msleep(50); // the worker is now waiting for the question to be answered here
    job.reset();         // without an event loop: the destructor answers it
    EXPECT_FALSE(asked);
    EXPECT_FALSE(TCopyEx::Running());
    // The missing file is the first entry, so nothing is copied before the worker ends.
    EXPECT_TRUE(namesIn(dst()).isEmpty());
}

TEST_F(CopyTest, OnAFatStickNamesAreValidAndReadOnlyCopiesAreReplaced)
{
    // A small FAT file system in a file, mounted through a loop device: needs root and mkfs.vfat.
    const QString image = dir.filePath(QStringLiteral("stick.img"));
    const QString mountPoint = dir.filePath(QStringLiteral("stick"));
    QDir().mkpath(mountPoint);
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Gives the image the 16 MiB size the file system is made in.
        ASSERT_TRUE(f.resize(16 << 20));
    }
    if (QProcess::execute(QStringLiteral("mkfs.vfat"),
                          {QStringLiteral("-n"), QStringLiteral("STICK"), image}) != 0)
        GTEST_SKIP() << "mkfs.vfat is not there";
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("loop,utf8"), image, mountPoint}) != 0)
        GTEST_SKIP() << "cannot mount a loop device here";
    struct Unmount
    {
        QString p;
        // Runs umount when leaving the test, including after a failed expectation.
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {p}); }
    } unmount{mountPoint};

    Entries list;
    list.push_back(fileEntry(make(QStringLiteral("a:b?.mp3"), "1")));
    list.push_back(fileEntry(make(QStringLiteral("quote\"d<>|.mp3"), "2")));
    list.push_back(fileEntry(make(QStringLiteral("trailing. "), "3")));
    list.push_back(fileEntry(make(QStringLiteral("back\\slash*.mp3"), "4")));
    list.push_back(fileEntry(make(QStringLiteral("Grüße.mp3"), "5")));
    const QString old = writeFile(mountPoint + QStringLiteral("/Grüße.mp3"), "old");
    // The existing copy on the stick is read-only, and the run must still replace it with the
    // content "5".
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0444), 0);
    TCopyEx job;
    Recorder rec;
    rec.attach(job);
    job.SetJob(list, copySettings(mountPoint, rp_NoRename, true));
    EXPECT_TRUE(job.Run());
    EXPECT_TRUE(rec.errorCodes.isEmpty()) << rec.log.join(u';').toStdString();
    QStringList names = namesIn(mountPoint);
    // Sorting by code units gives a fixed order, with the uppercase 'G' before the lowercase
    // names.
    names.sort();
    EXPECT_EQ(names, (QStringList{"0 - Playlist.m3u", "Grüße.mp3", "a;b-.mp3", "back-slash-.mp3",
                                  "quote-d[]!.mp3", "trailing"}));
    EXPECT_EQ(readAll(mountPoint + QStringLiteral("/Grüße.mp3")), "5");
}

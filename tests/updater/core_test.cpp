/*
 * Unit tests for the updater's core checks, each driving one library function through a table of
 * cases or a small scenario in a QTemporaryDir: path sanitising and link detection, the
 * server-versus-installed comparison, signed manifest loading and folder checks, zip extraction,
 * copy-list ordering, job parsing and execution, staged copying, byte comparison and settings
 * loading. Files, archives, signatures and manifests are built with the helpers WriteFile,
 * MakeZip, TestKey and ManifestFor, so each test sets up its own state. Several tests check that a
 * refused input leaves the target folder untouched, not only that an error code comes back.
 */
#include "updater/compare.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/safe_path.h"
#include "updater/update_settings.h"
#include "updater/zip_extract.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sonavo::updater;
using namespace sonavo::updater::test;

// SafeRelativePath either returns a normalised relative path, with backslashes turned into slashes
// and a trailing slash kept, or an empty string; the table expects the empty string for parent
// steps, absolute and drive paths, doubled or dot segments, an empty input and control characters.
TEST(SafePath, OnlyPlainRelativePathsPass)
{
    struct Case
    {
        const char* in;
        // Expected result; an empty string means the input is refused.
        const char* out;
    } cases[] = {{"Sonavo", "Sonavo"},
                 {"Effekte\\Tusch.ogg", "Effekte/Tusch.ogg"},
                 {"Plugins/", "Plugins/"},
                 {"../etc/passwd", ""},
                 {"a/../../b", ""},
                 {"/etc/passwd", ""},
                 {"C:\\Windows", ""},
                 {"a//b", ""},
                 {"./a", ""},
                 {"", ""},
                 {"..", ""},
                 {"a/\x01", ""}};
    // Each input is appended to the failure message so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(SafeRelativePath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The test expects a path through a real folder, or through parts that do not exist yet, to pass,
// and any path that reaches the symbolic link to fail, whether the link is the last part or a
// folder on the way.
TEST(SafePath, LinksBelowTheBaseAreSeen)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("real"));
    QFile::link(QStringLiteral("/tmp"), dir.filePath(QStringLiteral("link")));
    EXPECT_TRUE(NoLinksBelow(dir.path(), QStringLiteral("real/x")));
    EXPECT_TRUE(NoLinksBelow(dir.path(), QStringLiteral("new/x")));
    EXPECT_FALSE(NoLinksBelow(dir.path(), QStringLiteral("link/x")));
    EXPECT_FALSE(NoLinksBelow(dir.path(), QStringLiteral("link")));
}

// CompareServerFile takes the server's time and a size of 5 bytes and looks at the installed file
// and any earlier downloaded copy; the table expects an installed file to be current when its time
// falls in the same minute and its size matches, and the downloaded copy to survive only when the
// result is AlreadyDownloaded.
TEST(Compare, MinuteAndByteRules)
{
    QTemporaryDir dir;
    // Server time 12:34:10; with the 10 seconds taken off below, an offset of 40 gives 12:34:40,
    // the same minute, and 60 gives 12:35:00, the next one.
    const QDateTime server = QDateTime(QDate(2026, 3, 1), QTime(12, 34, 10), Qt::UTC);
    const QString inst = dir.filePath(QStringLiteral("inst/Sonavo"));
    const QString down = dir.filePath(QStringLiteral("down/Sonavo"));
    struct Case
    {
        const char* what;
        int installSecondsOff; // -1: no installed file
        qint64 installSize;
        int downloadSecondsOff; // -1: no download copy
        TCompareResult expected;
        // Whether the downloaded copy must still exist after the comparison.
        bool downloadKept;
    } cases[] = {
        {"new file", -1, 0, -1, TCompareResult::Download, false},
        {"same minute, same size", 40, 5, -1, TCompareResult::UpToDate, false},
        {"next minute", 60, 5, -1, TCompareResult::Download, false},
        {"other size", 0, 6, -1, TCompareResult::Download, false},
        {"already downloaded", -1, 0, 20, TCompareResult::AlreadyDownloaded, true},
        {"stale download deleted", 0, 5, 3600, TCompareResult::UpToDate, false},
    };
    // Both files are removed first so one row does not see the files of the row before.
    for (const Case& c : cases) {
        QFile::remove(inst);
        QFile::remove(down);
        if (c.installSecondsOff >= 0) {
            WriteFile(inst, QByteArray(c.installSize, 'x'));
            // Subtracting 10 seconds turns each offset into seconds past the start of the server's
            // minute.
            SetModificationTime(inst, server.addSecs(c.installSecondsOff - 10));
        }
        if (c.downloadSecondsOff >= 0) {
            WriteFile(down, QByteArray(5, 'y'));
            // A download stamped 20 seconds past the minute with the server's size counts as
            // already fetched, while one an hour off is stale and, with the installed file
            // current, is deleted.
            SetModificationTime(down, server.addSecs(c.downloadSecondsOff - 10));
        }
        EXPECT_EQ(CompareServerFile(server, 5, down, inst), c.expected) << c.what;
        EXPECT_EQ(QFile::exists(down), c.downloadKept) << c.what;
    }
}

// Fixture with a fresh signing key per test and unsigned manifest text listing two files; each
// test signs the text as it needs.
class ManifestTest : public ::testing::Test
{
protected:
    TestKey key;
    QByteArray text = ManifestFor(
        {{QStringLiteral("Sonavo"), "new program"}, {QStringLiteral("Effekte/Tusch.ogg"), "tusch"}});
};

TEST_F(ManifestTest, SignedManifestLoads)
{
    TManifest m;
    // Load takes the text, a detached base64 signature over exactly those bytes and the public key
    // as PEM.
    ASSERT_EQ(TManifest::Load(text, key.Sign(text), key.publicPem, &m), TManifestResult::Ok);
    // Find accepts a backslash path and matches the slash form stored in the manifest.
    ASSERT_NE(m.Find(QStringLiteral("Effekte\\Tusch.ogg")), nullptr);
    // The size 5 is the byte count of the data listed for that file.
    EXPECT_EQ(m.Find(QStringLiteral("Effekte/Tusch.ogg"))->size, 5);
    EXPECT_EQ(m.Find(QStringLiteral("Renovo")), nullptr);
}

TEST_F(ManifestTest, ForgeriesAreRefused)
{
    TestKey other;
    QByteArray changed = text;
    changed.replace("Tusch.ogg", "Tusch.oga");
    ASSERT_NE(changed, text);
    QByteArray sig = key.Sign(text);
    TManifest m;
    // An empty signature, a signature from another key, a text changed after signing and a
    // signature that is not base64 all give BadSignature.
    EXPECT_EQ(TManifest::Load(text, QByteArray(), key.publicPem, &m), TManifestResult::BadSignature);
    EXPECT_EQ(TManifest::Load(text, other.Sign(text), key.publicPem, &m), TManifestResult::BadSignature);
    EXPECT_EQ(TManifest::Load(changed, sig, key.publicPem, &m), TManifestResult::BadSignature);
    EXPECT_EQ(TManifest::Load(text, "not base64 !!", key.publicPem, &m), TManifestResult::BadSignature);
    // A key that cannot be parsed is reported as BadKey rather than as a bad signature.
    EXPECT_EQ(TManifest::Load(text, sig, "garbage", &m), TManifestResult::BadKey);
    const QByteArray unsafe = ManifestFor({{QStringLiteral("../evil"), "x"}});
    // A correctly signed manifest is still refused when a listed path would leave the folder, so a
    // valid signature does not excuse an unsafe path.
    EXPECT_EQ(TManifest::Load(unsafe, key.Sign(unsafe), key.publicPem, &m), TManifestResult::BadFormat);
}

TEST_F(ManifestTest, FolderCheckFindsTheFirstOffender)
{
    // Parse reads the text without any signature check, which is all the folder comparison needs.
    const TManifest m = *TManifest::Parse(text);
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Sonavo")), "new program");
    WriteFile(dir.filePath(QStringLiteral("Effekte/Tusch.ogg")), "tusch");
    // A folder holding exactly the listed files with the listed content yields no offender.
    EXPECT_FALSE(FirstFileNotInManifest(m, dir.path()).has_value());

    // Each row overwrites or adds one file: six bytes against the listed five is a size mismatch,
    // five bytes of other content is a hash mismatch, and an unlisted file is reported as not
    // listed.
    struct Case
    {
        const char* file;
        QByteArray data;
        TFileCheck why;
    } cases[] = {{"Effekte/Tusch.ogg", "tuschX", TFileCheck::SizeDiffers},
                 {"Effekte/Tusch.ogg", "TUSCH", TFileCheck::HashDiffers},
                 {"extra.so", "x", TFileCheck::NotListed}};
    for (const Case& c : cases) {
        // Each row gets its own folder so a file damaged by an earlier row cannot become the first
        // offender of a later one.
        QTemporaryDir d;
        WriteFile(d.filePath(QStringLiteral("Sonavo")), "new program");
        WriteFile(d.filePath(QStringLiteral("Effekte/Tusch.ogg")), "tusch");
        WriteFile(d.filePath(QString::fromUtf8(c.file)), c.data);
        TFileCheck why = TFileCheck::Ok;
        // The optional out-parameter tells why the returned path failed.
        EXPECT_EQ(FirstFileNotInManifest(m, d.path(), &why), QString::fromUtf8(c.file));
        EXPECT_EQ(why, c.why) << c.file;
    }
}

// Extraction writes each file below the target, replaces an existing file of the same name, sets
// the executable bit from the archive's Unix mode and records each extracted file, but not the
// folder entry, into the manifest passed in.
TEST(Zip, ExtractsAndRecordsHashes)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("update.zip"));
    ASSERT_TRUE(MakeZip(zip, {{QStringLiteral("Plugins/"), {}, false, true},
                              {QStringLiteral("Plugins/a.txt"), "alpha"},
                              {QStringLiteral("bin/tool"), "#!/bin/sh\n", false, false, true},
                              {QStringLiteral("Sonavo-Hilfe.txt"), "Hilfe"}}));
    // A file left from before, to show that extraction overwrites it.
    WriteFile(dir.filePath(QStringLiteral("Sonavo-Hilfe.txt")), "old");
    TManifest got;
    ASSERT_EQ(ExtractZip(zip, dir.path(), &got), TZipResult::Ok);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("Plugins/a.txt"))), "alpha");
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("Sonavo-Hilfe.txt"))), "Hilfe");
    // Three files are recorded; the folder entry adds no record.
    EXPECT_EQ(got.Entries().size(), 3u);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("bin/tool"))).isExecutable());
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("Plugins/a.txt"))).isExecutable());
    // The recorded hash and size match the file on disk, so a later CheckFile against this
    // manifest passes.
    EXPECT_EQ(CheckFile(got, QStringLiteral("Plugins/a.txt"), dir.filePath(QStringLiteral("Plugins/a.txt"))),
              TFileCheck::Ok);
}

// Every archive starts with a harmless entry before the bad one; since the folder must stay empty,
// the whole archive is judged before anything is written.
TEST(Zip, EscapingEntriesRefuseTheWholeArchive)
{
    const std::vector<std::vector<ZipEntry>> archives = {
        {{QStringLiteral("good.txt"), "g"}, {QStringLiteral("../evil.txt"), "e"}},
        {{QStringLiteral("good.txt"), "g"}, {QStringLiteral("sub/../../evil.txt"), "e"}},
        {{QStringLiteral("good.txt"), "g"}, {QStringLiteral("/tmp/evil.txt"), "e"}},
        {{QStringLiteral("good.txt"), "g"}, {QStringLiteral("link"), "/etc", true}},
        {{QStringLiteral("good.txt"), "g"}, {QStringLiteral("..\\evil.txt"), "e"}},
        // A file where another entry needs a folder, in either order.
        {{QStringLiteral("good/a.txt"), "g"}, {QStringLiteral("good"), "e"}},
        {{QStringLiteral("good"), "g"}, {QStringLiteral("good/a.txt"), "e"}},
        {{QStringLiteral("good"), "g"}, {QStringLiteral("good/"), {}, false, true}},
    };
    // Extraction goes into the subfolder in of a fresh outer folder, so an escape by one level
    // would show up as evil.txt in the outer folder.
    for (const auto& entries : archives) {
        QTemporaryDir outer;
        const QString folder = outer.filePath(QStringLiteral("in"));
        QDir().mkpath(folder);
        const QString zip = outer.filePath(QStringLiteral("x.zip"));
        ASSERT_TRUE(MakeZip(zip, entries));
        // entries[1] is the offending or conflicting entry of every archive and names the failing
        // row.
        EXPECT_EQ(ExtractZip(zip, folder), TZipResult::UnsafeEntry) << entries[1].name.toStdString();
        EXPECT_TRUE(QDir(folder).isEmpty()) << entries[1].name.toStdString();
        EXPECT_FALSE(QFile::exists(outer.filePath(QStringLiteral("evil.txt"))));
    }
}

// A symbolic link already inside the target, named like a folder the archive needs, makes
// extraction fail instead of writing through it into the other folder.
TEST(Zip, ExistingLinkInTheFolderIsNotFollowed)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    QFile::link(outside.path(), dir.filePath(QStringLiteral("in/Plugins")));
    const QString zip = dir.filePath(QStringLiteral("x.zip"));
    ASSERT_TRUE(MakeZip(zip, {{QStringLiteral("Plugins/a.so"), "a"}}));
    EXPECT_EQ(ExtractZip(zip, dir.filePath(QStringLiteral("in"))), TZipResult::UnsafeEntry);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

// A file that begins with a zip header signature but holds no valid archive fails with OpenFailed.
TEST(Zip, DamagedArchive)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("x.zip")), "PK\x03\x04 not really");
    EXPECT_EQ(ExtractZip(dir.filePath(QStringLiteral("x.zip")), dir.path()), TZipResult::OpenFailed);
}

// BuildCopyList lists every file below the folder by its relative path and adds up the sizes, six
// files of four bytes giving 24; the test expects the two names built on the second argument and
// then the fourth argument in front, and the other files after them in sorted order.
TEST(CopyList, SpecialNamesFirst)
{
    QTemporaryDir dir;
    for (const char* name : {"A.txt", "Renovo", "Renovo2", "Sonavo", "sub/b.txt", "libspeech.so"})
        WriteFile(dir.filePath(QString::fromUtf8(name)), "1234");
    qint64 size = 0;
    const QStringList list =
        BuildCopyList(dir.path(), QStringLiteral("Renovo"), &size, QStringLiteral("libspeech.so"));
    EXPECT_EQ(list, (QStringList{"Renovo2", "Renovo", "libspeech.so", "A.txt", "Sonavo", "sub/b.txt"}));
    EXPECT_EQ(size, 24);
}

// ParseJobs reads a kind letter, a space and a Windows-style path: l gives DeleteFile, S or s
// gives CleanFolder with the trailing backslash dropped, lines with an escaping path are counted
// in refused, and an unknown letter or an empty line is skipped without being counted.
TEST(Jobs, ParseRefusesEscapes)
{
    int refused = 0;
    const auto jobs = ParseJobs({QStringLiteral("l Alt.txt"), QStringLiteral("S Plugins\\"),
                                 QStringLiteral("l ..\\..\\etc\\passwd"), QStringLiteral("l /etc/passwd"),
                                 QStringLiteral("x other"), QStringLiteral("")},
                                &refused);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].kind, TJob::Kind::DeleteFile);
    EXPECT_EQ(jobs[1].kind, TJob::Kind::CleanFolder);
    EXPECT_EQ(jobs[1].path, QStringLiteral("Plugins"));
    EXPECT_EQ(refused, 2);
}

// CarryOutJobs deletes what the jobs name below the installation, except the paths passed as the
// update's own files and the journal, and does not act through a link; its result of 3 matches the
// files that go: old.so, .hidden and Alt.txt.
TEST(Jobs, CleanFolderKeepsTheUpdateAndNeverFollowsLinks)
{
    QTemporaryDir inst;
    QTemporaryDir outside;
    WriteFile(inst.filePath(QStringLiteral("Plugins/old.so")), "o");
    WriteFile(inst.filePath(QStringLiteral("Plugins/.hidden")), "h");
    WriteFile(inst.filePath(QStringLiteral("Plugins/new.so")), "n");
    WriteFile(inst.filePath(QStringLiteral("Alt.txt")), "a");
    WriteFile(outside.filePath(QStringLiteral("victim")), "v");
    WriteFile(inst.filePath(QString::fromLatin1(JournalName)), "j");
    // Linked points at a folder outside the installation holding a file that two of the jobs try
    // to reach.
    QFile::link(outside.path(), inst.filePath(QStringLiteral("Linked")));
    // A file of the update and the commit's journal stay also when a job names them.
    const auto jobs = ParseJobs({QStringLiteral("s Plugins\\"), QStringLiteral("l Alt.txt"),
                                 QStringLiteral("s Linked\\"), QStringLiteral("l Linked\\victim"),
                                 QStringLiteral("l Plugins\\new.so"), QStringLiteral("l .renovo-journal")});
    EXPECT_EQ(CarryOutJobs(jobs, inst.path(), {QStringLiteral("Plugins/new.so")}), 3);
    EXPECT_TRUE(QFile::exists(inst.filePath(QString::fromLatin1(JournalName))));
    EXPECT_FALSE(QFile::exists(inst.filePath(QStringLiteral("Plugins/old.so"))));
    EXPECT_FALSE(QFile::exists(inst.filePath(QStringLiteral("Plugins/.hidden"))));
    EXPECT_TRUE(QFile::exists(inst.filePath(QStringLiteral("Plugins/new.so"))));
    EXPECT_FALSE(QFile::exists(inst.filePath(QStringLiteral("Alt.txt"))));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("victim"))));
}

// TStagedCopy changes the installation only in Commit; destroying it without a commit must leave
// the installation as it was and remove whatever it had prepared.
TEST(StagedCopy, NothingChangesUntilCommit)
{
    QTemporaryDir down;
    QTemporaryDir inst;
    WriteFile(down.filePath(QStringLiteral("Sonavo")), "new");
    WriteFile(down.filePath(QStringLiteral("sub/x.txt")), "x");
    WriteFile(inst.filePath(QStringLiteral("Sonavo")), "old");
    ::chmod(QFile::encodeName(inst.filePath(QStringLiteral("Sonavo"))).constData(), 0755);
    {
        TStagedCopy copy(inst.path());
        ASSERT_EQ(copy.Stage(down.filePath(QStringLiteral("Sonavo")), QStringLiteral("Sonavo")),
                  TStagedCopy::Result::Ok);
        ASSERT_EQ(copy.Stage(down.filePath(QStringLiteral("sub/x.txt")), QStringLiteral("sub/x.txt")),
                  TStagedCopy::Result::Ok);
        EXPECT_EQ(ReadFile(inst.filePath(QStringLiteral("Sonavo"))), "old");
        // Dropped without a commit, like a cancelled run.
    }
    EXPECT_EQ(ReadFile(inst.filePath(QStringLiteral("Sonavo"))), "old");
    // Only the original file remains at the top level, hidden files included, so nothing prepared
    // is left behind.
    EXPECT_EQ(QDir(inst.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Sonavo"});

    TStagedCopy copy(inst.path());
    ASSERT_EQ(copy.Stage(down.filePath(QStringLiteral("Sonavo")), QStringLiteral("Sonavo")),
              TStagedCopy::Result::Ok);
    // A missing source and a target that leaves the installation are refused per call without
    // spoiling the copy, and the commit still goes through.
    EXPECT_EQ(copy.Stage(down.filePath(QStringLiteral("missing")), QStringLiteral("m")),
              TStagedCopy::Result::SourceMissing);
    EXPECT_EQ(copy.Stage(down.filePath(QStringLiteral("Sonavo")), QStringLiteral("../Sonavo")),
              TStagedCopy::Result::UnsafeTarget);
    ASSERT_TRUE(copy.Commit());
    EXPECT_EQ(ReadFile(inst.filePath(QStringLiteral("Sonavo"))), "new");
    // The installed file was 0755 and keeps that mode after replacement; its time stamp is taken
    // from the downloaded file.
    EXPECT_TRUE(QFileInfo(inst.filePath(QStringLiteral("Sonavo"))).isExecutable());
    EXPECT_EQ(QFileInfo(inst.filePath(QStringLiteral("Sonavo"))).lastModified(),
              QFileInfo(down.filePath(QStringLiteral("Sonavo"))).lastModified());
}

// FilesIdentical compares contents, not just sizes: one changed byte 150 KiB into a 200 KiB file
// is found, a shorter or missing file is not identical, and a cancel callback that returns true
// makes even equal files report false.
TEST(ByteCompare, Table)
{
    QTemporaryDir dir;
    const QByteArray big(200 * 1024, 'a');
    QByteArray late = big;
    late[150 * 1024] = 'b';
    WriteFile(dir.filePath(QStringLiteral("a")), big);
    WriteFile(dir.filePath(QStringLiteral("same")), big);
    WriteFile(dir.filePath(QStringLiteral("late")), late);
    WriteFile(dir.filePath(QStringLiteral("short")), big.left(1000));
    EXPECT_TRUE(FilesIdentical(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("same"))));
    EXPECT_FALSE(FilesIdentical(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("late"))));
    EXPECT_FALSE(FilesIdentical(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("short"))));
    EXPECT_FALSE(FilesIdentical(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("none"))));
    EXPECT_FALSE(FilesIdentical(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("same")),
                                [] { return true; }));
}

// LoadUpdateSettings refuses a file holding a password while others may read it (0644) and accepts
// it at 0600; a trailing slash is dropped from both addresses, plain transfer stays off unless
// set, and a missing file has its own result.
TEST(Settings, PasswordNeedsAPrivateFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Renovo.conf"));
    WriteFile(path,
              "FtpUrl=ftp://127.0.0.1:2121/\nFtpUser=u\nFtpPassword=secret\nHttpUrl=https://127.0.0.1:1/\n");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    TUpdateSettings s;
    EXPECT_EQ(LoadUpdateSettings(path, &s), TSettingsResult::Unsafe);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    ASSERT_EQ(LoadUpdateSettings(path, &s), TSettingsResult::Ok);
    EXPECT_EQ(s.ftpUrl, QStringLiteral("ftp://127.0.0.1:2121"));
    EXPECT_EQ(s.httpUrl, QStringLiteral("https://127.0.0.1:1"));
    EXPECT_FALSE(s.allowPlain);
    EXPECT_EQ(LoadUpdateSettings(dir.filePath(QStringLiteral("none")), &s), TSettingsResult::Missing);
}

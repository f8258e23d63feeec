// The file search: what it finds, in which order it reports, and how it stops.
#include "library/searchtool.h"
#include "qt_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sonavo::library;
using sonavo::test::WaitUntil;

namespace {

// Creates an empty file at path, first making any missing parent folders; a failed open ends only
// this helper, so SetUp goes on with the next file.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Records the kind of every SearchMessage in arrival order, and the text of each FOUND message as
// a found path. The lambda holds this, so a recorder must stay alive while its tool can still
// emit.
struct TRecorder
{
    QList<int> Messages;
    QStringList Found;
    void Attach(TSearchTool& tool)
    {
        QObject::connect(&tool, &TSearchTool::SearchMessage, [this](int message, int, const QString& text) {
            Messages << message;
            if (message == WM_SEARCHTOOL_FOUND) Found << text;
        });
    }
};

class SearchTool : public ::testing::Test
{
protected:
    // Builds the tree under Musik/: two mp3s in the root whose extensions differ in case, a text
    // file, a nested ogg, mp3 and wav, and a dot-named mp3.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Root keeps its trailing slash, so expected paths are written as Root plus a relative
        // name; a test that wants the bare folder passes Root.chopped(1).
        Root = Dir.path() + QStringLiteral("/Musik/");
        for (const char* f : {"a.mp3", "B.MP3", "notiz.txt", "Alben/x.ogg", "Alben/tief/y.mp3",
                              "Alben/tief/z.wav", "Alben/.versteckt.mp3"})
            Touch(Root + QString::fromUtf8(f));
        // A link back up must not make the search go round in circles.
        ASSERT_TRUE(QFile::link(Root, Root + QStringLiteral("Alben/zurueck")));
    }

    QTemporaryDir Dir;
    QString Root;
};

} // namespace

TEST_F(SearchTool, FindsMatchingFilesInEveryFolderOnItsThread)
{
    TSearchTool tool;
    tool.ID = 8;
    TRecorder r;
    r.Attach(tool);
    // Two masks are joined by a semicolon. B.MP3 and the dot-named file must be found, notiz.txt
    // and z.wav must not. With the last flag true the search runs on its own thread, so the test
    // waits for END. With the flag false, as in the next tests, messages are read as soon as the
    // call returns.
    tool.SearchFiles(Root.chopped(1), QStringLiteral("*.mp3;*.ogg"), true, true);
    ASSERT_TRUE(WaitUntil([&] { return !r.Messages.isEmpty() && r.Messages.last() == WM_SEARCHTOOL_END; }));
    EXPECT_EQ(r.Messages.first(), WM_SEARCHTOOL_START);
    EXPECT_EQ(r.Messages.count(WM_SEARCHTOOL_START), 1);
    QStringList found = r.Found;
    found.sort();
    const QStringList expected{
        Root + QStringLiteral("Alben/.versteckt.mp3"), Root + QStringLiteral("Alben/tief/y.mp3"),
        Root + QStringLiteral("Alben/x.ogg"), Root + QStringLiteral("B.MP3"), Root + QStringLiteral("a.mp3")};
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(found, sortedExpected);
    // Files() must hold the same paths the messages reported, and ResetData must empty it again.
    QStringList listed = tool.Files();
    listed.sort();
    EXPECT_EQ(listed, sortedExpected);
    EXPECT_FALSE(tool.IsSearching());
    EXPECT_TRUE(tool.CurrentDir().isEmpty());
    EXPECT_TRUE(tool.ResetData());
    EXPECT_EQ(tool.FilesCount(), 0);
}

TEST_F(SearchTool, WithoutRecursionOnlyTheRootAndFoldersMatchingTheMask)
{
    TSearchTool tool;
    TRecorder r;
    r.Attach(tool);
    // Without recursion only the root's files are listed; the mask part alb* matches the folder
    // Alben, which Dirs() reports with a trailing slash.
    tool.SearchFiles(Root, QStringLiteral("*.mp3;alb*"), false, false);
    EXPECT_EQ(r.Messages.first(), WM_SEARCHTOOL_START);
    EXPECT_EQ(r.Messages.last(), WM_SEARCHTOOL_END);
    QStringList found = r.Found;
    found.sort();
    EXPECT_EQ(found, QStringList({Root + QStringLiteral("B.MP3"), Root + QStringLiteral("a.mp3")}));
    EXPECT_EQ(tool.Dirs(), QStringList({Root + QStringLiteral("Alben/")}));
}

TEST_F(SearchTool, MissingRootFindsNothingAndBreakStopsASearch)
{
    TSearchTool tool;
    TRecorder r;
    r.Attach(tool);
    // A root that does not exist still sends START and END, with no message between them.
    tool.SearchFiles(Root + QStringLiteral("gibtsnicht"), QStringLiteral("*.mp3"), true, false);
    EXPECT_EQ(r.Messages, QList<int>({WM_SEARCHTOOL_START, WM_SEARCHTOOL_END}));

    // The first found file stops the search; Break returns once the thread has ended.
    TSearchTool stopping;
    int found = 0;
    QObject::connect(&stopping, &TSearchTool::SearchMessage, [&](int message, int, const QString&) {
        if (message == WM_SEARCHTOOL_FOUND) ++found;
    });
    // The mask * matches every file, so a FOUND comes early and Break can interrupt a search that
    // is still running on its thread.
    stopping.SearchFiles(Root, QStringLiteral("*"), true, true);
    ASSERT_TRUE(WaitUntil([&] { return found > 0; }));
    stopping.Break();
    EXPECT_FALSE(stopping.IsSearching());
    EXPECT_LT(stopping.FilesCount(), 9);
}

TEST(SearchToolMounts, PseudoFileSystemsBelowTheRootAreSkippedButVolumesInsideThemAreNot)
{
    QTemporaryDir dir;
    // The canonical path resolves links in the temporary folder's path, so the mount points in the
    // table match the paths the search walks.
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    for (const char* f : {"home/a.mp3", "proc/1/b.mp3", "sys/c.mp3", "run/d.mp3", "run/media/u/STICK/e.mp3",
                          "run/media/u/STICK/proc/f.mp3", "snap/core/g.mp3"})
        Touch(top + "/" + f);
    // The lines follow the mountinfo format. $T becomes the encoded top path, which places ext4 at
    // top, proc at proc, sysfs at sys and run, vfat at the stick, proc again inside the stick, and
    // squashfs at snap/core.
    const QByteArray table = QByteArray("1 0 8:1 / $T rw - ext4 /dev/sda1 rw\n"
                                        "2 1 0:20 / $T/proc rw - proc proc rw\n"
                                        "3 1 0:21 / $T/sys rw - sysfs sysfs rw\n"
                                        "4 1 0:25 / $T/run rw - sysfs tmp rw\n"
                                        "5 4 8:17 / $T/run/media/u/STICK rw - vfat /dev/sdb1 rw\n"
                                        "6 5 0:30 / $T/run/media/u/STICK/proc rw - proc proc rw\n"
                                        "7 1 7:0 / $T/snap/core rw - squashfs /dev/loop0 ro\n")
                                 .replace("$T", QFile::encodeName(top));
    struct Case
    {
        QString root;
        QStringList found;
    };
    // From top, the pseudo file systems at proc, sys, run and snap/core are skipped, but the vfat
    // stick below run is searched, except for the proc inside it. So only a.mp3 and e.mp3 are
    // found.
    const Case cases[] = {
        {top, {top + "/home/a.mp3", top + "/run/media/u/STICK/e.mp3"}},
        // A pseudo file system chosen as the root itself is searched.
        {top + "/proc", {top + "/proc/1/b.mp3"}},
        {top + "/run/media", {top + "/run/media/u/STICK/e.mp3"}},
    };
    for (const Case& c : cases) {
        TSearchTool tool;
        // Gives the tool the fixed table instead of the machine's mounts, so the result does not
        // depend on where the test runs.
        tool.Mounts.mountInfo = [table] { return std::optional<QByteArray>(table); };
        tool.SearchFiles(c.root, "*.mp3", true, false);
        QStringList found = tool.Files();
        found.sort();
        EXPECT_EQ(found, c.found) << c.root.toStdString();
    }
}

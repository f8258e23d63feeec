// sonavo-cli playlist copy, run as a script runs it.
#include <gtest/gtest.h>

#include "test_support.h"

#include <QProcess>

using namespace sonavo::playlist::test;

namespace {

// Exit code and standard output of one run.
struct CliRun
{
    int code;
    QString out;
};

// Runs the built binary named by SONAVO_CLI with the given arguments and waits up to 60 seconds;
// standard error is not read.
CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(SONAVO_CLI), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

TEST(PlaylistCopyCli, CopiesUnderNewNamesWithThePlaylistFileAndReportsSkippedFiles)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir.filePath("music/a b.wav"), wavBytes(0.1));
    const QString b = writeFile(dir.filePath("music/c.wav"), wavBytes(0.1));
    const QString list =
        writeFile(dir.filePath("list.m3u"),
                  ("#EXTM3U\r\n#EXTINF:1,Erster - Titel eins\r\n" + a.toUtf8() +
                   "\r\n#EXTINF:1,Zweiter - Weg\r\n" + dir.filePath("music/gone.wav").toUtf8() +
                   "\r\n#EXTINF:1,Dritter: Titel?\r\n" + b.toUtf8() + "\r\n"));
    const QString target = dir.filePath("stick");
    // Rename form 3 puts each copy's playlist position and " - " before its title. --space-replace
    // turns blanks into underscores, and --m3u adds the playlist as number 0. The missing second
    // entry leaves a gap at 2, and the : and ? of the third title become ; and -.
    CliRun r = cli({"playlist", "copy", list, target, "--rename", "3", "--space-replace", "--m3u"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString(); // a file was missing
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(r.out.contains(QStringLiteral(R"j("event":"notfound")j"))) << r.out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral(R"j({"result":false,"cancelled":false,"entries":3})j"));
    EXPECT_EQ(QDir(target).entryList(QDir::Files),
              (QStringList{"0_-_Playlist.m3u", "1_-_Erster_-_Titel_eins.wav", "3_-_Dritter;_Titel-.wav"}));

    // An unknown rename form is a usage error, exit code 2.
    r = cli({"playlist", "copy", list, target, "--rename", "7"});
    EXPECT_EQ(r.code, 2);
}

// sonavo-cli playlist dump and convert, run as the user runs them.
#include <gtest/gtest.h>

#include "test_support.h"

#include <QProcess>

using namespace sonavo::playlist::test;

namespace {

struct CliRun
{
    int code;
    QString out;
};

// Exit code and standard output of the built binary, run with a 60 second wait; standard error is
// not read.
CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(SONAVO_CLI), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

TEST(PlaylistCli, DumpWithSavedDirectoryAnswer)
{
    QTemporaryDir dir;
    // The stations file names one URL. The plain list gives it with other capitals and adds a URL
    // the file doesn't know.
    const QString stations = writeFile(dir.filePath("stations.json"),
                                       R"j([{"name": "Only Directory", "url": "https://dir.example/"}])j");
    const QString plain =
        writeFile(dir.filePath("list.txt"), "https://DIR.example/\r\nhttp://unknown.example/\r\n");
    const QString ext =
        writeFile(dir.filePath("list.m3u"),
                  "#EXTM3U\r\n#EXTINF:61,A - \"B\" [Alb] [1999]\r\n/x/a.mp3\r\n#EXTINF:1,cut\r\n");
    // Each entry becomes one JSON line, and a last line gives the overall result.
    CliRun r = cli({"playlist", "dump", plain, "--stations", stations});
    EXPECT_EQ(r.code, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The known station takes its saved name even though its host is written in capitals here, and
    // the display adds (Radiosender).
    EXPECT_EQ(lines[0],
              R"j({"type":"url","path":"https://DIR.example/","urlname":"Only Directory","artist":"",)j"
              R"j("title":"","album":"","year":"","duration":0,"display":"Only Directory (Radiosender)"})j");
    EXPECT_TRUE(lines[1].contains(R"j("urlname":"x-x")j"));
    EXPECT_EQ(lines[2], R"j({"result":true})j");

    // The trailing #EXTINF has no path after it, so the result is false and the exit code 1. The
    // complete first entry is still printed: its line splits into artist, quoted title, album and
    // year, and 61 seconds show as 1:01m.
    r = cli({"playlist", "dump", ext, "--stations", stations});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral(R"j({"type":"file","path":"/x/a.mp3","urlname":"","artist":"A",)j"
                                    R"j("title":"\"B\"","album":"Alb","year":"1999","duration":61,)j"
                                    R"j("display":"A | \"B\" [Alb] [1999] | (1:01m)"})j"
                                    "\n"
                                    R"j({"result":false})j"
                                    "\n"));
    // Without a playlist argument the call is a usage error, exit code 2.
    EXPECT_EQ(cli({"playlist", "dump"}).code, 2);
    // A playlist that doesn't exist prints only the failed result line.
    EXPECT_EQ(cli({"playlist", "dump", dir.filePath("none.m3u"), "--stations", stations}).out,
              QStringLiteral("{\"result\":false}\n"));
}

TEST(PlaylistCli, ConvertWritesTheTargetForm)
{
    QTemporaryDir dir;
    const QString in = writeFile(dir.filePath("in.m3u"), "#EXTM3U\r\n#EXTINF:5,A - \xE4\r\n/x/a.mp3\r\n");
    const QString out = dir.filePath("out.m3u8");
    const CliRun r = cli({"playlist", "convert", in, out});
    EXPECT_EQ(r.code, 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole target is compared byte for byte, so its header, the encoding of the title and the
    // CRLF line ends are all fixed.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:5,A - \xC3\xA4\r\n/x/a.mp3\r\n"));
    const QString cut = writeFile(dir.filePath("cut.m3u"), "#EXTM3U\r\n#EXTINF:5,A - B\r\n");
    // A playlist cut off after #EXTINF fails with 1 and creates no target file.
    EXPECT_EQ(cli({"playlist", "convert", cut, dir.filePath("never.txt")}).code, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("never.txt")));
}

} // namespace

TEST(PlaylistCli, EntriesTakeTheLibrarysRecord)
{
    QTemporaryDir dir;
    // The file is not real audio, so the record the library keeps is built from its name: artist,
    // title and year.
    const QString audio = writeFile(dir.filePath("Queen - Bohemian Rhapsody [1975].mp3"), "not really audio");
    const QString library = dir.filePath("lib.mbk");
    ASSERT_EQ(cli({"library", "add", library, audio}).code, 0);
    const QString list = writeFile(dir.filePath("list.m3u"),
                                   ("#EXTM3U\r\n#EXTINF:5,Other - Thing\r\n" + audio + "\r\n").toUtf8());
    for (const char* sub : {"dump", "convert"}) {
        QStringList args{"playlist", sub, list};
        // convert also needs a target; both subcommands get --library after their own arguments.
        if (QString(sub) == "convert") args << dir.filePath("out.m3u8");
        const CliRun r = cli(args + QStringList{"--library", library});
        ASSERT_EQ(r.code, 0) << sub;
        if (QString(sub) == "dump") {
            EXPECT_TRUE(
                r.out.contains(R"j("artist":"Queen","title":"Bohemian Rhapsody","album":"","year":"1975")j"))
                << r.out.toStdString();
            // Duration 0 comes from the library record and replaces the playlist's 5 seconds.
            EXPECT_TRUE(r.out.contains(R"j("duration":0)j")) << r.out.toStdString();
        }
    }
    // Dumping the converted file without --library still shows Queen, so convert wrote the
    // library's values into it.
    EXPECT_TRUE(cli({"playlist", "dump", dir.filePath("out.m3u8")}).out.contains(R"j("artist":"Queen")j"));
    // Without the library the playlist's own values stand.
    EXPECT_TRUE(cli({"playlist", "dump", list}).out.contains(R"j("artist":"Other","title":"Thing")j"));
}

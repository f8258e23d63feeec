/*
 * Tests for the hand-over file between the main program and the updater: writing it, reading and
 * writing line files in Windows-1252 or UTF-8, and turning its lines into folders, font and colour
 * values. Each test calls one function and checks the result directly or after a round trip
 * through a temporary file.
 */
#include "updater/handover.h"
#include "updater/text_lines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

using namespace sonavo::updater;

// WriteSonavoCfg writes five lines into a file of a fixed name in the given folder, each ended by
// CR LF; the fifth joins font size and font name with a space, and the non-ASCII letters of the
// second line come out as single Windows-1252 bytes rather than UTF-8.
TEST(HandOver, MainProgramWritesFiveLinesInWindows1252WithCrLf)
{
    QTemporaryDir dir;
    SonavoCfgData data{QStringLiteral("Sonavo V1.02"),
                       QStringLiteral("Grüße.m3u - Sonavo V1.02"),
                       QStringLiteral("/opt/sonavo/Sonavo"),
                       QStringLiteral("Sonavo"),
                       14,
                       QStringLiteral("DejaVu Sans")};
    ASSERT_EQ(WriteSonavoCfg(data, dir.path()), WriteCfgResult::Ok);
    QFile f(dir.filePath(QStringLiteral("Sonavo.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("Sonavo V1.02\r\nGr\xfc\xdf"
                         "e.m3u - Sonavo V1.02\r\n/opt/sonavo/Sonavo\r\nSonavo\r\n14 DejaVu Sans\r\n"));
}

// A write-protected file of the same name from an earlier run does not block writing; the first
// line read back is the new one.
TEST(HandOver, ReadOnlyFileLeftBehindIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sonavo.cfg"));
    ASSERT_TRUE(writeLineFile(path, {QStringLiteral("old")}));
    ::chmod(QFile::encodeName(path).constData(), 0444);
    // Only three fields are given; the rest take their default values.
    ASSERT_EQ(
        WriteSonavoCfg({QStringLiteral("Sonavo V1.02"), QStringLiteral("c"), QStringLiteral("/x/Sonavo")},
                       dir.path()),
        WriteCfgResult::Ok);
    EXPECT_EQ(readLineFile(path)->value(0), QStringLiteral("Sonavo V1.02"));
}

TEST(HandOver, UnwritableFolderIsReported)
{
    // A folder that cannot be written, here below /proc, gives WriteFailed even with empty data.
    EXPECT_EQ(WriteSonavoCfg({}, QStringLiteral("/proc/no-such-folder")), WriteCfgResult::WriteFailed);
}

// Each row goes both through a file and through the in-memory encodeLines and decodeLines pair and
// must come back unchanged either way.
TEST(HandOver, LinesComeBackAsTheyWereWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.cfg"));
    const std::vector<QStringList> table{
        // Outside Windows-1252: written as UTF-8.
        {QStringLiteral("Sonavo V1.02"), QStringLiteral("/home/łukasz/音楽/Sonavo")},
        // Windows-1252 bytes that would read as UTF-8 ("Ã¤" is C3 A4, the UTF-8 of "ä").
        {QStringLiteral("Sonavo V1.02"), QStringLiteral("/home/dj/MÃ¤rz/Sonavo")},
        // A first line that begins with U+FEFF is not taken for a byte-order mark.
        {QStringLiteral("\uFEFFSonavo V1.02"), QStringLiteral("/opt/sonavo/Sonavo")},
        {QStringLiteral("\uFEFF"), QStringLiteral("ä")},
    };
    for (const QStringList& lines : table) {
        ASSERT_TRUE(writeLineFile(path, lines));
        EXPECT_EQ(*readLineFile(path), lines) << lines.join(u'|').toStdString();
        EXPECT_EQ(decodeLines(encodeLines(lines)), lines) << lines.join(u'|').toStdString();
    }
}

// ParseHandOver pads the list to 21 lines and derives values: the installation folder is the
// folder of the third line with a trailing slash, the download folder is the temporary folder plus
// the fourth line and a slash, the fifth line gives the font, and a missing colour line leaves
// bold off and the background white.
TEST(HandOver, LinesAreFilledTo21AndValuesTaken)
{
    const THandOver h =
        ParseHandOver({QStringLiteral("Sonavo V1.02"), QStringLiteral("party.m3u - Sonavo V1.02"),
                       QStringLiteral("/opt/sonavo/Sonavo"), QStringLiteral("Sonavo"),
                       QStringLiteral("14 Times New Roman")},
                      QStringLiteral("/tmp"));
    EXPECT_EQ(h.lines.size(), 21);
    EXPECT_EQ(h.InstallOrdner, QStringLiteral("/opt/sonavo/"));
    EXPECT_EQ(h.DownloadOrdner, QStringLiteral("/tmp/Sonavo/"));
    EXPECT_EQ(h.fontSize, 14);
    EXPECT_EQ(h.fontName, QStringLiteral("Times New Roman"));
    EXPECT_FALSE(h.bold);
    EXPECT_EQ(h.backColor, 0xFFFFFF);
}

// ParseFontLine takes a leading number as size and the trimmed rest as name; a missing or
// non-numeric size gives 12, and a line with no name keeps the name passed in.
TEST(HandOver, FontLines)
{
    struct Case
    {
        const char* line;
        int size;
        const char* name;
    } cases[] = {{"14 Times New Roman", 14, "Times New Roman"},
                 {"x Arial", 12, "Arial"},
                 {"", 12, "Arial"},
                 {"9", 9, "Arial"},
                 {"  11   DejaVu Sans  ", 11, "DejaVu Sans"}};
    for (const Case& c : cases) {
        int size = 0;
        QString name = QStringLiteral("Arial");
        ParseFontLine(QString::fromUtf8(c.line), &size, &name);
        EXPECT_EQ(size, c.size) << c.line;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.line;
    }
}

// ParseColorLine takes exactly three numeric fields, bold flag, text colour and background; with
// two, four or non-numeric fields every output keeps the value it had.
TEST(HandOver, ColourLines)
{
    struct Case
    {
        const char* line;
        bool bold;
        qint64 text;
        qint64 back;
    } cases[] = {{"1 255", false, 0, 0xFFFFFF},
                 {"1 255 0", true, 255, 0},
                 {"0 x y", false, 0, 0xFFFFFF},
                 {"1 2 3 4", false, 0, 0xFFFFFF}};
    for (const Case& c : cases) {
        bool bold = false;
        qint64 text = 0;
        qint64 back = 0xFFFFFF;
        ParseColorLine(QString::fromUtf8(c.line), &bold, &text, &back);
        EXPECT_EQ(bold, c.bold) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
        EXPECT_EQ(back, c.back) << c.line;
    }
    // The colour value keeps red in its lowest byte, so 255 names pure red.
    EXPECT_EQ(ColorRefName(255), QStringLiteral("#ff0000"));
}

// RemoveVersionWord drops a last word made of V and a version number but keeps other words
// starting with V; ServerOrdner turns backslashes into slashes, wraps the path in slashes and, for
// mode 2, puts a fixed folder in front.
TEST(HandOver, NamesAndFolders)
{
    EXPECT_EQ(RemoveVersionWord(QStringLiteral("Sonavo V1.02")), QStringLiteral("Sonavo"));
    EXPECT_EQ(RemoveVersionWord(QStringLiteral("Sonavo Vollversion")), QStringLiteral("Sonavo Vollversion"));
    EXPECT_EQ(RemoveVersionWord(QStringLiteral("Mein Sonavo V2.0")), QStringLiteral("Mein Sonavo"));
    EXPECT_EQ(ServerOrdner(QStringLiteral("Sonavo"), 1), QStringLiteral("/Sonavo/"));
    EXPECT_EQ(ServerOrdner(QStringLiteral("Foo\\Bar"), 1), QStringLiteral("/Foo/Bar/"));
    EXPECT_EQ(ServerOrdner(QStringLiteral("Foo\\Bar"), 2), QStringLiteral("/velk/updates/Foo/Bar/"));
    EXPECT_EQ(RunTitle(QStringLiteral("Sonavo.cfg")), QStringLiteral("Sonavo - Renovo V1.44"));
}

TEST(HandOver, ShortVersions)
{
    const std::pair<const char*, const char*> cases[] = {{"1.0.2.0", "1.02"},
                                                         {"1.0.0.0", "1.0"},
                                                         {"1.2.3.4", "1.2.3.4"},
                                                         {"1.0", "1.0"},
                                                         {"10", ""},
                                                         {"2.10", "2.10"},
                                                         {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ShortVersion(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

/*
 * Checks IniFile. It picks the encoding from the byte-order mark and writes the same bytes back.
 * It reads strings, integers and Booleans with their defaults, and rewrites the whole text with CR
 * LF after edits. Random noise and oversized files read as empty and stay stable when written
 * back. updateFile replaces the file on disk without leaving other files in its folder.
 */
#include "settings/ini_file.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace sonavo::settings;
using namespace sonavo::settings::test;

namespace {

// One stored text in each encoding: the byte-order mark decides, the encoding is kept when writing back.
TEST(IniFile, EncodingFollowsTheByteOrderMarkAndIsKept)
{
    const QString text = lines({"[Playlist]", "PlaylistFilename=/home/jörg/Musik/Café €.m3u"});
    // The Cyrillic variant appears only in the Unicode cases, since Windows-1252 cannot hold it.
    const QString cyrillic = lines({"[Playlist]", "PlaylistFilename=/home/jörg/Музыка/Café €.m3u"});
    struct Case
    {
        const char* name;
        QByteArray bytes;
        IniEncoding encoding;
        QString expected;
    };
    const Case cases[] = {
        {"windows-1252", ansi(text), IniEncoding::Ansi, "/home/jörg/Musik/Café €.m3u"},
        {"utf-8", utf8Bom(cyrillic), IniEncoding::Utf8Bom, "/home/jörg/Музыка/Café €.m3u"},
        {"utf-16le", utf16(cyrillic, false), IniEncoding::Utf16LeBom, "/home/jörg/Музыка/Café €.m3u"},
        {"utf-16be", utf16(cyrillic, true), IniEncoding::Utf16BeBom, "/home/jörg/Музыка/Café €.m3u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::fromBytes(c.bytes);
        EXPECT_EQ(ini.encoding(), c.encoding);
        // Section and key are looked up in lower case against mixed-case names, so lookups ignore
        // case in every encoding.
        EXPECT_EQ(ini.readString("playlist", "playlistfilename", "-"), c.expected);
        // Unchanged content round-trips byte for byte, mark and encoding included.
        EXPECT_EQ(ini.toBytes(), c.bytes);
    }
}

TEST(IniFile, ValuesAndTheirDefaults)
{
    enum Kind
    {
        Str,
        Int,
        Bool
    };
    struct Case
    {
        const char* stored; // the lines of the file, "\n" between them
        Kind kind;
        int def;
        QString expected;
    };
    // Integers: blanks around the value are trimmed and a sign is allowed. Trailing text, an empty
    // value, a decimal, hex, or 2147483648 (one past the 32-bit maximum) give the default.
    // Booleans: any integer but 0 is true, and text or empty gives the default. Strings: the first
    // of two equal keys wins, a repeated section merges, and comments and keys before any section
    // are ignored. A lone CR or LF ends a line, and a line without '=' is no key.
    const Case cases[] = {
        {"[S]\nK = 5 ", Int, 9, "5"},
        {"[S]\nK=-42", Int, 9, "-42"},
        {"[S]\nK=+7", Int, 9, "7"},
        {"[S]\nK=abc", Int, 9, "9"},
        {"[S]\nK=12abc", Int, 9, "9"},
        {"[S]\nK=", Int, 9, "9"},
        {"[S]\nK=1.5", Int, 9, "9"},
        {"[S]\nK=2147483647", Int, 9, "2147483647"},
        {"[S]\nK=-2147483648", Int, 9, "-2147483648"},
        {"[S]\nK=2147483648", Int, 9, "9"},
        {"[S]\nK=0x10", Int, 9, "9"},
        {"[S]\nK=2", Bool, 0, "1"},
        {"[S]\nK=-1", Bool, 0, "1"},
        {"[S]\nK=0", Bool, 1, "0"},
        {"[S]\nK=ja", Bool, 1, "1"},
        {"[S]\nK=ja", Bool, 0, "0"},
        {"[S]\nK=", Bool, 1, "1"},
        {"[s]\nk=x", Str, 0, "x"},                   // names ignore case
        {"[ S ]\n  K  =  a = b  ", Str, 0, "a = b"}, // blanks around names and value
        {"[S]\nK=first\nK=second", Str, 0, "first"},
        {"[S]\nX=1\n[T]\nY=2\n[s]\nK=merged", Str, 0, "merged"}, // a section twice is one section
        {"[S]\n;K=comment", Str, 0, "default"},
        {"K=before any section\n[S]", Str, 0, "default"},
        {"[T]\nK=other section", Str, 0, "default"},
        {"[S]\rK=cr only", Str, 0, "cr only"},
        {"[S]\n\n\nK=lf only\n", Str, 0, "lf only"},
        {"[S]\nK", Str, 0, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const IniFile ini = IniFile::fromBytes(QByteArray(c.stored));
        switch (c.kind) {
        case Str:
            EXPECT_EQ(ini.readString("S", "K", "default"), c.expected);
            break;
        case Int:
            EXPECT_EQ(QString::number(ini.readInteger("S", "K", c.def)), c.expected);
            break;
        case Bool:
            // The integer default is turned into a Boolean; the result is printed as 1 or 0 to
            // share the string comparison.
            EXPECT_EQ(QString::number(ini.readBool("S", "K", c.def != 0) ? 1 : 0), c.expected);
            break;
        }
    }
}

TEST(IniFile, WritesBackCompletelyWithCrLf)
{
    // The opening comment, the comment in a section, the line without '=' and the lower-case
    // section name are all kept. fontname is replaced and takes the new spelling FontName.
    IniFile ini =
        IniFile::fromBytes(QByteArray("; mine\n[Old]\n;note\nkeep=1\nfree line\n[mainform]\nfontname=X\n"));
    ini.writeString("MainForm", "FontName", "Arial");
    ini.writeInteger("MainForm", "FontSize", 12);
    // The CR LF inside the value is written as two blanks, so the value stays on one line.
    ini.writeString("New", "Value", "a\r\nb");
    ini.deleteKey("Old", "missing");
    // Every line ends in CR LF, and a blank line precedes each section after the first line. New
    // keys go to the end of their section, and a new section goes to the end of the file. Deleting
    // a missing key changes nothing.
    EXPECT_EQ(ini.toBytes(),
              QByteArray("; mine\r\n\r\n[Old]\r\n;note\r\nkeep=1\r\nfree line\r\n\r\n"
                         "[mainform]\r\nFontName=Arial\r\nFontSize=12\r\n\r\n[New]\r\nValue=a  b\r\n"));
    ini.deleteKey("OLD", "KEEP");
    // Deleting a key and erasing a section ignore case; the remaining sections keep their stored
    // spelling.
    ini.eraseSection("new");
    EXPECT_EQ(ini.keys("old"), QStringList());
    EXPECT_EQ(ini.sections(), (QStringList{"Old", "mainform"}));
}

TEST(IniFile, NewFileHasUtf8MarkAndAnsiFileKeepsNamesOutsideItsCodePage)
{
    IniFile fresh;
    fresh.writeString("S", "K", "v");
    // A file created from nothing is UTF-8 with a byte-order mark.
    EXPECT_EQ(fresh.toBytes(), QByteArray("\xEF\xBB\xBF[S]\r\nK=v\r\n"));

    IniFile old = IniFile::fromBytes(ansi(lines({"[S]", "K=Müller"})));
    EXPECT_EQ(old.toBytes(), ansi(lines({"[S]", "K=Müller"})));
    // This value cannot be written in Windows-1252, so writing it switches the file to UTF-8 with
    // a mark, and the older text reads back unchanged.
    old.writeString("S", "L", "/home/u/Музыка/");
    const IniFile again = IniFile::fromBytes(old.toBytes());
    EXPECT_EQ(again.encoding(), IniEncoding::Utf8Bom);
    EXPECT_EQ(again.readString("S", "K", {}), "Müller");
    EXPECT_EQ(again.readString("S", "L", {}), "/home/u/Музыка/");

    // Windows-1252 text that starts like a byte-order mark must not turn into one.
    const IniFile bomLike = IniFile::fromBytes(QByteArray(" \xEF\xBB\xBF\n[S]\nK=1"));
    // Text that starts like a mark gives the same bytes on a second read and write, and its key is
    // still found.
    EXPECT_EQ(IniFile::fromBytes(bomLike.toBytes()).toBytes(), bomLike.toBytes());
    EXPECT_EQ(IniFile::fromBytes(bomLike.toBytes()).readInteger("S", "K", 0), 1);
}

TEST(IniFile, DamagedAndUnreadableFilesReadAsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    QByteArray noise(20000, '\0');
    for (char& b : noise)
        b = char(random());
    for (const QByteArray& prefix :
         {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF")}) {
        const IniFile ini = IniFile::fromBytes(prefix + noise + "\x01"); // odd length for UTF-16
        // Whatever is read from noise, writing it out and reading that back gives the same bytes
        // again.
        EXPECT_EQ(IniFile::fromBytes(ini.toBytes()).toBytes(), ini.toBytes());
    }

    const QString big = dir.filePath("big.ini");
    // The content exceeds MaxFileSize, so the read fails and every value takes its default.
    ASSERT_TRUE(writeFile(big, "[S]\r\nK=1\r\n" + QByteArray(IniFile::MaxFileSize, ' ')));
    const IniFile tooBig(big);
    EXPECT_TRUE(tooBig.readFailed());
    EXPECT_EQ(tooBig.readInteger("S", "K", 5), 5);

    const IniFile folder(dir.path());
    EXPECT_TRUE(folder.readFailed());
    // A missing file is not a read failure; it reads as an empty new file that would be written as
    // UTF-8 with a mark.
    const IniFile missing(dir.filePath("missing.ini"));
    EXPECT_FALSE(missing.readFailed());
    EXPECT_EQ(missing.encoding(), IniEncoding::Utf8Bom);
}

TEST(IniFile, UpdateFileReplacesAtomically)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder sub does not exist yet; updateFile creates it.
    const QString name = dir.filePath("sub/Sonavo.ini");
    IniFile ini(name);
    ini.writeString("S", "K", "1");
    QString error;
    ASSERT_TRUE(ini.updateFile(&error)) << error.toStdString();
    ini.writeString("S", "K", "2");
    ASSERT_TRUE(ini.updateFile(&error)) << error.toStdString();
    EXPECT_EQ(readFile(name), QByteArray("\xEF\xBB\xBF[S]\r\nK=2\r\n"));
    // After two updates only the settings file is there, hidden files included, so no temporary or
    // spare copy is left behind.
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"Sonavo.ini"});

    // A folder that cannot exist: false with a reason, nothing written.
    ASSERT_TRUE(writeFile(dir.filePath("plain"), "x"));
    // plain is a file, so no folder can be created at this path.
    IniFile blocked(dir.filePath("plain/Sonavo.ini"));
    blocked.writeString("S", "K", "1");
    EXPECT_FALSE(blocked.updateFile(&error));
    EXPECT_FALSE(error.isEmpty());
    // The failed update leaves the blocking file untouched.
    EXPECT_EQ(readFile(dir.filePath("plain")), QByteArray("x"));
}

} // namespace

// Playlist files: what is written per extension, round trips, and hand-written files for the
// reading rules.
#include <gtest/gtest.h>

#include "library/medienbib.h"
#include "platform/cp1252.h"
#include "playlist/playlist.h"
#include "playlist/playlistfile.h"
#include "test_support.h"

#include <QStringEncoder>

using namespace sonavo::playlist;
using namespace sonavo::playlist::test;
using sonavo::library::at_File;
using sonavo::library::at_Url;

namespace {

// Expected values for one playlist entry. For stations (type 2), only the type and the station
// name are compared. All the tag fields and the duration apply to files only.
struct Want
{
    int type;           // 1 file, 2 station
    QString pathOrName; // file name (files) or station name
    QString artist = {}, titel = {}, album = {}, year = {};
    int dauer = 0;
};

// Builds a file-type record by setting each tag in turn. UpdateAudioDataString runs last, after
// every tag is in place.
std::unique_ptr<TAudioFile> fileRec(const QString& path, const QString& artist, const QString& titel,
                                    const QString& album, const QString& year, int dauer)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->SetPfad(path);
    f->SetArtist(artist);
    f->SetTitel(titel);
    f->SetAlbum(album);
    f->SetYear(year);
    f->SetDauer(dauer);
    f->UpdateAudioDataString();
    return f;
}

// Builds a station record from a URL and a display name, without touching the disk.
std::unique_ptr<TAudioFile> station(const QString& url, const QString& name)
{
    auto f = std::make_unique<TAudioFile>();
    f->GetAudioData(url, name);
    return f;
}

// Each test gets a fresh temporary folder, and path() joins a file name onto it, so tests never
// see each other's files.
class PlaylistFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Loads a file into a new playlist and checks the load result. EXPECT rather than ASSERT is
    // used so the playlist is still returned when the result differs, which lets the entry checks
    // show what was read. A null library means no library lookups take place.
    std::unique_ptr<TPlaylist> load(const QString& file, TPlaylistLoadResult want = TPlaylistLoadResult::Ok,
                                    const sonavo::library::TMedienBib* bib = nullptr)
    {
        auto pl = std::make_unique<TPlaylist>(nullptr);
        pl->SetMedienBib(bib);
        pl->SetStationNameLookup([](const QString& url) {
            return url == u"http://known.example/live" ? QStringLiteral("Bekannt FM") : QStringLiteral("x-x");
        });
        EXPECT_EQ(pl->LoadFromFile(file), want) << file.toStdString();
        return pl;
    }

    static void expectEntries(const TPlaylist& pl, const std::vector<Want>& want)
    {
        // The count is asserted first so the loop below never indexes past either list.
        ASSERT_EQ(pl.Count(), int(want.size()));
        for (int i = 0; i < pl.Count(); ++i) {
            const TAudioFile& f = *pl.Playlist(i);
            const Want& w = want[size_t(i)];
            EXPECT_EQ(int(f.AudioType()), w.type) << i;
            if (w.type == 2) {
                EXPECT_EQ(f.UrlName(), w.pathOrName) << i;
                continue;
            }
            // Dateiname is compared without the folder. For example, "/x/1.mp3" is expected as
            // "1.mp3".
            EXPECT_EQ(f.Dateiname(), w.pathOrName) << i;
            EXPECT_EQ(f.Artist(), w.artist) << i;
            EXPECT_EQ(f.Titel(), w.titel) << i;
            EXPECT_EQ(f.Album(), w.album) << i;
            EXPECT_EQ(f.Year(), w.year) << i;
            EXPECT_EQ(f.Dauer(), w.dauer) << i;
        }
    }
};

TEST_F(PlaylistFile, WrittenBytesPerExtension)
{
    // Three entries cover three cases: a full tag set, an empty artist with year "0", and a
    // station.
    TPlaylist pl(nullptr);
    pl.Add(fileRec(QStringLiteral("/musik/Künstler - Lied.mp3"), "Künstler", "Lied", "Album", "1999", 185));
    pl.Add(fileRec(QStringLiteral("/musik/b.mp3"), "", "Nur Titel", "", "0", 7));
    pl.Add(station(QStringLiteral("http://radio.example/stream"), QStringLiteral("Radio Eins")));
    // In the extended form, the second entry writes " - Nur Titel": the artist is empty and leaves
    // only the separator. Its empty album and year "0" add no brackets. The station has duration 0
    // and just its name.
    const QString ext = QStringLiteral("#EXTM3U\r\n"
                                       "#EXTINF:185,Künstler - Lied [Album] [1999]\r\n"
                                       "/musik/Künstler - Lied.mp3\r\n"
                                       "#EXTINF:7, - Nur Titel\r\n"
                                       "/musik/b.mp3\r\n"
                                       "#EXTINF:0,Radio Eins\r\n"
                                       "http://radio.example/stream\r\n");
    const QString plain =
        QStringLiteral("/musik/Künstler - Lied.mp3\r\n/musik/b.mp3\r\nhttp://radio.example/stream\r\n");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Lower-case ".m3u" is written as Windows-1252 without a mark. Upper-case ".M3U8" gets UTF-8
    // with a byte-order mark, so the extension is matched without regard to case. ".txt" gets the
    // plain form: paths only, each ending in CRLF.
    const Case cases[] = {
        {"a.m3u", sonavo::platform::toWindows1252(ext)},
        {"a.M3U8", "\xEF\xBB\xBF" + ext.toUtf8()},
        {"a.txt", sonavo::platform::toWindows1252(plain)},
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        // Changed is set again before every save, so each save is shown to clear the flag, not
        // just the first one.
        pl.SetChanged(true);
        ASSERT_TRUE(pl.SaveToFile(file));
        EXPECT_FALSE(pl.Changed());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.name;
    }
}

TEST_F(PlaylistFile, RoundTripsPerExtension)
{
    // A title outside Windows-1252: the ".m3u" is then written as UTF-8 with byte-order mark.
    const QString cyr = QStringLiteral("Лето ♫");
    for (const char* ext : {"m3u", "m3u8", "txt"}) {
        TPlaylist pl(nullptr);
        pl.Add(fileRec(dir.filePath(QStringLiteral("Künstler - Lied [Album] [1999].mp3")), "Künstler", "Lied",
                       "Album", "1999", 185));
        // The album holds "2005" and the year is empty. After the round trip, the numeric bracket
        // comes back as the year.
        pl.Add(fileRec(dir.filePath(QStringLiteral("b.mp3")), "", "Nur Titel", "2005", "", 7));
        pl.Add(fileRec(dir.filePath(QStringLiteral("Лето.mp3")), "Группа", cyr, "", "0", 60));
        pl.Add(station(QStringLiteral("http://known.example/live"), QStringLiteral("Bekannt FM")));
        const QString file = path(QStringLiteral("rt.") + QString::fromLatin1(ext));
        ASSERT_TRUE(pl.SaveToFile(file));
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // Every extension must start with the mark here, ".txt" included, because the Cyrillic
        // names cannot be written in Windows-1252.
        EXPECT_TRUE(raw.readAll().startsWith("\xEF\xBB\xBF")) << ext;
        auto back = load(file);
        // Without #EXTINF lines, tags come from each file name. "b.mp3" gives title "b", and the
        // bracketed name gives album and year. Durations are 0.
        if (QByteArray(ext) == "txt") {
            // The plain form keeps paths; names come from the file names.
            expectEntries(*back,
                          {{1, "Künstler - Lied [Album] [1999].mp3", "Künstler", "Lied", "Album", "1999", 0},
                           {1, "b.mp3", "", "b", "", "", 0},
                           {1, "Лето.mp3", "", "Лето", "", "", 0},
                           {2, "Bekannt FM"}});
        } else {
            expectEntries(
                *back, {{1, "Künstler - Lied [Album] [1999].mp3", "Künstler", "Lied", "Album", "1999", 185},
                        {1, "b.mp3", "", "Nur Titel", "", "2005", 7}, // a numeric album reads as the year
                        {1, "Лето.mp3", "Группа", cyr, "", "", 60},   // year "0" is not written
                        {2, "Bekannt FM"}});
        }
        // 252 = 185 + 7 + 60 + 0 for the station. The plain form stores no durations, so its total
        // is 0.
        EXPECT_EQ(back->PlaylistDauer(), QByteArray(ext) == "txt" ? 0 : 252);
        EXPECT_FALSE(back->Changed());
        // A successful load sets the first playing index to 0 and the second to -1.
        EXPECT_EQ(back->PlayingIndex1(), 0);
        EXPECT_EQ(back->PlayingIndex2(), -1);
    }
}

TEST_F(PlaylistFile, DecodingByByteOrderMarkAndLineEnds)
{
    // The line ends are mixed: a lone CR, a lone LF, an empty line, CRLF, and no final line end.
    // All four encodings must still yield the same two entries, with the empty line skipped.
    const QString text =
        QStringLiteral("#EXTM3U\r\n#EXTINF:3,Ä - Ö\r/x/1.mp3\n\n#EXTINF:4,B - C\r\n/x/2.mp3");
    // Without the WriteBom flag, these encoders write no mark, so each mark is prepended by hand
    // below.
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    const QByteArray variants[] = {
        sonavo::platform::toWindows1252(text),
        "\xEF\xBB\xBF" + text.toUtf8(),
        QByteArray("\xFF\xFE") + QByteArray(le(text)),
        QByteArray("\xFE\xFF") + QByteArray(be(text)),
    };
    // n gives each variant its own file name: enc0.m3u to enc3.m3u.
    int n = 0;
    for (const QByteArray& bytes : variants) {
        const QString file = writeFile(path(QStringLiteral("enc%1.m3u").arg(n++)), bytes);
        auto pl = load(file);
        expectEntries(*pl, {{1, "1.mp3", "Ä", "Ö", "", "", 3}, {1, "2.mp3", "B", "C", "", "", 4}});
    }
}

TEST_F(PlaylistFile, UnmarkedTextIsUtf8WhereLinuxProgramsWriteIt)
{
    const QString name = QStringLiteral("Tür – Straße.mp3");
    // The name holds an en dash and ß, so the bytes differ between UTF-8 and Windows-1252.
    const QByteArray utf8 = ("#EXTM3U\n#EXTINF:3,Ä - Ö\n/x/" + name + "\n").toUtf8();
    const QByteArray ansi =
        sonavo::platform::toWindows1252(QStringLiteral("#EXTM3U\n#EXTINF:3,Ä - Ö\n/x/Tür.mp3\n"));
    // Pure ASCII decodes the same under either encoding.
    const QByteArray ascii = "#EXTM3U\n#EXTINF:3,A - O\n/x/Tuer.mp3\n";
    struct Case
    {
        const char* what;
        QString file;
        QByteArray bytes;
        QString wantName, wantArtist;
    };
    // Text without a mark is taken as UTF-8 whenever it decodes as UTF-8, whatever the extension
    // is. Otherwise it is read as Windows-1252. For the stray-byte case, the expected values are
    // the UTF-8 bytes of the name read as Windows-1252.
    const Case cases[] = {
        {"m3u8 without mark", "a.m3u8", utf8, name, "Ä"},
        {"m3u with UTF-8 text", "b.m3u", utf8, name, "Ä"},
        {"txt with UTF-8 text", "c.txt", ("/x/" + name + "\n").toUtf8(), name, ""},
        {"m3u in Windows-1252", "d.m3u", ansi, "Tür.mp3", "Ä"},
        {"ASCII only", "e.m3u", ascii, "Tuer.mp3", "A"},
        {"upper-case M3U8 extension", "f.M3U8", utf8, name, "Ä"},
        // A lone high byte is no UTF-8: the file is Windows-1252 as before.
        {"m3u with a stray byte", "g.m3u",
         utf8 + sonavo::platform::toWindows1252(QStringLiteral("/x/ä.mp3\n")),
         sonavo::platform::fromWindows1252(name.toUtf8()),
         sonavo::platform::fromWindows1252(QStringLiteral("Ä").toUtf8())},
    };
    for (const Case& c : cases) {
        auto pl = load(writeFile(path(c.file), c.bytes));
        ASSERT_GE(pl->Count(), 1) << c.what;
        EXPECT_EQ(pl->Playlist(0)->Dateiname(), c.wantName) << c.what;
        EXPECT_EQ(pl->Playlist(0)->Artist(), c.wantArtist) << c.what;
    }
    // The stray byte case is read whole as Windows-1252, so its own name is right.
    auto mixed = load(path("g.m3u"));
    // Both entries of the mixed file are kept. Only the second one, written in Windows-1252,
    // decodes to its intended name.
    ASSERT_EQ(mixed->Count(), 2);
    EXPECT_EQ(mixed->Playlist(1)->Dateiname(), "ä.mp3");
    // Saved again, the UTF-8 names survive.
    auto pl = load(path("b.m3u"));
    QString error;
    ASSERT_TRUE(pl->SaveToFile(path("b2.m3u8"), &error)) << error.toStdString();
    EXPECT_EQ(load(path("b2.m3u8"))->Playlist(0)->Dateiname(), name);
}

TEST_F(PlaylistFile, ReadingRules)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        TPlaylistLoadResult result;
        std::vector<Want> want;
    };
    // Each case is written to a ".m3u" file, and its expected result is checked inside load(). In
    // "trailing-space", the lines become plain paths, so "#EXTINF:3,A - B" splits at " - " into
    // artist "#EXTINF:3,A" and title "B". In "plain", surrounding spaces are dropped, "_" becomes
    // a space, ".-." separates artist from title, the double space collapses, and "[2000]" is
    // lifted out of the middle of the name as the year.
    const Case cases[] = {
        // The first line decides: with a trailing space every line is a path.
        {"trailing-space",
         "#EXTM3U \r\n#EXTINF:3,A - B\r\n/x/a.mp3\r\n",
         TPlaylistLoadResult::Ok,
         {{1, "#EXTM3U", "", "#EXTM3U", "", "", 0},
          {1, "#EXTINF:3,A - B", "#EXTINF:3,A", "B", "", "", 0},
          {1, "a.mp3", "", "a", "", "", 0}}},
        // Other "#" lines are paths; a duration that is no number is 0.
        {"comment",
         "#EXTM3U\r\n#PLAYLIST:x\r\n#EXTINF:abc,A - B\r\n/x/a.mp3\r\n",
         TPlaylistLoadResult::Ok,
         {{1, "#PLAYLIST:x", "", "", "", "", 0}, {1, "a.mp3", "A", "B", "", "", 0}}},
        // A final #EXTINF without its line stops the parse; what was read stays.
        {"cut",
         "#EXTM3U\r\n#EXTINF:5,A - B\r\n/x/a.mp3\r\n#EXTINF:6,C - D\r\n\r\n",
         TPlaylistLoadResult::ParseError,
         {{1, "a.mp3", "A", "B", "", "", 5}}},
        // The line after #EXTINF is the entry whatever it holds; a station without name gets one.
        {"station",
         "#EXTM3U\r\n#EXTINF:0,Radio - "
         "Eins\r\nhttp://r.example/1\r\n#EXTINF:0,\r\nhttp://known.example/live\r\n",
         TPlaylistLoadResult::Ok,
         {{2, "Radio - Eins"}, {2, "Bekannt FM"}}},
        // Plain form: stations by the lists or "x-x"; names guessed from the file name.
        {"plain",
         "  http://unknown.example/s  \r\nhttp://KNOWN.example/live\r\n"
         "/x/My_Band.-.Some  Song [Best Of] [1999].mp3\r\n/x/Nur [2000] Live.ogg\r\n",
         TPlaylistLoadResult::Ok,
         {{2, "x-x"},
          {2, "x-x"},
          {1, "My_Band.-.Some  Song [Best Of] [1999].mp3", "My Band", "Some Song", "Best Of", "1999", 0},
          {1, "Nur [2000] Live.ogg", "", "Nur Live", "", "2000", 0}}},
        {"empty", "", TPlaylistLoadResult::Ok, {}},
        // A file with a NUL is no playlist (here a library file chosen by mistake): nothing is taken.
        {"library file",
         QByteArrayLiteral("MBK\x01\0\x02<\0\0\0/x/a.mp3\x01\x02\r\n/x/b.mp3\r\n"),
         TPlaylistLoadResult::ParseError,
         {}},
        {"nul in a path",
         QByteArrayLiteral("#EXTM3U\r\n/x/a.mp3\r\n/x/b\0c.mp3\r\n"),
         TPlaylistLoadResult::ParseError,
         {}},
    };
    for (const Case& c : cases) {
        // The case name becomes the file name, so a failure points at its file.
        const QString file = writeFile(path(QString::fromLatin1(c.name) + QStringLiteral(".m3u")), c.bytes);
        auto pl = load(file, c.result);
        SCOPED_TRACE(c.name);
        expectEntries(*pl, c.want);
        // After a failed parse, no entry is marked as playing, unlike the 0 set by a successful
        // load.
        if (c.result != TPlaylistLoadResult::Ok) {
            EXPECT_EQ(pl->PlayingIndex1(), -1);
        }
    }
    // A file that does not exist gives Missing and an empty list.
    auto missing = load(path(QStringLiteral("nope.m3u")), TPlaylistLoadResult::Missing);
    EXPECT_EQ(missing->Count(), 0);
}

TEST_F(PlaylistFile, RelativePathsResolveAgainstTheFilesFolder)
{
    const QString sub = dir.filePath(QStringLiteral("sub"));
    // A real WAV file is written so the loader can read its size from disk.
    writeFile(sub + QStringLiteral("/music/t.wav"), wavBytes(0.5));
    const QString file = writeFile(sub + QStringLiteral("/list.m3u"),
                                   "#EXTM3U\r\n#EXTINF:1,A - B\r\nmusic/t.wav\r\n../sub/music/x.mp3\r\n");
    auto pl = load(file);
    ASSERT_EQ(pl->Count(), 2);
    EXPECT_EQ(pl->Playlist(0)->Pfad(), QDir(sub).filePath(QStringLiteral("music/t.wav")));
    // "../sub/" is folded away, so the stored path is the normalized absolute one.
    EXPECT_EQ(pl->Playlist(1)->Pfad(), QDir(sub).filePath(QStringLiteral("music/x.mp3")));
    EXPECT_GT(pl->Playlist(0)->Size(), 0); // read from the file
}

TEST_F(PlaylistFile, LibraryRecordsTakePrecedence)
{
    sonavo::library::TMedienBib bib;
    const QString p = dir.filePath(QStringLiteral("lib.mp3"));
    auto known = fileRec(p, "Bib-Artist", "Bib-Titel", "Bib-Album", "1980", 99);
    // release() leaves the record to bib; known no longer deletes it.
    bib.AddAudioFile(known.release());
    const QString ext = writeFile(path(QStringLiteral("lib.m3u")),
                                  "#EXTM3U\r\n#EXTINF:5,Other - Name [X]\r\n" + p.toUtf8() + "\r\n");
    const QString plain = writeFile(path(QStringLiteral("lib.txt")), p.toUtf8() + "\r\n");
    for (const QString& file : {ext, plain}) {
        auto pl = load(file, TPlaylistLoadResult::Ok, &bib);
        // In both forms the library record wins, over the #EXTINF text in the extended form and
        // over the file-name guess in the plain form, duration 99 included.
        expectEntries(*pl, {{1, "lib.mp3", "Bib-Artist", "Bib-Titel", "Bib-Album", "1980", 99}});
    }
}

TEST_F(PlaylistFile, FailedWriteReportsTheSystemText)
{
    TPlaylist pl(nullptr);
    pl.Add(fileRec("/x/a.mp3", "A", "B", "", "", 1));
    pl.SetChanged(true);
    QString error;
    // The folder does not exist, so opening the file fails and the system's error text is handed
    // back.
    EXPECT_FALSE(pl.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/a.m3u")), &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed save leaves Changed set, so the unsaved state is still flagged.
    EXPECT_TRUE(pl.Changed());
    // An existing file is replaced as a whole, never left half-written.
    const QString target = writeFile(path(QStringLiteral("keep.m3u")), "old");
    ASSERT_TRUE(pl.SaveToFile(target));
    // After replacing keep.m3u, exactly one file with "keep" in its name remains, hidden files
    // included, so no temporary or backup copy is left next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("keep")).size(),
              1);
}

TEST_F(PlaylistFile, AddByNameReadsTheFileOrTakesTheStation)
{
    TPlaylist pl(nullptr);
    // Adding by path reads the file from disk, so a missing file adds nothing.
    pl.Add(dir.filePath(QStringLiteral("missing.wav")));
    EXPECT_EQ(pl.Count(), 0); // a file that does not exist is ignored
    pl.Add(writeFile(path(QStringLiteral("Band - Song.wav")), wavBytes(1.0)));
    pl.Add(QStringLiteral("http://r.example/live"), QStringLiteral("Radio"));
    ASSERT_EQ(pl.Count(), 2);
    EXPECT_TRUE(pl.Playlist(0)->IsFile());
    EXPECT_GT(pl.Playlist(0)->Size(), 0);
    // A station added by URL and name shows its name with the "(Radiosender)" suffix.
    EXPECT_EQ(pl.Playlist(1)->AudioDataString(), "Radio (Radiosender)");
    EXPECT_TRUE(pl.Changed());
}

TEST(SaveAsName, DefaultExtensionBeforeTheOverwriteQuestion)
{
    // An extension is added only when the last path part has none. A trailing dot is completed to
    // ".m3u". A dot in a folder name such as "Mix 2.0" does not count. A leading-dot name, a
    // folder path and an empty string stay unchanged.
    const std::pair<QString, QString> cases[] = {
        {"/home/u/party", "/home/u/party.m3u"},
        {"/home/u/party.", "/home/u/party.m3u"},
        {"/home/u/party.txt", "/home/u/party.txt"},
        {"/home/u/party.M3U8", "/home/u/party.M3U8"},
        {"/home/u/Mix 2.0/party", "/home/u/Mix 2.0/party.m3u"},
        {"/home/u/.party", "/home/u/.party"},
        {"/home/u/", "/home/u/"},
        {"", ""},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(WithDefaultExtension(chosen, QString::fromUtf16(kDefaultPlaylistExtension)), written)
            << chosen.toStdString();
}

TEST(BracketRule, Table)
{
    struct Case
    {
        const char* in;
        const char* titel;
        const char* album;
        const char* year;
    };
    // The first bracket not at the start becomes the album, or the year if it holds a non-negative
    // whole number; "[0]" is a year but "[-5]" is an album. A year is taken from a second bracket
    // only after an album. Once a year is found, later brackets stay in the title, as in "Song
    // [1999] [Album]". An unclosed bracket takes the rest of the text as the album, spaces kept.
    // Text after the brackets rejoins the title with one space.
    const Case cases[] = {
        {"Song", "Song", "", ""},
        {"[X] Song", "[X] Song", "", ""},
        {"Song [Album", "Song", "Album", ""},
        {"Song [ Alb ", "Song", " Alb ", ""},
        {"Song [Album]", "Song", "Album", ""},
        {"Song [1999]", "Song", "", "1999"},
        {"Song [0]", "Song", "", "0"},
        {"Song [-5]", "Song", "-5", ""},
        {"Song [Album] [1999]", "Song", "Album", "1999"},
        {"Song [1999] live", "Song live", "", "1999"},
        {"Song [1999] [Album]", "Song [Album]", "", "1999"},
        {"Song [Album] [2001] bonus", "Song bonus", "Album", "2001"},
        {"Song [Album] [-1]", "Song [-1]", "Album", ""},
        {"Song [Album] [x]", "Song [x]", "Album", ""},
        {"Song [Album] extra", "Song extra", "Album", ""},
        {"Song [Album] ] [", "Song ] [", "Album", ""},
        {"  Song  [ A ]", "Song", "A", ""},
    };
    for (const Case& c : cases) {
        const TBracketResult r = BracketRule(QString::fromUtf8(c.in));
        EXPECT_EQ(r.Titel, QString::fromUtf8(c.titel)) << c.in;
        EXPECT_EQ(r.Album, QString::fromUtf8(c.album)) << c.in;
        EXPECT_EQ(r.Year, QString::fromUtf8(c.year)) << c.in;
    }
}

TEST(FilenameGuess, Table)
{
    struct Case
    {
        const char* name;
        const char* artist;
        const char* titel;
    };
    // The folder and extension are dropped, and the split happens at the first " - " or ".-." with
    // "_" turned into spaces. For "A -  B - C", the artist is "A" and the title is "B - C" with
    // its extra space trimmed. With no separator, the whole stem becomes the title.
    const Case cases[] = {
        {"/m/Band - Song.mp3", "Band", "Song"},
        {"/m/Band_Name.-.Song_Title.mp3", "Band Name", "Song Title"},
        {"/m/Just a title.flac", "", "Just a title"},
        {"/m/A -  B - C.mp3", "A", "B - C"},
        {"/m/noext", "", "noext"},
    };
    for (const Case& c : cases) {
        QString artist, titel;
        GuessFromFilename(QString::fromUtf8(c.name), artist, titel);
        EXPECT_EQ(artist, QString::fromUtf8(c.artist)) << c.name;
        EXPECT_EQ(titel, QString::fromUtf8(c.titel)) << c.name;
    }
}

} // namespace

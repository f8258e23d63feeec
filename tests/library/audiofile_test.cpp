/*
 * Exercises the audio record type through its public calls: choosing the record type and splitting
 * the path, formatting durations, dates and display lines, guessing tags from file names, mapping
 * tag-reader error numbers, and the tagged binary record read and written through ByteReader and
 * ByteWriter. The helpers in the anonymous namespace wrap the stream calls, so a test can write a
 * record into a QByteArray, read it back, and check the result flag and how far the reader got.
 * Bytes builds the expected records field by field, each field a tag byte followed by its value,
 * and record() frames them. The last tests use temporary folders on disk: real and unsupported
 * files, signature checks for tracker-module extensions, the registered duration probe, and
 * modification times.
 */
#include "library/audiofile.h"
#include "library/bytestream.h"
#include "make_audio.h"
#include "test_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace sonavo::library;
using sonavo::library::test::Bytes;

namespace {

// Returns the bytes SaveToStream wrote and, when asked, the count it returned. An empty path lets
// the record write its own Pfad. A given path is written in its place, as the g record in
// WritesTheRecordByteForByte shows.
QByteArray save(const TAudioFile& f, const QString& path = QString(), qint32* returned = nullptr)
{
    QByteArray out;
    ByteWriter w(out);
    const qint32 n = f.SaveToStream(w, path);
    if (returned) *returned = n;
    return out;
}

// The caller owns the returned record; the tests hand it to a unique_ptr. The result flag and the
// reader position are reported even when loading fails, so a test can check how far a damaged
// record was read.
TAudioFile* load(const QByteArray& bytes, bool* ok = nullptr, qsizetype* pos = nullptr)
{
    auto* f = new TAudioFile;
    ByteReader r(bytes.constData(), bytes.size());
    const bool result = f->LoadFromStream(r);
    if (ok) *ok = result;
    if (pos) *pos = r.Position();
    return f;
}

// Goes through SetPfad, so the helper also chooses the type and splits the path the way SetPfad
// does for a fresh record. Tags left out stay empty strings.
TAudioFile fileRecord(const QString& path, const QString& artist = {}, const QString& title = {},
                      const QString& album = {}, const QString& year = {})
{
    TAudioFile f;
    f.SetPfad(path);
    f.SetArtist(artist);
    f.SetTitel(title);
    f.SetAlbum(album);
    f.SetYear(year);
    return f;
}

// Registers itself as the duration probe when constructed and clears the registration when
// destroyed, so it only answers lookups made while it is in scope. It records the last path it was
// asked about and always answers with the fixed seconds.
class FakeProbe final : public TDurationProbe
{
public:
    explicit FakeProbe(double s) : seconds(s) { SetDurationProbe(this); }
    ~FakeProbe() override { SetDurationProbe(nullptr); }
    double LengthSeconds(const QString& f) override
    {
        asked = f;
        return seconds;
    }
    double seconds;
    QString asked;
};

} // namespace

// A fresh record's FileAge of 40300 gives the sort string "201005", which is the year followed by
// the two-digit month.
TEST(AudioFile, FreshAndClearedState)
{
    TAudioFile f;
    EXPECT_EQ(f.Genre(), "Other");
    EXPECT_EQ(f.AudioType(), at_Undef);
    EXPECT_EQ(f.FileAge(), 40300.0);
    EXPECT_EQ(f.FileAgeSortString(), "201005");
    EXPECT_TRUE(f.AudioDataString().isEmpty());
    f.SetPfad("/m/a.mp3");
    f.SetDauer(5);
    f.UpdateAudioDataString();
    f.Clear();
    EXPECT_EQ(f.AudioType(), at_Undef);
    // The loop stops one short of AudioFileStringCount, so the last string slot is not checked
    // after Clear.
    for (int i = 0; i < AudioFileStringCount - 1; ++i)
        EXPECT_TRUE(f.StringSlot(TAudioFileStringIndex(i)).isEmpty()) << i;
    EXPECT_EQ(f.Dauer(), 0);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_TRUE(f.AudioDataString().isEmpty());
}

TEST(AudioFile, SetPfadChoosesTypeOnceAndSplits)
{
    struct Case
    {
        TAudioType before;
        QString path;
        TAudioType type;
        QString ordner, dateiname;
    };
    // The type is only chosen while it is still at_Undef. A fresh record gets at_Url for an http
    // path, with the whole path kept in Ordner and an empty Dateiname. A record already set to
    // at_File splits even a URL at its last slash. A record already set to at_Url keeps a plain
    // path whole. Only file records lose the UrlName.
    const Case cases[] = {
        {at_Undef, "http://radio.example/live", at_Url, "http://radio.example/live", ""},
        {at_Undef, "/Musik/a.mp3", at_File, "/Musik/", "a.mp3"},
        {at_Undef, "a.mp3", at_File, "", "a.mp3"},
        {at_File, "http://host/dir/y.mp3", at_File, "http://host/dir/", "y.mp3"},
        {at_Url, "/Musik/a.mp3", at_Url, "/Musik/a.mp3", ""},
    };
    for (const Case& c : cases) {
        TAudioFile f;
        f.SetAudioType(c.before);
        f.SetUrlName("Name");
        f.SetPfad(c.path);
        EXPECT_EQ(f.AudioType(), c.type) << c.path.toStdString();
        EXPECT_EQ(f.Ordner(), c.ordner) << c.path.toStdString();
        EXPECT_EQ(f.Dateiname(), c.dateiname) << c.path.toStdString();
        EXPECT_EQ(f.Pfad(), c.type == at_File ? c.ordner + c.dateiname : c.path);
        EXPECT_EQ(f.UrlName(), c.type == at_File ? QString() : QString("Name"));
    }
}

TEST(AudioFile, AssignCopiesEverythingAndKeepsUrlName)
{
    TAudioFile a;
    a.GetAudioData("http://s.example/x", "Sender");
    a.SetArtist("A");
    // The copy keeps the type, UrlName, tags, the built display line and FileAge together, not
    // only the path.
    TAudioFile b(a);
    EXPECT_EQ(b.AudioType(), at_Url);
    EXPECT_EQ(b.Pfad(), "http://s.example/x");
    EXPECT_EQ(b.UrlName(), "Sender");
    EXPECT_EQ(b.Artist(), "A");
    EXPECT_EQ(b.AudioDataString(), "Sender (Radiosender)");
    EXPECT_EQ(b.FileAge(), a.FileAge());
}

TEST(AudioFile, DauerToString)
{
    // Worked boundaries: below 60 seconds gives 0:ss, below 3600 gives m:ss, below 72 hours gives
    // h:mm, and beyond that whole days. For example, 259199 gives h = 71 and (259199 / 60) % 60 =
    // 59, so "71:59h". 259200 reaches 72 hours and gives 72 / 24 = 3, so "3 Tage".
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00m"},       {45, "0:45m"},      {59, "0:59m"},        {60, "1:00m"},
        {185, "3:05m"},     {3599, "59:59m"},   {3600, "1:00h"},      {3720, "1:02h"},
        {259199, "71:59h"}, {259200, "3 Tage"}, {1000000, "11 Tage"},
    };
    for (auto [s, text] : cases)
        EXPECT_EQ(DauerToString(s), QString(text)) << s;
    // Written without printf now: the printf forms of every range must still come out.
    auto printed = [](qint64 s) {
        if (s < 60) return QString::asprintf("0:%.2lldm", s);
        if (s < 3600) return QString::asprintf("%lld:%.2lldm", s / 60, s % 60);
        const qint64 h = s / 3600;
        if (h < 72) return QString::asprintf("%lld:%.2lldh", h, (s / 60) % 60);
        return QString::asprintf("%lld Tage", h / 24);
    };
    // Negative inputs, including INT32_MIN and the qint64 minimum, fall into the first branch
    // because they are below 60. The extremes check that the hour and day divisions match the
    // printf forms without overflowing.
    for (qint64 s : {qint64(-1), qint64(-75), qint64(INT32_MIN), qint64(86399), qint64(INT32_MAX),
                     std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(DauerToString(s), printed(s)) << s;
    // Every seventh second up to 400000 passes through all four ranges and their edges. ASSERT
    // stops at the first mismatch instead of reporting thousands of them.
    for (qint64 s = 0; s < 400000; s += 7)
        ASSERT_EQ(DauerToString(s), printed(s)) << s;
}

TEST(AudioFile, ValidFilename)
{
    // Per the cases, '/', '?', '"', '*' and '\\' become '-', ':' becomes ';', '<' and '>' become
    // brackets, '|' becomes '!', and line breaks become spaces. Non-ASCII letters are kept.
    EXPECT_EQ(ValidFilename("AC/DC: Back?"), "AC-DC; Back-");
    EXPECT_EQ(ValidFilename("<a>|\"*\\\n\rb"), "[a]!---  b");
    EXPECT_EQ(ValidFilename("Grüße.mp3"), "Grüße.mp3");
}

TEST(AudioFile, ExtensionAndNonEmptyTitle)
{
    // Only the last dot starts the extension, and a name without a dot has none. A title that is
    // "<N/A>" or only whitespace falls back to the file name without its extension, while " x " is
    // kept untrimmed.
    const std::tuple<QString, QString, QString, QString> cases[] = {
        // name, title, extension, non-empty title
        {"song.mp3", "Song", "mp3", "Song"},      {"song", "", "", "song"},
        {"a.b.flac", "<N/A>", "flac", "a.b"},     {"track01.mp3", "<N/A>", "mp3", "track01"},
        {"track01.mp3", " \t", "mp3", "track01"}, {"track01.mp3", " x ", "mp3", " x "},
    };
    for (const auto& [name, title, ext, nonEmpty] : cases) {
        TAudioFile f = fileRecord("/m/" + name, {}, title);
        EXPECT_EQ(f.Extension(), ext) << name.toStdString();
        EXPECT_EQ(f.NonEmptyTitle(), nonEmpty) << name.toStdString();
    }
}

TEST(AudioFile, FillDataFromFilename)
{
    struct Case
    {
        QString name;
        QString artist, title, album, year; // tags before
        QString eArtist, eTitle, eAlbum, eYear;
    };
    // Underscores become spaces, and " - " splits artist from title. A bracket holding a year
    // fills the year; another bracket fills the album. After a year bracket, a later bracket stays
    // in the title, and after an album bracket only a second bracket can become the year. Text
    // after the brackets is appended to the title. The cases also pin incomplete input: a leading
    // " - ", an unclosed bracket, and a name that starts with a bracket.
    const Case cases[] = {
        {"Queen_-_Bohemian_Rhapsody.mp3", "", "", "", "0", "Queen", "Bohemian Rhapsody", "", ""},
        {"Artist - Title [1999].mp3", "", "", "", "0", "Artist", "Title", "", "1999"},
        {"Artist - Title [Live] [2001] Remix.mp3", "", "", "", "", "Artist", "Title Remix", "Live", "2001"},
        // complete tags are kept
        {"x - y.mp3", "A", "T", "Al", "1990", "A", "T", "Al", "1990"},
        // one missing tag: the tag's artist and title stay, the name fills in only what is empty
        {"x - y.mp3", "A", "T", "", "1990", "A", "T", "", "1990"},
        {"x - y [Live].mp3", "", "T", "", "", "x", "T", "Live", ""},
        {"a.-.b_c.mp3", "", "", "", "0", "a", "b c", "", ""},
        {"a___b - c.mp3", "", "", "", "", "a  b", "c", "", ""},
        {" - Title.mp3", "", "", "", "", "", "- Title", "", ""},
        {"Title [Album.mp3", "", "", "", "", "", "Title Album", "Album", ""},
        {"[2001] Title.mp3", "", "", "", "", "", "[2001] Title", "", ""},
        {"X - T [Live] rest.mp3", "", "", "", "", "X", "T rest", "Live", ""},
        {"X - T [1999] [Live] more.mp3", "", "", "", "", "X", "T [Live] more", "", "1999"},
        {"X - T [Live] [Bonus] x.mp3", "", "", "", "", "X", "T [Bonus] x", "Live", ""},
        {"X - T [-5].mp3", "", "", "", "", "X", "T", "-5", ""},
        {"X - T [Live] [-5] z.mp3", "", "", "", "", "X", "T z", "Live", "-5"},
        {"X - T [2000].mp3", "", "", "Tag Album", "1980", "X", "T", "Tag Album", "1980"},
    };
    for (const Case& c : cases) {
        TAudioFile f = fileRecord("/m/" + c.name, c.artist, c.title, c.album, c.year);
        f.FillDataFromFilename();
        EXPECT_EQ(f.Artist(), c.eArtist) << c.name.toStdString();
        EXPECT_EQ(f.Titel(), c.eTitle) << c.name.toStdString();
        EXPECT_EQ(f.Album(), c.eAlbum) << c.name.toStdString();
        EXPECT_EQ(f.Year(), c.eYear) << c.name.toStdString();
    }
}

TEST(AudioFile, DisplayLineAndCopyName)
{
    TAudioFile f = fileRecord("/m/q.mp3", "Queen", "Bohemian Rhapsody", "A Night at the Opera", "1975");
    f.SetDauer(355);
    f.UpdateAudioDataString();
    // The display line is artist | title, then the album and year in brackets, then the duration
    // in DauerToString form: 355 seconds gives "5:55m". The USB copy name is "artist - title" with
    // the original extension.
    EXPECT_EQ(f.AudioDataString(), "Queen | Bohemian Rhapsody [A Night at the Opera] [1975] | (5:55m)");
    EXPECT_EQ(f.FilenameForUSBCopy(), "Queen - Bohemian Rhapsody.mp3");

    // "<N/A>" as artist is shown as written, but an empty artist or title shows "-". Year "0" and
    // an empty album are left out. With no usable title, the copy name falls back to the file
    // name.
    TAudioFile e = fileRecord("/m/t01.mp3", "<N/A>", "", "", "0");
    e.UpdateAudioDataString();
    EXPECT_EQ(e.AudioDataString(), "<N/A> | - | (0:00m)");
    e.SetArtist("");
    e.UpdateAudioDataString();
    EXPECT_EQ(e.AudioDataString(), "- | - | (0:00m)");
    EXPECT_EQ(e.FilenameForUSBCopy(), "t01.mp3");

    TAudioFile s = fileRecord("/m/x.mp3", "AC/DC", "Back?");
    // The copy name passes artist and title through ValidFilename, so "AC/DC" becomes "AC-DC".
    EXPECT_EQ(s.FilenameForUSBCopy(), "AC-DC - Back-.mp3");

    TAudioFile u;
    u.SetPfad("http://radio.example/");
    u.UpdateAudioDataString();
    EXPECT_EQ(u.AudioDataString(), "- (Radiosender)");
    // Both a station record and a blank record give "//" as the copy name.
    EXPECT_EQ(u.FilenameForUSBCopy(), "//");
    EXPECT_EQ(TAudioFile().FilenameForUSBCopy(), "//");
}

TEST(AudioFile, FileAgeTexts)
{
    TAudioFile f;
    // The fraction is the time of day: 0.75 of a day is 18:00. DateTimeToFileAge is checked as the
    // inverse.
    f.SetFileAge(40300.75); // 2 May 2010, 18:00
    EXPECT_EQ(FileAgeToDateTime(f.FileAge()), QDateTime(QDate(2010, 5, 2), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(DateTimeToFileAge(QDateTime(QDate(2010, 5, 2), QTime(18, 0))), 40300.75);
    EXPECT_EQ(f.FileAgeSortString(), "201005");
    // The default locale is restored right after the check, because EXPECT does not abort the test
    // and other tests depend on the default.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(f.FileAgeString(), "Mai 2010");
    QLocale::setDefault(previous);
    // hostile stored values stay inside the calendar
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        f.SetFileAge(bad);
        EXPECT_EQ(f.FileAgeSortString(), "189912");
    }
}

TEST(AudioFile, MapsTagReaderErrors)
{
    // Several inputs fold into one error, such as the two backup-failure pairs and the
    // unsupported-media range from 30 to 47. Numbers between the known ones map to
    // AUDIOERR_Unknown.
    const std::pair<int, TMyAudioError> cases[] = {
        {0, AUDIOERR_None},
        {9, AUDIOERR_None},
        {29, AUDIOERR_None},
        {1, AUDIO_FILEERR_NoFile},
        {4, AUDIO_FILEERR_FOpenRW},
        {5, AUDIOERR_Unknown},
        {6, AUDIO_FILEERR_SRead},
        {13, AUDIO_MPEGERR_NoFrame},
        {18, AUDIO_OVErr_CommentTooLarge},
        {19, AUDIO_OVErr_BackupFailed},
        {24, AUDIO_OVErr_BackupFailed},
        {20, AUDIO_OVErr_DeleteBackupFailed},
        {25, AUDIO_OVErr_DeleteBackupFailed},
        {21, AUDIOERR_Unknown},
        {22, AUDIO_FlacErr_InvalidFlacFile},
        {23, AUDIO_FlacErr_MetaDataTooLarge},
        {26, AUDIOERR_Unknown},
        {27, AUDIO_ApeErr_InvalidApeFile},
        {28, AUDIO_ApeErr_InvalidApeTag},
        {30, AUDIOERR_UnsupportedMediaFile},
        {31, AUDIOERR_UnsupportedMediaFile},
        {47, AUDIOERR_UnsupportedMediaFile},
        {32, AUDIOERR_Unknown},
        {33, AUDIO_M4aErr_Invalid_TopLevelAtom},
        {45, AUDIO_M4aErr_Invalid_DuplicateTRAK},
        {46, AUDIOERR_Unknown},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(MapAudioError(in), out) << in;
    // AUDIOERR_Unknown has the value 45, yet input 45 maps to a different error, so the mapping is
    // not an identity on the numbers.
    EXPECT_EQ(int(AUDIOERR_Unknown), 45);
}

TEST(AudioFileStream, WritesTheRecordByteForByte)
{
    TAudioFile f = fileRecord("/m/a.mp3", "Queen", "Bö", "", "1975");
    f.SetDauer(355);
    f.SetSize(1234);
    f.SetFileAge(40300.5);
    f.SetGenre("rock");
    // Tags as used here: 0 path, 1 artist, 2 title, 4 duration (i32), 10 size (i32), 11 FileAge
    // (f64), 5 year (u16), 20 a genre index byte, and 40 the end. The genre "rock" is written as
    // index 17 in the list. The empty album gets no field.
    const Bytes fields = Bytes()
                             .str(0, "/m/a.mp3")
                             .str(1, "Queen")
                             .str(2, "B\xC3\xB6")
                             .u8(4)
                             .i32(355)
                             .u8(10)
                             .i32(1234)
                             .u8(11)
                             .f64(40300.5)
                             .u8(5)
                             .u16(1975)
                             .u8(20)
                             .u8(17)
                             .u8(40);
    qint32 n = 0;
    EXPECT_EQ(save(f, {}, &n), Bytes().record(fields).d);
    // The count SaveToStream returns includes the four framing bytes that record() puts before the
    // fields.
    EXPECT_EQ(n, fields.size() + 4);

    // Only what is set is written; a given path replaces Pfad; a genre outside the list is text.
    TAudioFile g = fileRecord("/m/b.mp3", "", "", "Alb", "abc");
    g.SetGenre("Weird");
    // The zero duration gets no field, but size, FileAge and year are written anyway. Year "abc"
    // becomes u16 0, and a genre missing from the list is written as text under tag 21.
    const Bytes gFields = Bytes()
                              .str(0, "/x/y.ogg")
                              .str(3, "Alb")
                              .u8(10)
                              .i32(0)
                              .u8(11)
                              .f64(40300.0)
                              .u8(5)
                              .u16(0)
                              .str(21, "Weird")
                              .u8(40);
    EXPECT_EQ(save(g, "/x/y.ogg"), Bytes().record(gFields).d);

    TAudioFile h = fileRecord("/m/c.mp3", "", "", "", "-5");
    h.SetGenre("");
    // Year "-5" is stored as the 16-bit pattern 65536 - 5 = 65531, and an empty genre is still
    // written as empty text.
    EXPECT_EQ(save(h), Bytes()
                           .record(Bytes()
                                       .str(0, "/m/c.mp3")
                                       .u8(10)
                                       .i32(0)
                                       .u8(11)
                                       .f64(40300.0)
                                       .u8(5)
                                       .u16(65531)
                                       .str(21, "")
                                       .u8(40))
                           .d);
}

TEST(AudioFileStream, RoundTripsYearAndGenre)
{
    struct Case
    {
        QString year, genre;
        QString eYear, eGenre;
    };
    // The year travels as u16, so 70000 comes back as 70000 - 65536 = 4464 and "abc" as "0". An
    // empty year comes back empty. "rock" comes back as the list's spelling "Rock".
    const Case cases[] = {
        {"1999", "Other", "1999", "Other"},
        {"abc", "rock", "0", "Rock"},
        {"", "Synthpop", "", "Synthpop"},
        {"70000", "Nu Disco", "4464", "Nu Disco"},
        {"0", "", "0", ""},
    };
    for (const Case& c : cases) {
        TAudioFile f = fileRecord("/m/a.mp3", "A", "T", "Al", c.year);
        f.SetGenre(c.genre);
        bool ok = false;
        std::unique_ptr<TAudioFile> back(load(save(f), &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(back->Year(), c.eYear) << c.year.toStdString();
        EXPECT_EQ(back->Genre(), c.eGenre) << c.genre.toStdString();
        EXPECT_EQ(back->Pfad(), "/m/a.mp3");
        EXPECT_EQ(back->Album(), "Al");
    }
}

TEST(AudioFileStream, ReadsEveryEncodingAndStopsAtDamage)
{
    struct Case
    {
        const char* what;
        Bytes fields;
        bool ok;
        QString path, artist, genre;
        int dauer;
    };
    // The third str argument selects the encoding. Per the cases, 1 is UTF-16 (a trailing odd byte
    // is dropped), 0 is a single-byte Windows-1252 decoding, and an unknown value falls back to
    // UTF-8. A genre index past the list gives an empty genre. Unknown tags, overlong strings,
    // truncated numbers and a missing end tag all fail, and each keeps the fields read before the
    // damage.
    const Case cases[] = {
        {"utf16",
         Bytes().str(0, QByteArray("/\0m\0/\0a\0", 8), 1).str(1, QByteArray("B\0\xF6\0", 4), 1).u8(40), true,
         "/m/a", "Bö", "Other", 0},
        {"odd utf16 length", Bytes().str(0, QByteArray("/\0a\0x", 5), 1).u8(40), true, "/a", "", "Other", 0},
        {"single byte", Bytes().str(0, "/m/a").str(1, "\xE4", 0).u8(40), true, "/m/a", "ä", "Other", 0},
        {"windows-1252", Bytes().str(0, "/m/a").str(1, "\x80\x9F", 0).u8(40), true, "/m/a", "€Ÿ", "Other", 0},
        {"unknown encoding is utf8", Bytes().str(0, "/m/a").str(1, "\xC3\xA4", 9).u8(40), true, "/m/a", "ä",
         "Other", 0},
        {"genre index beyond the list", Bytes().str(0, "/m/a").u8(20).u8(148).u8(40), true, "/m/a", "", "",
         0},
        {"unknown tag ends the record", Bytes().str(0, "/m/a").u8(6).str(1, "X").u8(40), false, "/m/a", "",
         "Other", 0},
        {"string beyond the end", Bytes().str(0, "/m/a").u8(4).i32(7).u8(1).u8(2).i32(100).raw("ab"), false,
         "/m/a", "", "Other", 7},
        {"cut inside a number", Bytes().str(0, "/m/a").u8(4).u8(1), false, "/m/a", "", "Other", 0},
        {"no end tag", Bytes().str(0, "/m/a"), false, "/m/a", "", "Other", 0},
    };
    for (const Case& c : cases) {
        bool ok = true;
        qsizetype pos = 0;
        const QByteArray bytes = Bytes().record(c.fields).d;
        std::unique_ptr<TAudioFile> f(load(bytes, &ok, &pos));
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(f->Pfad(), c.path) << c.what;
        EXPECT_EQ(f->Artist(), c.artist) << c.what;
        EXPECT_EQ(f->Genre(), c.genre) << c.what;
        EXPECT_EQ(f->Dauer(), c.dauer) << c.what;
        // Even for damaged input, the reader never reports a position past the buffer.
        EXPECT_LE(pos, bytes.size()) << c.what;
    }
}

// Reading a run of records with shared texts gives the same entries as reading each alone, and
// equal texts of consecutive records are one text.
TEST(AudioFileStream, SharedTextsReadAsSeparateOnes)
{
    // The paths cover shared folders, a byte-order mark inside a name, invalid UTF-8 bytes in a
    // folder, no slash, a bare "/", a URL, "://" inside a file path, and an empty path.
    const QByteArray paths[] = {"/m/Ärzte/01 a.mp3",
                                "/m/Ärzte/02 b.mp3",
                                "/m/Ärzte/\xEF\xBB\xBF"
                                "bom.mp3",
                                "/m/\xC3/x.mp3",
                                "/m/\xC3/\x80"
                                "y.mp3",
                                "noslash.mp3",
                                "/",
                                "http://radio.example/a",
                                "/m/b/://x.mp3",
                                "/m/b/c.mp3",
                                "",
                                "/m/b/d.mp3"};
    Bytes all;
    int i = 0;
    for (const QByteArray& p : paths) {
        Bytes fields;
        fields.str(0, p);
        // Every third record has no artist or album. From record 6 on, the album carries an
        // invalid UTF-8 byte. The year and the genre form (text or index) alternate, so
        // consecutive records differ in varying fields.
        if (i % 3 != 2) fields.str(1, "Artist").str(3, i < 6 ? "Album" : "Other \xC3");
        fields.u8(5).u16(i < 4 ? 1999 : 2001);
        if (i % 2)
            fields.str(21, "Polka");
        else
            fields.u8(20).u8(17);
        fields.str(2, QByteArray("Titel ") + char('a' + i)).u8(40);
        all.record(fields);
        ++i;
    }
    all.record(Bytes().str(0, "/u/x.mp3", 1).str(1, "Artist", 0).u8(40)); // other encodings
    // Two readers over the same bytes: one reads each record alone, the other passes the shared
    // TStreamTexts. Both must agree on every result, position, type and string slot.
    ByteReader separate(all.d.constData(), all.size());
    ByteReader together(all.d.constData(), all.size());
    TStreamTexts texts;
    std::vector<std::unique_ptr<TAudioFile>> read;
    while (!separate.AtEnd()) {
        TAudioFile a;
        auto b = std::make_unique<TAudioFile>();
        ASSERT_EQ(a.LoadFromStream(separate), b->LoadFromStream(together, &texts));
        EXPECT_EQ(together.Position(), separate.Position());
        EXPECT_EQ(b->AudioType(), a.AudioType()) << a.Pfad().toStdString();
        for (int s = 0; s < AudioFileStringCount; ++s)
            EXPECT_EQ(b->GetString(TAudioFileStringIndex(s)), a.GetString(TAudioFileStringIndex(s)))
                << a.Pfad().toStdString() << " slot " << s;
        read.push_back(std::move(b));
    }
    ASSERT_EQ(read.size(), std::size(paths) + 1);
    // Pointer equality shows that records 0 and 1 share the storage of their equal folder, artist
    // and year when read with shared texts.
    EXPECT_EQ(read[1]->Ordner().constData(), read[0]->Ordner().constData());
    EXPECT_EQ(read[1]->Artist().constData(), read[0]->Artist().constData());
    EXPECT_EQ(read[1]->Year().constData(), read[0]->Year().constData());
}

TEST(AudioFileStream, ReadsAtMostFortyTags)
{
    Bytes fields;
    // Forty-one duration tags followed by the end tag; the reader accepts at most forty tags per
    // record.
    for (int i = 0; i < 41; ++i)
        fields.u8(4).i32(i);
    fields.u8(40);
    bool ok = true;
    qsizetype pos = 0;
    std::unique_ptr<TAudioFile> f(load(Bytes().record(fields).d, &ok, &pos));
    EXPECT_FALSE(ok);
    EXPECT_EQ(f->Dauer(), 39);
    // The reader stops after 4 framing bytes plus 40 tags of 5 bytes each (tag byte and i32), that
    // is 204. It refuses the 41st tag, so the duration keeps the 40th value, 39.
    EXPECT_EQ(pos, 4 + 40 * 5);
}

TEST(AudioFileData, ReadsFilesAndStations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/";

    TAudioFile station;
    EXPECT_EQ(station.GetAudioData("http://radio.example/live", "Radio X"), AUDIOERR_None);
    EXPECT_TRUE(station.IsUrl());
    EXPECT_EQ(station.UrlName(), "Radio X");
    EXPECT_EQ(station.AudioDataString(), "Radio X (Radiosender)");
    EXPECT_EQ(station.Size(), 0);

    TAudioFile missing;
    EXPECT_EQ(missing.GetAudioData(root + "gone.mp3"), AUDIO_FILEERR_NoFile);
    EXPECT_TRUE(missing.IsFile());
    EXPECT_EQ(missing.Pfad(), root + "gone.mp3");
    EXPECT_TRUE(missing.Artist().isEmpty());
    EXPECT_TRUE(missing.Genre().isEmpty());

    // An unsupported kind still gives the name's data, the size and the date; the size read
    // from the file makes the result "no error".
    const QString odd = root + "Queen_-_Bohemian_Rhapsody [1975].xyz";
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    TAudioFile a;
    EXPECT_EQ(a.GetAudioData(odd), AUDIOERR_None);
    EXPECT_EQ(a.Artist(), "Queen");
    EXPECT_EQ(a.Titel(), "Bohemian Rhapsody");
    EXPECT_EQ(a.Year(), "1975");
    EXPECT_EQ(a.Size(), 5);
    EXPECT_NEAR(a.FileAge(), DateTimeToFileAge(QFileInfo(odd).lastModified()), 1e-6);
    EXPECT_EQ(a.AudioDataString(), "Queen | Bohemian Rhapsody [1975] | (0:00m)");
}

// Tracker modules share their extensions with text files (man pages, Go's go.mod, notes): only a file
// with the format's signature is audio.
TEST(AudioFileData, TrackerExtensionsNeedTheSignature)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Builds a zero-filled buffer of the given size with the magic placed at pos.
    auto at = [](qsizetype pos, const QByteArray& magic, qsizetype size) {
        QByteArray b(size, '\0');
        b.replace(pos, magic.size(), magic);
        return b;
    };
    // A 15-sample Soundtracker module: volumes up to 64, song length 2, then one pattern.
    QByteArray soundtracker(600 + 1024, '\0');
    soundtracker.replace(0, 5, "intro");
    // Each of the 15 sample headers starts at 20 with a 30-byte stride, and its volume byte sits
    // 25 bytes in. Byte 470 holds the song length.
    for (int i = 0; i < 15; ++i)
        soundtracker[20 + 30 * i + 25] = char(64);
    soundtracker[470] = char(2);
    // 33 bytes repeated 60 times gives 1980 bytes, so the text reaches past offset 1084 and can
    // carry "M.K." at 1080.
    const QByteArray text = QByteArray("module example.org/tool\n\ngo 1.21\n").repeated(60);
    QByteArray textWithTag = text;
    textWithTag.replace(1080, 4, "M.K.");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool audio;
    };
    // A magic at the wrong offset (SCRM at 0), a file shorter than its signature, and all zeros
    // are rejected. The XM signature is accepted in either capitalisation, and the .mod extension
    // is matched regardless of case.
    const std::vector<Case> cases = {
        {"a.mod", at(1080, "M.K.", 2000), true},
        {"b.MOD", at(1080, "8CHN", 2000), true},
        {"c.mod", at(1080, "16CH", 2000), true},
        {"d.mod", at(1080, "FLT4", 2000), true},
        {"e.mod", soundtracker, true},
        {"f.mod", textWithTag, true},
        {"go.mod", text, false},
        {"short.mod", "M.K.", false},
        {"zeros.mod", QByteArray(2000, '\0'), false},
        {"a.xm", at(0, "Extended Module: ", 400), true},
        {"b.xm", at(0, "Extended module: ", 400), true},
        {"c.xm", text, false},
        {"a.it", at(0, "IMPM", 400), true},
        {"b.it", "IMP", false},
        {"a.s3m", at(44, "SCRM", 400), true},
        {"b.s3m", at(0, "SCRM", 400), false},
        {"a.mtm", at(0, "MTM\x10", 400), true},
        {"b.mtm", text, false},
        {"a.umx", at(0, QByteArray("\xC1\x83\x2A\x9E", 4), 400), true},
        {"b.umx", text, false},
        {"empty.it", "", false},
        // Other extensions go by the name alone.
        {"notes.mp3", text, true},
        {"notes.txt", text, true},
        {"folder.mod.d/x", text, true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // Creates the subfolder the "folder.mod.d/x" case needs. For the other names this is the
        // temporary folder itself.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(HasAudioSignature(path), c.audio) << c.name;
    }
    // A file that cannot be read is judged by whoever reads it.
    EXPECT_TRUE(HasAudioSignature(dir.filePath("gone.mod")));
}

TEST(AudioFileData, AsksTheDurationProbeWhenTheTagsHaveNone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Artist - Song.xyz";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, 'x'));
    }
    TAudioFile a;
    {
        // The probe must stay alive across GetAudioData, because leaving the block unregisters it.
        FakeProbe probe(354.6);
        a.GetAudioData(path);
        EXPECT_EQ(probe.asked, path);
    }
    // The probe's 354.6 seconds is rounded to 355.
    EXPECT_EQ(a.Dauer(), 355);
    {
        FakeProbe probe(-1); // the engine cannot open it
        a.GetAudioData(path);
    }
    // A negative answer from the probe leaves the duration at 0.
    EXPECT_EQ(a.Dauer(), 0);
    EXPECT_EQ(a.GetBassDauer(7), 7); // no probe: the fallback
}

TEST(AudioFileData, YearOfDatesAndNumbers)
{
    // Per the cases, the year is the number before "-", "/" or "T", and surrounding spaces are
    // ignored. An all-zero date, an empty text or non-digits give "0". Plain numbers of any length
    // and sign are kept, and a day-first date gives "0".
    const std::pair<QString, QString> cases[] = {
        {"1999", "1999"},    {"2004-05-01", "2004"}, {"2004-05-01T07:00:00Z", "2004"},
        {"2004/05", "2004"}, {" 2004-05 ", "2004"},  {"0000-00-00", "0"},
        {"", "0"},           {"199x", "0"},          {"abc", "0"},
        {"12", "12"},        {"20041", "20041"},     {"-2004", "-2004"},
        {"05/01/2004", "0"},
    };
    for (const auto& [text, year] : cases)
        EXPECT_EQ(YearFromTagText(text), year) << text.toStdString();
}

TEST(AudioFileData, YearOfFullDatesInFilesMadeByFfmpeg)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ID3v2.4 TDRC, Vorbis DATE, FLAC DATE and the MP4 day atom, each holding a whole date.
    const std::pair<const char*, QStringList> files[] = {
        {"a.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "4"}},
        {"a.ogg", {"-c:a", "libvorbis"}},
        {"a.flac", {"-c:a", "flac"}},
        {"a.m4a", {"-c:a", "aac", "-movflags", "+faststart"}},
    };
    for (const auto& [name, codec] : files) {
        const QString path = dir.path() + "/" + name;
        // MakeAudioFile writes a one-second tone with the given codec arguments and metadata. Each
        // file must come back with its title and only the year of the full date.
        ASSERT_TRUE(
            sonavo::test::MakeAudioFile(path, "sine=duration=1", codec, {"date=2004-05-01", "title=Tür"}))
            << name;
        TAudioFile f;
        f.GetAudioData(path);
        EXPECT_EQ(f.Titel(), "Tür") << name;
        EXPECT_EQ(f.Year(), "2004") << name;
    }
}

TEST(AudioFileData, FileAgeIsTheModificationTimeInLocalTime)
{
    // GetAudioData and the refresh take the time with one stat; it must be the file's local
    // modification time to the millisecond, as the library stored it before (a refresh compares it).
    QTemporaryDir dir;
    const QString path = dir.filePath("age.wav");
    // Creates the empty file once; the temporary QFile closes it at the end of the line.
    QFile(path).open(QIODevice::WriteOnly);
    // Times with milliseconds, a leap day and various years check that FileAge keeps the local
    // modification time to the millisecond.
    const std::vector<QDateTime> times{QDateTime(QDate(2020, 7, 1), QTime(12, 34, 56, 789)),
                                       QDateTime(QDate(2021, 3, 28), QTime(1, 59, 59, 999)),
                                       QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 500)),
                                       QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 1)),
                                       QDateTime(QDate(1980, 1, 1), QTime(0, 0))};
    for (const QDateTime& t : times) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
        f.close();
        double age = -1;
        // FileAgeOfFile reports success and fills age only for an existing regular file. The
        // missing path and the folder below both fail.
        ASSERT_TRUE(FileAgeOfFile(path, age));
        EXPECT_EQ(age, DateTimeToFileAge(QFileInfo(path).lastModified())) << t.toString().toStdString();
        TAudioFile a;
        a.GetAudioData(path);
        EXPECT_EQ(a.FileAge(), age) << t.toString().toStdString();
    }
    double age = 0;
    EXPECT_FALSE(FileAgeOfFile(dir.filePath("missing.wav"), age));
    EXPECT_FALSE(FileAgeOfFile(dir.path(), age)); // a folder is no file
}

/*
 * Audio file records for the library. TAudioFile holds a path split into folder and file name, tag
 * texts, a duration, a size and a file age counted in days. It is filled either from the file
 * through the tag reader facade (GetAudioData) or from a tagged binary record (LoadFromStream),
 * and SaveToStream writes it back. When tags leave fields empty, FillDataFromFilename takes
 * artist, title, album and year from the file name, and UpdateAudioDataString builds the display
 * line from the result. Loading many records can share one TStreamTexts, so that repeated folders,
 * artists, albums, genres and years are decoded once.
 */
#include "library/audiofile.h"

#include "library/bytestream.h"
#include "library/singlebyte.h"

#include "tags/general_audio_file.h"
#include "tags/id3_genres.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <time.h>
#endif

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace sonavo::library {

namespace {

// The process-wide duration probe, held as a raw pointer. Null means GetBassDauer always returns
// its fallback.
std::atomic<TDurationProbe*> gDurationProbe{nullptr};

// kOther is the genre of a newly constructed record. kNotAvailable is a title or artist text that
// counts as missing.
const QString kOther = QStringLiteral("Other");
const QString kNotAvailable = QStringLiteral("<N/A>");

// The byte written before each field of a stored record. SaveToStream writes these values and
// LoadDataFromStream switches on them, so changing one makes records written earlier unreadable.
enum StreamTag : quint8
{
    tagPath = 0,
    tagArtist = 1,
    tagTitle = 2,
    tagAlbum = 3,
    tagDauer = 4,
    tagYear = 5,
    tagSize = 10,
    tagFileAge = 11,
    tagGenreIndex = 20,
    tagGenreText = 21,
    tagEnd = 40,
};
// Upper bound on the fields read from one record, so a record without tagEnd cannot keep the
// reader looping.
constexpr int kMaxTags = 40;

bool isTrimmable(QChar c)
{
    // Any UTF-16 unit up to 32 counts: the space, tab, line breaks and the other control
    // characters.
    return c.unicode() <= 32;
}

// Trims blanks and control characters at both ends.
QString trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmable(s[b]))
        ++b;
    while (e > b && isTrimmable(s[e - 1]))
        --e;
    // When nothing is trimmed, s itself is returned instead of a substring.
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

// A decimal integer with optional blanks before it and an optional sign; none when the text is
// not such a number or leaves the 32-bit range.
std::optional<qint32> toInt(const QString& s)
{
    // Example: "  -12" gives -12. "12 " gives none, because only leading blanks are skipped and a
    // trailing one is not a digit. "+" alone gives none, because no digit follows the sign.
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    if (i == s.size()) return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
        // Stops as soon as the value passes 2^31, before a long digit string could overflow
        // qint64. 2^31 itself is let through so that "-2147483648" works; "+2147483648" is then
        // rejected below.
        if (v > qint64(1) << 31) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<qint32>(v);
}

qint32 strToIntDef(const QString& s, qint32 def)
{
    return toInt(s).value_or(def);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Position of the extension's dot in a name, or -1.
qsizetype extensionDot(const QString& name)
{
    // Stops at a path delimiter, so a dot in a folder name does not count: "/a.b/c" gives -1, and
    // "x.tar.gz" gives the last dot.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == u'.') return i;
        if (IsPathDelimiter(name[i])) return -1;
    }
    return -1;
}

QString withoutExtension(const QString& name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

qsizetype lastDelimiter(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path[i])) return i;
    return -1;
}

void writeString(ByteWriter& w, quint8 tag, const QString& s)
{
    // Stored layout: tag byte, encoding byte 2, 32-bit byte length, then the UTF-8 bytes. decode
    // treats every encoding other than 0 and 1 as UTF-8.
    const QByteArray utf8 = s.toUtf8();
    w.WriteU8(tag);
    w.WriteU8(2);
    w.WriteU32(static_cast<quint32>(utf8.size()));
    w.WriteBytes(utf8.constData(), utf8.size());
}

QString decode(quint8 encoding, const char* bytes, quint32 length)
{
    // Encoding 1 is 16-bit units with the low byte first. A length of 5 gives 2 characters, and
    // the odd last byte is ignored.
    switch (encoding) {
    case 1: {
        const qsizetype n = length / 2;
        QString out(n, Qt::Uninitialized);
        QChar* d = out.data();
        for (qsizetype i = 0; i < n; ++i)
            d[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)));
        return out;
    }
    case 0:
        // Encoding 0 is a single-byte text handed to DecodeSingleByte.
        return DecodeSingleByte(QByteArrayView(bytes, length));
    default:
        return QString::fromUtf8(bytes, length);
    }
}

bool readString(ByteReader& r, QString& out)
{
    quint8 encoding = 0;
    quint32 length = 0;
    const char* bytes = nullptr;
    // Fails when the encoding, the length or that many bytes cannot be read; out is then left
    // unchanged.
    if (!r.ReadU8(encoding) || !r.ReadU32(length) || !r.ReadSpan(static_cast<qint64>(length), bytes))
        return false;
    out = decode(encoding, bytes, length);
    return true;
}

bool sameBytes(const TStreamTexts::Slot& slot, quint8 encoding, const char* bytes, quint32 length)
{
    // An empty slot never matches, so the first text read into a slot is always decoded.
    return slot.Bytes && slot.Encoding == encoding && slot.Length == length &&
           std::memcmp(slot.Bytes, bytes, length) == 0;
}

// Reads a text; the same bytes as in the slot give the slot's text.
bool readShared(ByteReader& r, TStreamTexts::Slot& slot, QString& out)
{
    quint8 encoding = 0;
    quint32 length = 0;
    const char* bytes = nullptr;
    if (!r.ReadU8(encoding) || !r.ReadU32(length) || !r.ReadSpan(static_cast<qint64>(length), bytes))
        return false;
    // The slot keeps the pointer ReadSpan returned and compares against it later, so that memory
    // must stay valid as long as the slot is reused.
    if (!sameBytes(slot, encoding, bytes, length))
        slot = {encoding, bytes, length, decode(encoding, bytes, length)};
    out = slot.Text;
    return true;
}

// The genre names by index, decoded once.
const QString& genreText(quint8 index)
{
    // Built on the first call; the language makes that initialization happen once even with
    // several threads. Any quint8 is a valid index into the 256 names.
    static const std::array<QString, 256> names = [] {
        std::array<QString, 256> n;
        for (int i = 0; i < 256; ++i)
            n[size_t(i)] = QString::fromUtf8(sonavo::tags::ID3Genres[quint8(i)].data(),
                                             qsizetype(sonavo::tags::ID3Genres[quint8(i)].size()));
        return n;
    }();
    return names[index];
}

QString fromTag(const std::string& s)
{
    // NUL characters inside a tag text are dropped, so they don't end up in the record's strings.
    QString q = QString::fromStdString(s);
    q.remove(QChar(0));
    return q;
}

} // namespace

TMyAudioError MapAudioError(int e)
{
    using namespace sonavo::tags;
    // Maps the tag library's codes to TMyAudioError. A file without a tag counts as success, and
    // writing that is not supported counts as an unsupported file.
    switch (e) {
    case FileErr_None:
    case Mp3ERR_NoTag:
    case ApeErr_NoTag:
        return AUDIOERR_None;
    case OVErr_BackupFailed:
    case FlacErr_BackupFailed:
        return AUDIO_OVErr_BackupFailed;
    case OVErr_DeleteBackupFailed:
    case FlacErr_DeleteBackupFailed:
        return AUDIO_OVErr_DeleteBackupFailed;
    case FlacErr_InvalidFlacFile:
        return AUDIO_FlacErr_InvalidFlacFile;
    case FlacErr_MetaDataTooLarge:
        return AUDIO_FlacErr_MetaDataTooLarge;
    case ApeErr_InvalidApeFile:
        return AUDIO_ApeErr_InvalidApeFile;
    case ApeErr_InvalidTag:
        return AUDIO_ApeErr_InvalidApeTag;
    case WmaErr_WritingNotSupported:
    case WavErr_WritingNotSupported:
    case FileErr_NotSupportedFileType:
        return AUDIOERR_UnsupportedMediaFile;
    default:
        break;
    }
    // Codes in these two ranges are cast unchanged, so their numbers must match the TMyAudioError
    // values of the same meaning.
    if (e >= FileErr_NoFile && e <= FileErr_FileOpenRW) return static_cast<TMyAudioError>(e);
    if (e >= MP3ERR_StreamRead && e <= OVErr_CommentTooLarge) return static_cast<TMyAudioError>(e);
    // The M4A range is shifted onto its own block: M4aErr_Invalid_TopLevelAtom + 2 becomes
    // AUDIO_M4aErr_Invalid_TopLevelAtom + 2.
    if (e >= M4aErr_Invalid_TopLevelAtom && e <= M4aErr_Invalid_DuplicateTRAK)
        return static_cast<TMyAudioError>(AUDIO_M4aErr_Invalid_TopLevelAtom +
                                          (e - M4aErr_Invalid_TopLevelAtom));
    return AUDIOERR_Unknown;
}

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The four bytes at 1080 of a 31-sample module: "M.K." and the tags of the trackers that followed it.
bool IsModTag(const char* t)
{
    // Besides the fixed tags, channel-count tags are accepted: a digit and "CHN" such as "6CHN",
    // or two digits and "CH" or "CN" such as "16CH".
    static const char* const kTags[] = {"M.K.", "M!K!", "M&K!", "N.T.", "FEST", "NSMS",
                                        "LARD", "PATT", "OKTA", "OCTA", "CD81", "CD61"};
    for (const char* tag : kTags)
        if (std::memcmp(t, tag, 4) == 0) return true;
    const std::string_view head(t, 3);
    if ((head == "FLT" || head == "EXO" || head == "TDZ") && digit(t[3])) return true;
    if (head == "FA0" && digit(t[3])) return true;
    if (digit(t[0]) && std::memcmp(t + 1, "CHN", 3) == 0) return true;
    return digit(t[0]) && digit(t[1]) &&
           (std::memcmp(t + 2, "CH", 2) == 0 || std::memcmp(t + 2, "CN", 2) == 0);
}

// The first Soundtracker modules have 15 samples and no tag: their header's fixed fields must fit
// (volumes as 16-bit words up to 64, a song length of 1 to 128 positions, pattern numbers below 128)
// and at least one pattern must follow. A text file has no zero bytes and fails at once.
bool IsSoundtrackerModule(const QByteArray& h, qint64 size)
{
    // At least one 1024-byte pattern must follow the 600-byte header, so the file must hold at
    // least 1624 bytes.
    if (h.size() < 600 || size < 600 + 1024) return false;
    for (int i = 0; i < 15; ++i) {
        // Sample i's 30-byte record starts at 20 + 30 * i, and its volume word sits 24 bytes in:
        // for the last sample, bytes 464 and 465. The first byte must be zero and the second at
        // most 64.
        const int volume = 20 + 30 * i + 24;
        if (h[volume] != 0 || quint8(h[volume + 1]) > 64) return false;
    }
    // The song length is byte 470, and the 128-byte position table runs from 472 to 599.
    const int length = quint8(h[470]);
    if (length < 1 || length > 128) return false;
    for (int i = 472; i < 600; ++i)
        if (quint8(h[i]) >= 128) return false;
    return true;
}

} // namespace

bool HasAudioSignature(const QString& aFilename)
{
    // Returns false only for a tracker extension whose header does not match; every other case, an
    // unreadable file included, returns true.
    const qsizetype dot = aFilename.lastIndexOf(u'.');
    // A '/' after the last dot means the dot is in a folder name, so the file has no extension to
    // check.
    if (dot < 0 || aFilename.indexOf(u'/', dot) >= 0) return true;
    const QString ext = aFilename.mid(dot + 1).toLower();
    if (ext != u"mod" && ext != u"xm" && ext != u"it" && ext != u"s3m" && ext != u"mtm" && ext != u"umx")
        return true;
    QFile file(aFilename);
    if (!file.open(QIODevice::ReadOnly)) return true; // judged by whoever reads it
    const QByteArray h = file.read(1084);
    auto at = [&](qsizetype pos, std::string_view magic) {
        return h.size() >= pos + qsizetype(magic.size()) &&
               std::memcmp(h.constData() + pos, magic.data(), magic.size()) == 0;
    };
    // The first 17 bytes are lowercased before comparing, so the case of the header text does not
    // matter.
    if (ext == u"xm") return h.size() >= 17 && h.left(17).toLower() == "extended module: ";
    if (ext == u"it") return at(0, "IMPM");
    if (ext == u"s3m") return at(44, "SCRM");
    if (ext == u"mtm") return at(0, "MTM");
    if (ext == u"umx") return at(0, "\xC1\x83\x2A\x9E"); // an Unreal package
    // The tag at 1080 needs all 1084 bytes to have been read. Without it, the header is tried as
    // the older 15-sample layout.
    return (h.size() >= 1084 && IsModTag(h.constData() + 1080)) || IsSoundtrackerModule(h, file.size());
}

void SetDurationProbe(TDurationProbe* aProbe)
{
    // Only the pointer is stored. The probe must stay alive for as long as GetBassDauer can load
    // it, until it is replaced or cleared here.
    gDurationProbe.store(aProbe);
}

TDurationProbe* DurationProbe()
{
    return gDurationProbe.load();
}

bool IsPathDelimiter(QChar c)
{
#ifdef Q_OS_WIN
    // On Windows, the drive colon also ends a folder part.
    return c == u'\\' || c == u':';
#else
    return c == u'/';
#endif
}

namespace {
// Decimal digits of v (at least `width`, zero-padded) at the end of buf; returns the first.
char* putNumber(char* end, qint64 v, int width)
{
    // Writes backwards towards the start of the buffer; width 2 and v 5 give "05". The do-while
    // writes at least one digit, so 0 with width 1 gives "0". The caller must leave room for every
    // digit.
    char* p = end;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
        --width;
    } while (v > 0 || width > 0);
    return p;
}
} // namespace

QString YearFromTagText(const QString& s)
{
    // Examples: "2004-05-01" gives "2004" from the first four digits. "12345" has a fifth digit
    // and goes to the plain parse below, giving "12345". "abc" gives "0".
    const QString t = s.trimmed();
    // Taggers and ffmpeg write full dates into ID3v2.4 TDRC, Vorbis DATE and MP4 day atoms.
    if (t.size() >= 4 && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]) &&
        (t.size() == 4 || !isDigit(t[4])))
        return QString::number(t.left(4).toInt());
    return QString::number(strToIntDef(s, 0));
}

QString DauerToString(qint64 s)
{
    // Negative durations keep the printf rendering of the value.
    if (s < 0) return QString::asprintf("0:%.2lld%s", s, "m"); // the format's own rendering
    char buf[48];
    char* const end = buf + sizeof buf;
    char* p = end;
    // Examples: 45 gives "0:45m". 125 gives "2:05m". 3725 gives "1:02h", because only whole
    // minutes are shown. From 72 hours on, only whole days are shown: 259200 seconds gives "3
    // Tage".
    if (s < 60) {
        *--p = 'm';
        p = putNumber(p, s, 2);
        *--p = ':';
        *--p = '0';
    } else if (s < 3600) {
        *--p = 'm';
        p = putNumber(p, s % 60, 2);
        *--p = ':';
        p = putNumber(p, s / 60, 1);
    } else if (const qint64 h = s / 3600; h < 72) {
        *--p = 'h';
        p = putNumber(p, (s / 60) % 60, 2);
        *--p = ':';
        p = putNumber(p, h, 1);
    } else {
        const char tage[] = " Tage";
        p -= sizeof tage - 1;
        std::memcpy(p, tage, sizeof tage - 1);
        p = putNumber(p, h / 24, 1);
    }
    return QString::fromLatin1(p, end - p);
}

QString ValidFilename(const QString& s)
{
    // Replaces the characters file systems reject or treat specially: "AC/DC: Live?" becomes
    // "AC-DC; Live-". Line breaks become spaces, and the length never changes.
    QString r = s;
    for (QChar& c : r) {
        switch (c.unicode()) {
        case 10:
        case 13:
            c = u' ';
            break;
        case u'"':
        case u'*':
        case u'/':
        case u'?':
        case u'\\':
            c = u'-';
            break;
        case u':':
            c = u';';
            break;
        case u'<':
            c = u'[';
            break;
        case u'>':
            c = u']';
            break;
        case u'|':
            c = u'!';
            break;
        default:
            break;
        }
    }
    return r;
}

namespace {
// Day 0 of the file age scale. An age is the number of days from it, with the time of day as the
// fraction.
const QDate kFileAgeEpoch(1899, 12, 30);
constexpr double kMaxFileAge = 2958465.0; // 31 Dec 9999

#ifdef Q_OS_UNIX
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Counts years from March, so the leap day falls at the end of a year. A 400-year era holds
    // 146097 days, and 719468 is the day number of 1970-01-01 on this count, which makes that date
    // 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}
#endif

} // namespace

bool FileAgeOfFile(const QString& path, double& age)
{
#ifdef Q_OS_UNIX
    // Uses the modification time from stat, broken into local time, with millisecond precision. A
    // missing path or one that is not a regular file gives false and leaves age unchanged.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct tm local;
    const time_t seconds = st.st_mtim.tv_sec;
    if (!localtime_r(&seconds, &local)) return false;
    // Subtracting the epoch's own day number gives days since kFileAgeEpoch, the same scale
    // DateTimeToFileAge uses.
    static const qint64 epoch = daysFromCivil(1899, 12, 30);
    const qint64 days =
        daysFromCivil(qint64(local.tm_year) + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) -
        epoch;
    const int ms =
        (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + int(st.st_mtim.tv_nsec / 1000000);
    // Example: 18:00:00 on the day after the epoch gives 1 + 64800000 / 86400000 = 1.75.
    age = static_cast<double>(days) + ms / 86400000.0;
    return true;
#else
    const QFileInfo info(path);
    const QDateTime modified = info.isFile() ? info.lastModified() : QDateTime();
    if (!modified.isValid()) return false;
    age = DateTimeToFileAge(modified);
    return true;
#endif
}

double DateTimeToFileAge(const QDateTime& dt)
{
    // An invalid date and time gives 0.0, the epoch itself. Otherwise the whole days plus the
    // fraction of the day: noon on the day after the epoch gives 1.5.
    if (!dt.isValid()) return 0.0;
    const qint64 days = kFileAgeEpoch.daysTo(dt.date());
    return static_cast<double>(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FileAgeToDateTime(double age)
{
    // Stored values come from outside; keep them inside the calendar the program can show.
    if (!std::isfinite(age) || age > kMaxFileAge || age < -kMaxFileAge) age = 0.0;
    // Whole days and the fraction are taken apart, and the fraction's sign is dropped. -1.25 gives
    // the day before the epoch at 06:00.
    const double whole = std::trunc(age);
    qint64 ms = std::llround(std::fabs(age - whole) * 86400000.0);
    // Rounding a fraction just below 1 can reach a full day's milliseconds, which is not a valid
    // time of day; it is capped at the last millisecond.
    if (ms >= 86400000) ms = 86399999;
    return QDateTime(kFileAgeEpoch.addDays(static_cast<qint64>(whole)),
                     QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TAudioFile::TAudioFile()
{
    // Clear leaves the genre empty. Only a newly constructed record starts with kOther.
    Clear();
    FStrings[siGenre] = kOther;
}

TAudioFile::TAudioFile(const TAudioFile& aAudioFile) : TAudioFile()
{
    Assign(aAudioFile);
}

void TAudioFile::Clear()
{
    FAudioType = at_Undef;
    for (QString& s : FStrings)
        s.clear();
    FDauer = 0;
    FAudioDataString.clear();
    FFileSize = 0;
    FFileAge = 40300.0;
}

void TAudioFile::Assign(const TAudioFile& a)
{
    // The type is copied before SetPfad, so the path is split by the source's type instead of
    // being guessed again. SetPfad clears the URL name for files, which is why the URL name is
    // copied last.
    if (&a == this) return;
    FFileSize = a.FFileSize;
    FFileAge = a.FFileAge;
    FDauer = a.FDauer;
    FStrings[siTitel] = a.FStrings[siTitel];
    FStrings[siArtist] = a.FStrings[siArtist];
    FStrings[siAlbum] = a.FStrings[siAlbum];
    FStrings[siGenre] = a.FStrings[siGenre];
    FStrings[siYear] = a.FStrings[siYear];
    FAudioType = a.FAudioType;
    FAudioDataString = a.FAudioDataString;
    SetPfad(a.Pfad());
    FStrings[siUrlName] = a.FStrings[siUrlName];
}

QString TAudioFile::GetString(TAudioFileStringIndex aIndex) const
{
    // The file age is shown as month name and year in the current locale; every other index
    // returns the stored text.
    if (aIndex == siFileAge)
        return QLocale().toString(FileAgeToDateTime(FFileAge).date(), QStringLiteral("MMMM yyyy"));
    return FStrings[aIndex];
}

QString TAudioFile::Pfad() const
{
    // For a URL, the folder slot holds the whole address.
    if (FAudioType == at_File) return FStrings[siOrdner] + FStrings[siDateiname];
    return FStrings[siOrdner];
}

void TAudioFile::SetPfad(const QString& aValue)
{
    // The type is decided only while it is still undefined; later calls keep it, whatever the new
    // value looks like.
    if (FAudioType == at_Undef) FAudioType = aValue.contains(QStringLiteral("://")) ? at_Url : at_File;
    if (FAudioType == at_File) {
        // Example: "/music/a.mp3" gives folder "/music/" and name "a.mp3". A path without a
        // delimiter gives an empty folder and the whole text as the name.
        const qsizetype d = lastDelimiter(aValue);
        FStrings[siOrdner] = aValue.left(d + 1);
        FStrings[siDateiname] = aValue.mid(d + 1);
        FStrings[siUrlName].clear();
    } else if (FAudioType == at_Url) {
        FStrings[siOrdner] = aValue;
        FStrings[siDateiname].clear();
    }
}

QString TAudioFile::Extension() const
{
    const QString& name = FStrings[siDateiname];
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString TAudioFile::FileAgeSortString() const
{
    // Year and month zero-padded as yyyymm, so comparing the strings orders records by time.
    const QDate d = FileAgeToDateTime(FFileAge).date();
    return QString::asprintf("%04d%02d", d.year(), d.month());
}

QString TAudioFile::NonEmptyTitle() const
{
    const QString& t = FStrings[siTitel];
    // A blank title or kNotAvailable falls back to the file name without its extension: "song.mp3"
    // gives "song".
    if (trimmed(t).isEmpty() || t == kNotAvailable) return withoutExtension(FStrings[siDateiname]);
    return t;
}

QString TAudioFile::FilenameForUSBCopy() const
{
    // Records that are not files give "//" instead of a name.
    if (FAudioType != at_File) return QStringLiteral("//");
    QString r;
    // Example: artist "AC/DC", title "T?" and file "t.mp3" give "AC-DC - T-.mp3". Without a usable
    // artist, only title and extension are used.
    if (trimmed(Artist()).isEmpty() || Artist() == kNotAvailable)
        r = NonEmptyTitle() + u'.' + Extension();
    else
        r = Artist() + QStringLiteral(" - ") + NonEmptyTitle() + u'.' + Extension();
    r = ValidFilename(r);
    if (r.isEmpty()) r = ValidFilename(Dateiname());
    return r;
}

void TAudioFile::SetNewDriveChar(const QString& aOldRoot, const QString& aNewRoot)
{
    QString& o = FStrings[siOrdner];
    // Only a folder starting with aOldRoot changes. With old "/media/a/" and new "/media/b/", the
    // folder "/media/a/x/" becomes "/media/b/x/".
    if (aOldRoot.isEmpty() || aOldRoot == aNewRoot || !o.startsWith(aOldRoot)) return;
    o = aNewRoot + o.mid(aOldRoot.size());
}

void TAudioFile::UpdateAudioDataString()
{
    // Example: artist "A", empty title, album "B", year "0" and 125 seconds give "A | - [B] |
    // (2:05m)". Album and year are left out when empty, and so is a year of "0".
    if (FAudioType == at_File) {
        const QString& artist = Artist();
        const QString& titel = Titel();
        const QString& album = Album();
        const QString& year = Year();
        const QString dauer = DauerToString(FDauer);
        const bool withYear = !year.isEmpty() && year != u"0";
        QString s;
        s.reserve(artist.size() + titel.size() + album.size() + year.size() + dauer.size() + 16);
        if (artist.isEmpty())
            s += u'-';
        else
            s += artist;
        s += u" | ";
        if (titel.isEmpty())
            s += u'-';
        else
            s += titel;
        s += u' ';
        if (!album.isEmpty()) {
            s += u'[';
            s += album;
            s += u"] ";
        }
        if (withYear) {
            s += u'[';
            s += year;
            s += u"] ";
        }
        s += u"| (";
        s += dauer;
        s += u')';
        FAudioDataString = std::move(s);
    } else {
        // Stations show their name, or "-" without one, followed by "(Radiosender)".
        FAudioDataString =
            (UrlName().isEmpty() ? QStringLiteral("-") : UrlName()) + QStringLiteral(" (Radiosender)");
    }
}

void TAudioFile::ClearTagData()
{
    // Path, type, size and file age are kept. The genre becomes empty, not kOther.
    FStrings[siArtist].clear();
    FStrings[siTitel].clear();
    FStrings[siAlbum].clear();
    FStrings[siYear].clear();
    FStrings[siGenre].clear();
    FDauer = 0;
    FAudioDataString.clear();
}

qint32 TAudioFile::GetBassDauer(qint32 aFallback) const
{
    TDurationProbe* probe = DurationProbe();
    // Returns the fallback for URLs, without a probe, or when the path is not an existing file.
    if (FAudioType != at_File || !probe) return aFallback;
    const QString path = Pfad();
    if (!QFileInfo(path).isFile()) return aFallback;
    const double seconds = probe->LengthSeconds(path);
    // The negated comparison rejects both negative values and NaN. Other values are rounded: 3.6
    // seconds gives 4.
    if (!(seconds >= 0.0) || seconds > double(INT32_MAX)) return aFallback;
    return static_cast<qint32>(std::llround(seconds));
}

TMyAudioError TAudioFile::GetAudioData(const QString& AFilename, const QString& AUrlName)
{
    // A non-empty aUrlName makes the record a station even when the path has no "://".
    SetPfad(AFilename);
    if (!AUrlName.isEmpty()) {
        SetUrlName(AUrlName);
        FAudioType = at_Url;
        UpdateAudioDataString();
    }
    if (FAudioType == at_Url) {
        FDauer = 0;
        FFileSize = 0;
        // Stations get no duration or size, and the current time as their age.
        FFileAge = DateTimeToFileAge(QDateTime::currentDateTime());
        return AUDIOERR_None;
    }
    TMyAudioError result = AUDIOERR_None;
    try {
        // A missing path or one that is not a regular file ends the read with NoFile and cleared
        // tags.
        if (!FileAgeOfFile(AFilename, FFileAge)) {
            ClearTagData();
            return AUDIO_FILEERR_NoFile;
        }
        {
            const sonavo::tags::TGeneralAudioFile tags(AFilename.toStdString());
            result = MapAudioError(tags.LastError());
            const bool wma = tags.FileType() == sonavo::tags::at_Wma;
            // For an invalid file, the tags are cleared first; the setters below then take
            // whatever the facade reports.
            if (tags.FileType() == sonavo::tags::at_Invalid) ClearTagData();
            // For WMA, the probe is asked first, and the tag's duration is only its fallback.
            if (wma) FDauer = GetBassDauer(tags.BaseAudioFile() ? tags.BaseAudioFile()->Duration() : 0);
            SetArtist(fromTag(tags.Artist()));
            SetTitel(fromTag(tags.Title()));
            SetAlbum(fromTag(tags.Album()));
            SetYear(YearFromTagText(QString::fromStdString(tags.Year())));
            SetGenre(QString::fromStdString(tags.Genre()));
            // Runs after the tag setters, so the file name fills in only what the tags left empty.
            FillDataFromFilename();
            // Keeps only the low 32 bits of the size: a file of 2^32 + 10 bytes gives 10.
            FFileSize = static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(tags.FileSize())));
            // Other types use the tag duration, and ask the probe only when the tag gives 0.
            if (!wma) FDauer = tags.Duration() != 0 ? tags.Duration() : GetBassDauer(0);
            UpdateAudioDataString();
        }
        // A size of zero is checked again through the file system. The result is replaced: None or
        // FOpenR when the file exists, NoFile when it does not.
        if (FFileSize == 0) {
            if (QFileInfo::exists(AFilename)) {
                result = AUDIOERR_None;
                QFile f(AFilename);
                if (f.open(QIODevice::ReadOnly))
                    FFileSize = static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(f.size())));
                else
                    result = AUDIO_FILEERR_FOpenR;
            } else {
                result = AUDIO_FILEERR_NoFile;
            }
        }
    } catch (...) {
        // On any exception, size and tags are cleared; the path and file age already set are kept.
        FFileSize = 0;
        ClearTagData();
        return AUDIOERR_Unknown;
    }
    return result;
}

void TAudioFile::FillDataFromFilename()
{
    // Example: "Foo_Bar - Song [Best Of] [1999].mp3" gives artist "Foo Bar", title "Song", album
    // "Best Of" and year "1999". Each goes only into a field that is still empty.
    if (FAudioType != at_File) return;
    // Nothing to fill when all four fields are present and the year is not "0".
    if (!Artist().isEmpty() && !Titel().isEmpty() && !Album().isEmpty() && !Year().isEmpty() &&
        Year() != u"0")
        return;
    QString n = withoutExtension(Dateiname());
    n.replace(u'_', u' ');
    n.replace(QStringLiteral(".-."), QStringLiteral(" - "));
    n.replace(QStringLiteral("  "), QStringLiteral(" "));
    n = trimmed(n);

    QString t;
    const qsizetype p = n.indexOf(QStringLiteral(" - "));
    // A " - " at the very start does not split, so the whole name becomes the title.
    if (p > 0) {
        if (Artist().isEmpty()) SetArtist(trimmed(n.left(p)));
        t = trimmed(n.mid(p + 3));
    } else {
        t = n;
    }

    QString a, y;
    const qsizetype b = t.indexOf(u'[');
    // A '[' at the very start is not split off.
    if (b > 0) {
        QString r = t.mid(b + 1);
        t = trimmed(t.left(b));
        const qsizetype close = r.indexOf(u']');
        if (close < 0) {
            a = r;
        } else {
            const QString x = trimmed(r.left(close));
            r = trimmed(r.mid(close + 1));
            // A non-negative number in the first brackets is a year; anything else is the album.
            if (strToIntDef(x, -1) >= 0)
                y = x;
            else
                a = x;
        }
        if (!r.isEmpty()) {
            if (!y.isEmpty()) {
                t = t + u' ' + r;
            } else if (!r.contains(u'[') || !r.contains(u']')) {
                t = t + u' ' + r;
            } else {
                const qsizetype open2 = r.indexOf(u'[');
                const qsizetype close2 = r.indexOf(u']');
                const QString z = close2 > open2 ? trimmed(r.mid(open2 + 1, close2 - open2 - 1)) : QString();
                // A number in second brackets is taken as the year, and text after them goes back
                // to the title. Non-numeric second brackets stay in the title.
                if (strToIntDef(z, -1) != -1) {
                    y = z;
                    r = trimmed(r.mid(close2 + 1));
                    if (!r.isEmpty()) t = t + u' ' + r;
                } else {
                    t = t + u' ' + r;
                }
            }
        }
    }
    // The name only fills in: a title from the tag is what the user gave the file.
    if (Titel().isEmpty()) SetTitel(t);
    if (Album().isEmpty()) SetAlbum(a);
    if (Year().isEmpty() || Year() == u"0") SetYear(y);
}

qint32 TAudioFile::SaveToStream(ByteWriter& w, const QString& aPath) const
{
    const qsizetype start = w.Position();
    // Placeholder for the record length, patched once the size is known.
    w.WriteI32(0);
    // An empty aPath stores the record's own path; a non-empty one stores that path in its place.
    writeString(w, tagPath, aPath.isEmpty() ? Pfad() : aPath);
    // Text fields and the duration are written only when set. The reader leaves absent fields as
    // they were.
    if (!Artist().isEmpty()) writeString(w, tagArtist, Artist());
    if (!Titel().isEmpty()) writeString(w, tagTitle, Titel());
    if (!Album().isEmpty()) writeString(w, tagAlbum, Album());
    if (FDauer != 0) {
        w.WriteU8(tagDauer);
        w.WriteI32(FDauer);
    }
    w.WriteU8(tagSize);
    w.WriteI32(FFileSize);
    w.WriteU8(tagFileAge);
    w.WriteDouble(FFileAge);
    if (!Year().isEmpty()) {
        w.WriteU8(tagYear);
        // The year is stored as the low 16 bits of its number; a non-numeric year stores 0.
        w.WriteU16(static_cast<quint16>(static_cast<quint32>(strToIntDef(Year(), 0)) & 0xFFFF));
    }
    // A genre found in the ID3 list is stored as its one-byte index; any other text is stored in
    // full.
    const int genre = sonavo::tags::ID3Genres.IndexOf(Genre().toStdString());
    if (genre >= 0) {
        w.WriteU8(tagGenreIndex);
        w.WriteU8(static_cast<quint8>(genre));
    } else {
        writeString(w, tagGenreText, Genre());
    }
    w.WriteU8(tagEnd);
    const qsizetype total = w.Position() - start;
    // The stored length excludes its own four bytes, while the return value includes them: a
    // record of 60 bytes stores 56 and returns 60.
    w.PatchI32(start, static_cast<qint32>(total - 4));
    return static_cast<qint32>(total);
}

qint32 TAudioFile::LoadSizeInfoFromStream(ByteReader& r)
{
    qint32 size = 0;
    // Gives 0 when the read fails; the reader's Failed state tells the caller.
    r.ReadI32(size);
    return size;
}

// A path stored as UTF-8 is split on its bytes, so that a folder with the bytes of the record
// before is shared and only the name is decoded. Anything else goes through SetPfad.
bool TAudioFile::LoadPathShared(ByteReader& r, TStreamTexts& shared)
{
    // The delimiter is searched only among bytes below 128, since every byte of a multibyte UTF-8
    // character is 128 or more. Example: "/m/a/x.mp3" gives cut 4, folder "/m/a/" and name
    // "x.mp3".
    quint8 encoding = 0;
    quint32 length = 0;
    const char* bytes = nullptr;
    if (!r.ReadU8(encoding) || !r.ReadU32(length) || !r.ReadSpan(static_cast<qint64>(length), bytes))
        return false;
    const QByteArrayView all(bytes, length);
    qsizetype cut = -1; // index of the last delimiter
    for (qsizetype i = all.size() - 1; i >= 0 && cut < 0; --i)
        if (static_cast<unsigned char>(all[i]) < 128 && IsPathDelimiter(QChar(all[i]))) cut = i;
    const QByteArrayView name = all.sliced(cut + 1);
    // Decoding drops a byte order mark at the start of a text, which a whole path keeps there.
    if (encoding == 0 || encoding == 1 || FAudioType == at_Url || all.contains("://") ||
        name.startsWith("\xEF\xBB\xBF")) {
        SetPfad(decode(encoding, bytes, length));
        return true;
    }
    // The path is set directly here, so the type must be set to file by hand.
    FAudioType = at_File;
    TStreamTexts::Slot& folder = shared.Folder;
    // The folder slot is compared including its trailing delimiter. With no delimiter, cut is -1,
    // and the folder is the empty first 0 bytes.
    if (!sameBytes(folder, encoding, bytes, quint32(cut + 1)))
        folder = {encoding, bytes, quint32(cut + 1), QString::fromUtf8(all.first(cut + 1))};
    FStrings[siOrdner] = folder.Text;
    FStrings[siDateiname] = QString::fromUtf8(name);
    FStrings[siUrlName].clear();
    return true;
}

bool TAudioFile::LoadDataFromStream(ByteReader& r, TStreamTexts* shared)
{
    // Fields may come in any order. Fields not present keep their prior values. tagEnd returns
    // true; an unknown tag, a short read, or no tagEnd within kMaxTags fields returns false.
    for (int n = 0; n < kMaxTags; ++n) {
        quint8 tag = 0;
        if (!r.ReadU8(tag)) return false;
        QString s;
        switch (tag) {
        case tagPath:
            if (shared) {
                if (!LoadPathShared(r, *shared)) return false;
                break;
            }
            if (!readString(r, s)) return false;
            SetPfad(s);
            break;
        case tagArtist:
            if (!(shared ? readShared(r, shared->Artist, s) : readString(r, s))) return false;
            FStrings[siArtist] = s;
            break;
        case tagAlbum:
            if (!(shared ? readShared(r, shared->Album, s) : readString(r, s))) return false;
            FStrings[siAlbum] = s;
            break;
        case tagTitle:
            // Titles are always decoded on their own, without a shared slot.
            if (!readString(r, s)) return false;
            FStrings[siTitel] = s;
            break;
        case tagDauer:
            if (!r.ReadI32(FDauer)) return false;
            break;
        case tagSize:
            if (!r.ReadI32(FFileSize)) return false;
            break;
        case tagFileAge:
            if (!r.ReadDouble(FFileAge)) return false;
            break;
        case tagYear: {
            quint16 year = 0;
            if (!r.ReadU16(year)) return false;
            if (!shared) {
                FStrings[siYear] = QString::number(year);
            } else {
                // Consecutive records with the same year reuse one text instead of formatting it
                // again.
                if (!shared->HasYear || shared->Year != year) {
                    shared->HasYear = true;
                    shared->Year = year;
                    shared->YearText = QString::number(year);
                }
                FStrings[siYear] = shared->YearText;
            }
            break;
        }
        case tagGenreIndex: {
            quint8 index = 0;
            if (!r.ReadU8(index)) return false;
            FStrings[siGenre] = genreText(index);
            break;
        }
        case tagGenreText:
            if (!(shared ? readShared(r, shared->Genre, s) : readString(r, s))) return false;
            FStrings[siGenre] = s;
            break;
        case tagEnd:
            return true;
        default:
            return false;
        }
    }
    return false;
}

bool TAudioFile::LoadFromStream(ByteReader& r, TStreamTexts* shared)
{
    // The record length is read and discarded. A failed read stops here before any field is
    // touched.
    LoadSizeInfoFromStream(r);
    return !r.Failed() && LoadDataFromStream(r, shared);
}
} // namespace sonavo::library

/*
 * Reads and writes playlist text in plain and extended m3u form. Bytes are decoded by byte-order
 * mark, extension or UTF-8 validity, with Windows-1252 as the fallback. SplitLines feeds
 * ParsePlaylistText, which hands one entry per path or URL to a sink; extended files add #EXTINF
 * lines carrying duration and "artist - title [album] [year]". When the library has no record for
 * a file, BracketRule and GuessFromFilename derive its tags from that text. BuildPlaylistFile
 * produces the text in the other direction, and WriteFileWithRetry writes it atomically, retrying
 * errors reported as transient.
 */
#include "playlist/playlistfile.h"

#include "library/medienbib.h"
#include "platform/atomic_file.h"
#include "platform/cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <thread>

namespace sonavo::playlist {

using sonavo::library::at_File;
using sonavo::library::at_Url;

namespace {

// Removes leading and trailing blanks and control characters (code points up to the space).
QString trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

bool wholeNumber(const QString& s, int* value)
{
    bool ok = false;
    // " 1999 " gives 1999; "19a" fails and leaves *value untouched.
    const int v = trim(s).toInt(&ok);
    if (ok && value) *value = v;
    return ok;
}

bool isStation(const QString& line)
{
    // Any line containing "://" is a station, whatever its scheme.
    return line.contains(QStringLiteral("://"));
}

QString absolutePath(const QString& folder, const QString& line)
{
    // Relative lines resolve against the playlist's folder, and absolute lines stay as they are.
    // With folder "/m/lists", "../a.mp3" becomes "/m/a.mp3".
    return QDir::cleanPath(QDir(folder).absoluteFilePath(line));
}

bool extendedTarget(const QString& filename)
{
    const QString suffix = QFileInfo(filename).suffix().toLower();
    return suffix == u"m3u" || suffix == u"m3u8";
}

// A file entry: a copy of the library's record when it has this path, else read from the file.
std::unique_ptr<TAudioFile> fileEntry(const QString& path, const TPlaylistReadContext& ctx, bool* fromLibrary)
{
    if (ctx.MedienBib) {
        std::lock_guard lock(sonavo::library::TMedienBib::CSMedienBib);
        if (const TAudioFile* known = ctx.MedienBib->GetAudioFileWithFilename(path)) {
            *fromLibrary = true;
            return std::make_unique<TAudioFile>(*known);
        }
    }
    *fromLibrary = false;
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->GetAudioData(path);
    return f;
}

std::unique_ptr<TAudioFile> stationEntry(const QString& url, const QString& name)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_Url);
    f->GetAudioData(url, name);
    return f;
}

QString lookupStation(const TPlaylistReadContext& ctx, const QString& url)
{
    const QString name = ctx.StationName ? ctx.StationName(url) : QString();
    // An empty or unavailable name becomes the placeholder "x-x".
    return name.isEmpty() ? QStringLiteral("x-x") : name;
}

} // namespace

QString DecodeText(const QByteArray& b)
{
    // The UTF-8 byte-order mark is dropped before decoding.
    if (b.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(b.constData() + 3, b.size() - 3);
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(b.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
        // The byte-order mark's order selects the UTF-16 byte order, and the two mark bytes are
        // skipped.
        return decoder(QByteArrayView(b).sliced(2));
    }
    // Text without a byte-order mark is read as Windows-1252.
    return sonavo::platform::fromWindows1252(b);
}

QString DecodePlaylistText(const QByteArray& b, const QString& AFilename)
{
    if (b.startsWith("\xEF\xBB\xBF") || b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF"))
        return DecodeText(b);
    // Without a byte-order mark, .m3u8 text is always UTF-8.
    if (QFileInfo(AFilename).suffix().toLower() == QLatin1String("m3u8")) return QString::fromUtf8(b);
    const bool multiByte =
        std::any_of(b.begin(), b.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
    if (multiByte) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8(b);
        // Invalid UTF-8 sets hasError and falls back to Windows-1252.
        if (!utf8.hasError()) return text;
    }
    return sonavo::platform::fromWindows1252(b);
}

QString WithDefaultExtension(const QString& AFilename, const QString& AExtension)
{
    const QFileInfo info(AFilename);
    // The name is returned unchanged when it is empty, ends in a separator or already has a
    // suffix. "mix" with "m3u" becomes "mix.m3u", and "mix." becomes "mix.m3u" as well.
    if (AFilename.isEmpty() || info.fileName().isEmpty() || !info.suffix().isEmpty()) return AFilename;
    QString name = AFilename;
    if (name.endsWith(u'.')) name.chop(1);
    return name + u'.' + AExtension;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        // CR, LF and CRLF each end one line, so CR CR yields an empty line.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A final line without a break is kept, and a trailing break adds no empty line.
    if (start < n) lines.append(text.mid(start));
    return lines;
}

TBracketResult BracketRule(const QString& t)
{
    TBracketResult r;
    r.Titel = t;
    const qsizetype open = t.indexOf(u'[');
    // With no "[", or one at the start, the title stays whole.
    if (open < 1) return r;
    r.Titel = trim(t.left(open));
    QString rest = t.mid(open + 1);
    const qsizetype close = rest.indexOf(u']');
    // An unclosed bracket makes everything after "[" the album, untrimmed.
    if (close < 0) {
        r.Album = rest;
        return r;
    }
    const QString first = trim(rest.left(close));
    rest = trim(rest.mid(close + 1));
    int number = 0;
    // A non-negative number in the first bracket is the year, and text after it rejoins the title:
    // "Song [1999] live" gives title "Song live" and year "1999".
    const bool yearFound = wholeNumber(first, &number) && number >= 0;
    if (yearFound)
        r.Year = first;
    else
        r.Album = first;
    if (rest.isEmpty()) return r;
    if (yearFound) {
        r.Titel += u' ' + rest;
        return r;
    }
    const qsizetype open2 = rest.indexOf(u'[');
    const qsizetype close2 = open2 < 0 ? -1 : rest.indexOf(u']', open2 + 1);
    // "Song [Best Of] [2001]" gives title "Song", album "Best Of" and year "2001". "Song [Best Of]
    // extra" gives title "Song extra".
    if (open2 >= 0 && close2 >= 0) {
        const QString second = trim(rest.mid(open2 + 1, close2 - open2 - 1));
        if (wholeNumber(second, &number) && number != -1) {
            r.Year = second;
            const QString after = trim(rest.mid(close2 + 1));
            if (!after.isEmpty()) r.Titel += u' ' + after;
            return r;
        }
    }
    r.Titel += u' ' + rest;
    return r;
}

void GuessFromFilename(const QString& AFilename, QString& AArtist, QString& ATitel)
{
    const QString name = QFileInfo(AFilename).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    QString n = trim(dot >= 0 ? name.left(dot) : name);
    // The extension is dropped first. "Artist_-_Title.mp3" becomes "Artist - Title", then artist
    // "Artist" and title "Title"; without " - ", the whole name is the title.
    n.replace(u'_', u' ');
    n.replace(QStringLiteral(".-."), QStringLiteral(" - "));
    n.replace(QStringLiteral("  "), QStringLiteral(" "));
    const qsizetype p = n.indexOf(QStringLiteral(" - "));
    if (p >= 0) {
        AArtist = trim(n.left(p));
        ATitel = trim(n.mid(p + 3));
    } else {
        AArtist.clear();
        ATitel = n;
    }
}

QByteArray BuildPlaylistFile(const std::vector<const TAudioFile*>& entries, const QString& filename)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    const bool extended = extendedTarget(filename);
    // The #EXTM3U header and #EXTINF lines are written only for .m3u and .m3u8 targets.
    if (extended) text += QStringLiteral("#EXTM3U") + crlf;
    for (const TAudioFile* f : entries) {
        if (extended) {
            if (f->IsUrl()) {
                text += QStringLiteral("#EXTINF:0,") + f->UrlName() + crlf;
            } else {
                QString suffix;
                if (!f->Album().isEmpty()) suffix += QStringLiteral(" [") + f->Album() + u']';
                // A year of "0" is left out. The bracket suffix has the same form BracketRule
                // reads back.
                if (!f->Year().isEmpty() && f->Year() != u"0")
                    suffix += QStringLiteral(" [") + f->Year() + u']';
                text += QStringLiteral("#EXTINF:") + QString::number(f->Dauer()) + u',' + f->Artist() +
                        QStringLiteral(" - ") + f->Titel() + suffix + crlf;
            }
        }
        // Every line ends in CRLF.
        text += f->Pfad() + crlf;
    }
    // Output is UTF-8 with a byte-order mark for .m3u8 or for text that Windows-1252 cannot hold;
    // otherwise it is Windows-1252.
    const bool utf8 =
        QFileInfo(filename).suffix().toLower() == u"m3u8" || !sonavo::platform::survivesWindows1252(text);
    if (utf8) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return sonavo::platform::toWindows1252(text);
}

bool ParsePlaylistText(const QString& text, const TPlaylistReadContext& ctx,
                       const std::function<void(std::unique_ptr<TAudioFile>)>& sink)
{
    // A playlist is text. A NUL means another kind of file (a library, a sound file) chosen by
    // mistake; its "lines" would become entries whose path no system can name.
    if (text.contains(QChar(u'\0'))) return false;
    const QStringList lines = SplitLines(text);
    // The header must be exactly "#EXTM3U" on the first line, untrimmed.
    const bool extended = !lines.isEmpty() && lines.first() == u"#EXTM3U";
    bool fromLibrary = false;
    if (!extended) {
        for (const QString& raw : lines) {
            const QString line = trim(raw);
            if (line.isEmpty()) continue;
            if (isStation(line)) {
                sink(stationEntry(line, lookupStation(ctx, line)));
                continue;
            }
            auto f = fileEntry(absolutePath(ctx.Folder, line), ctx, &fromLibrary);
            // For a file the library does not know, artist and title come from the file name. If
            // the file already had both album and year and the title holds no brackets, the
            // guessed title is used as is. Otherwise the bracket-parsed title is set and only an
            // empty album or year is filled.
            if (!fromLibrary) {
                QString artist, titel;
                GuessFromFilename(f->Dateiname(), artist, titel);
                const TBracketResult b = BracketRule(titel);
                f->SetArtist(artist);
                const bool hasBoth = !f->Album().isEmpty() && !f->Year().isEmpty();
                if (!(hasBoth && b.Album.isEmpty() && b.Year.isEmpty())) {
                    f->SetTitel(b.Titel);
                    if (f->Album().isEmpty()) f->SetAlbum(b.Album);
                    if (f->Year().isEmpty()) f->SetYear(b.Year);
                } else {
                    f->SetTitel(titel);
                }
            }
            // Refreshed after the setters so the entry's data string matches its tags.
            f->UpdateAudioDataString();
            sink(std::move(f));
        }
        return true;
    }

    // Starts at 1, skipping the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = trim(lines[i]);
        if (line.isEmpty()) continue;
        int dauer = 0;
        QString artist, titel, album, year;
        if (line.left(7) == u"#EXTINF") {
            const qsizetype colon = line.indexOf(u':');
            const qsizetype comma = line.indexOf(u',');
            if (colon >= 0 && comma > colon) {
                int v = 0;
                // The duration is the number between ":" and ","; negatives become 0, so
                // "#EXTINF:-1,Radio" gives 0.
                if (wholeNumber(line.mid(colon + 1, comma - colon - 1), &v)) dauer = std::max(v, 0);
            }
            const QString info = comma >= 0 ? line.mid(comma + 1) : QString();
            const qsizetype sep = info.indexOf(QStringLiteral(" - "));
            if (sep >= 0) {
                artist = trim(info.left(sep));
                titel = trim(info.mid(sep + 3));
            } else {
                titel = trim(info);
            }
            const TBracketResult b = BracketRule(titel);
            titel = b.Titel;
            album = b.Album;
            year = b.Year;
            // The entry's own line follows (the next line that is not empty).
            line.clear();
            while (++i < lines.size()) {
                line = trim(lines[i]);
                if (!line.isEmpty()) break;
            }
            // An #EXTINF with no following line fails the whole parse; entries already handed to
            // the sink stay delivered.
            if (line.isEmpty()) return false;
        }
        if (isStation(line)) {
            QString name = artist.isEmpty() ? titel : artist + QStringLiteral(" - ") + titel;
            // A station without a name could never play; take the name the station lists know.
            if (name.isEmpty()) name = lookupStation(ctx, line);
            sink(stationEntry(line, name));
            continue;
        }
        auto f = fileEntry(absolutePath(ctx.Folder, line), ctx, &fromLibrary);
        if (!fromLibrary) {
            // The listed duration fills only a zero read from the file, but non-empty tag text
            // from the list overrides the file's tags.
            if (f->Dauer() == 0) f->SetDauer(dauer);
            if (!artist.isEmpty()) f->SetArtist(artist);
            if (!titel.isEmpty()) f->SetTitel(titel);
            if (!album.isEmpty()) f->SetAlbum(album);
            if (!year.isEmpty()) f->SetYear(year);
        }
        f->UpdateAudioDataString();
        sink(std::move(f));
    }
    return true;
}

bool WriteFileWithRetry(const QString& filename, const QByteArray& bytes, QString* error)
{
    int e = 0;
    // At most 51 attempts 20 ms apart, about one second in all.
    for (int attempt = 0; attempt <= 50; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e = sonavo::platform::WriteFileAtomically(filename, bytes);
        if (e == 0) return true;
        // A full disk, a read-only folder or a broken drive does not change in a moment.
        if (!sonavo::platform::WriteErrorIsTransient(e)) break;
    }
    // The error text describes the last failing attempt.
    if (error) *error = sonavo::platform::WriteErrorText(e);
    return false;
}

} // namespace sonavo::playlist

// Playlist files: the extended M3U form (".m3u", ".m3u8") and the plain form (any other extension).
#pragma once

#include "playlist/playlist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sonavo::playlist {

// Text of a playlist or station file: by byte-order mark (UTF-8, UTF-16 LE/BE), else Windows-1252.
QString DecodeText(const QByteArray& ABytes);
// Text of a playlist file: by byte-order mark as DecodeText. Without a mark, a ".m3u8" is UTF-8; any
// other playlist is UTF-8 when its bytes are valid UTF-8 and hold a multi-byte sequence (what Linux
// programs write), else Windows-1252.
QString DecodePlaylistText(const QByteArray& ABytes, const QString& AFilename);
// Lines ending at CR, LF or CR LF (a final line end adds no empty line).
QStringList SplitLines(const QString& AText);

// Title, album and year that the brackets of a title give.
struct TBracketResult
{
    QString Titel;
    QString Album; // empty when no bracket named one
    QString Year;  // empty when no bracket named one
};
TBracketResult BracketRule(const QString& t);

// Artist and title guessed from a file name (plain form).
void GuessFromFilename(const QString& AFilename, QString& AArtist, QString& ATitel);

// The file's bytes: extended form for ".m3u"/".m3u8", plain otherwise; every line ends with CR LF.
// ".m3u8" is UTF-8 with byte-order mark. ".m3u" and other extensions are Windows-1252, unless some
// text has no Windows-1252 byte: then the file is written as UTF-8 with byte-order mark, so that no
// path or name breaks (the reader decodes by the mark).
QByteArray BuildPlaylistFile(const std::vector<const TAudioFile*>& AEntries, const QString& AFilename);

struct TPlaylistReadContext
{
    QString Folder; // folder of the playlist file, against which relative paths resolve
    const sonavo::library::TMedienBib* MedienBib = nullptr;
    TStationNameLookup StationName; // plain form; empty = "x-x"
};

// Parses a decoded playlist; each entry goes to ASink as soon as it is read. False when the parse
// stopped at a fault (the entries delivered so far stand).
bool ParsePlaylistText(const QString& AText, const TPlaylistReadContext& AContext,
                       const std::function<void(std::unique_ptr<TAudioFile>)>& ASink);

// The extension "Speichern unter..." gives a name typed without one.
inline constexpr char16_t kDefaultPlaylistExtension[] = u"m3u";
// A chosen save name with AExtension (without dot) appended when its file name has none ("party"
// gives "party.m3u", "party." too; "party.txt" stays). Apply it before asking whether to replace
// an existing file: the question must see the name that is written.
QString WithDefaultExtension(const QString& AFilename, const QString& AExtension);

// Writes the bytes atomically (temporary file, then rename); retries up to 50 more times, 20 ms
// apart, while the failure may pass (not on a full disk, a read-only folder or an I/O error).
// False with the system's text in AError after the last failure; the old file is then unchanged.
bool WriteFileWithRetry(const QString& AFilename, const QByteArray& ABytes, QString* AError);

} // namespace sonavo::playlist

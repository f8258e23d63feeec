#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The line files both programs share (hand-over file, job file, uninstall list): lines ended by
// CR LF, in Windows-1252 without a byte-order mark. Text that Windows-1252 cannot carry (a folder name
// in another script) is written as UTF-8 instead, so no path is ever lost; reading takes well-formed
// UTF-8 as such and everything else as Windows-1252.
namespace sonavo::updater {

// Files larger than this are not line files of ours.
constexpr qint64 MaxLineFileSize = 4 * 1024 * 1024;

QByteArray encodeLines(const QStringList& lines);
QStringList decodeLines(const QByteArray& bytes);

// Nothing when the file is missing, unreadable or too large.
std::optional<QStringList> readLineFile(const QString& path);
// Written whole to a temporary file beside the target and renamed over it, so a read-only or
// half-written old file never matters. Tried up to 101 times, 10 ms apart.
bool writeLineFile(const QString& path, const QStringList& lines);
// Writes bytes atomically (temporary file in the same folder, flushed, then renamed).
bool writeFileAtomically(const QString& path, const QByteArray& bytes);
// Deletes with up to 251 tries 25 ms apart; true when the file is gone.
bool removeFileRetrying(const QString& path);

} // namespace sonavo::updater

/*
 * Decides whether a server file needs fetching by comparing its size and its UTC time to the
 * minute, first against the copy in the download folder and then against the installed copy.
 */
#include "updater/compare.h"

#include "updater/text_lines.h"

#include <QFileInfo>

namespace sonavo::updater {

QString MinuteText(const QDateTime& time)
{
    // Seconds are ignored: 12:30:01 and 12:30:59 give the same text, while 12:30:59 and 12:31:00
    // differ.
    return time.toUTC().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

namespace {
bool sameFile(const QFileInfo& info, const QDateTime& serverTime, qint64 serverSize)
{
    // The path must be a regular file, and both the size and the minute must match.
    return info.isFile() && info.size() == serverSize &&
           MinuteText(info.lastModified()) == MinuteText(serverTime);
}
} // namespace

TCompareResult CompareServerFile(const QDateTime& serverTime, qint64 serverSize, const QString& downloadPath,
                                 const QString& installPath)
{
    const QFileInfo downloaded(downloadPath);
    // exists() follows links, so a dangling symbolic link reports false; the extra isSymLink test
    // makes such a link get removed too.
    if (downloaded.exists() || downloaded.isSymLink()) {
        // A symbolic link never counts as a finished download.
        if (!downloaded.isSymLink() && sameFile(downloaded, serverTime, serverSize))
            return TCompareResult::AlreadyDownloaded;
        removeFileRetrying(downloadPath);
    }
    const QFileInfo installed(installPath);
    // A missing installed copy always needs a download.
    if (!installed.exists()) return TCompareResult::Download;
    return sameFile(installed, serverTime, serverSize) ? TCompareResult::UpToDate : TCompareResult::Download;
}

} // namespace sonavo::updater

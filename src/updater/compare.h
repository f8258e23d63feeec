#pragma once

#include <QDateTime>
#include <QString>

// Whether a server file must be fetched: its time to the minute and its size against the copy in
// the download folder and the installed copy.
namespace sonavo::updater {

// "dd.mm.yyyy hh:mm" in UTC: two times are equal when this text is.
QString MinuteText(const QDateTime& time);

enum class TCompareResult
{
    AlreadyDownloaded, // the download folder holds it already (installed later)
    UpToDate,          // the installed copy matches
    Download
};

// An outdated copy in the download folder is deleted on the way.
TCompareResult CompareServerFile(const QDateTime& serverTime, qint64 serverSize, const QString& downloadPath,
                                 const QString& installPath);

} // namespace sonavo::updater

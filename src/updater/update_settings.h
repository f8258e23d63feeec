#pragma once

#include <QString>

// Where updates come from: a file beside the updater ("Renovo.conf"), set up with the installation,
// "key=value" per line. Keys: FtpUrl (ftp://host[:port]), FtpUser, FtpPassword, HttpUrl (the web
// site; downloads are below its "/updates/"), FallbackUrl (the second web host), CaFile (a PEM file
// of trusted authorities instead of the system's), AllowPlain (1: unencrypted FTP and HTTP allowed), WebUrl
// (the maker's site), OldWebUrls (former addresses that desktop entries may still name). None of these values
// is ever shown or logged.
namespace sonavo::updater {

struct TUpdateSettings
{
    QString ftpUrl;
    QString ftpUser = QStringLiteral("anonymous");
    QString ftpPassword;
    QString httpUrl;
    QString fallbackUrl;
    QString caFile;
    bool allowPlain = false;
    QString webUrl;     // the maker's web site, named in the closing messages
    QString oldWebUrls; // former addresses in desktop entries, separated by blanks
};

enum class TSettingsResult
{
    Ok,
    Missing,
    Unsafe // holds a password but others may read it
};

TSettingsResult LoadUpdateSettings(const QString& path, TUpdateSettings* out);

} // namespace sonavo::updater

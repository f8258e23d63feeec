#pragma once
// The "Programm-Info" box text and the maker's addresses opened from the help menu.
#include "settings/settings_file.h"

#include <QString>
#include <QUrl>

namespace sonavo::app {

struct TProgramInfo
{
    QString Version;   // "Sonavo V1.02"
    QString Licence;   // one line
    QString BuildTool; // compiler and build system with their versions
    QString QtBuild;   // Qt the program was built with
    QString QtRuntime; // Qt it runs on
    QString Ffmpeg;    // FFmpeg it runs on
};

// The values of this build and the libraries loaded now.
TProgramInfo CurrentProgramInfo();
// The box text, lines separated by '\n'; the version and "Ein blindenfreundliches DJ-Programm." first.
QString ProgrammInfoText(const TProgramInfo& info);

// The addresses of the help menu, kept in the settings ([Hilfe] Homepage, Mail, Spenden); the
// defaults are used for unusable values.
using settings::kDefaultHomepage;
using settings::kDefaultMailAddress;
using settings::kDefaultSpendenPage;

struct THelpAddresses
{
    QString Homepage = QString::fromLatin1(kDefaultHomepage);
    QString Mail = QString::fromLatin1(kDefaultMailAddress);
    QString Spenden = QString::fromLatin1(kDefaultSpendenPage);
};

// Web pages are taken only as https addresses with a host, the mail address only as one plain
// address (no further recipients, headers or line breaks); anything else falls back to the default.
THelpAddresses ValidHelpAddresses(const THelpAddresses& stored);
QUrl HomepageUrl(const THelpAddresses& a);
QUrl SpendenUrl(const THelpAddresses& a);
// "mailto:" the address with the subject "Sonavo V1.02".
QUrl MailUrl(const THelpAddresses& a);

} // namespace sonavo::app

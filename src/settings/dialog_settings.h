#pragma once

#include <QString>
#include <QStringList>

// The records of the random playlist, search and playlist copy dialogs, as the main window holds them
// and the settings file stores them.
namespace sonavo::settings {

struct TRandomSettings
{
    int Anzahl = 100;
    bool CBoxDauer = false;
    bool CBoxJahr = false;
    int MinDauer = 60;
    int MaxDauer = 240;
    int VonJahr = 2015;
    int BisJahr = 2025;
    bool operator==(const TRandomSettings&) const = default;
};

struct TSearchSettings
{
    QString Begriffe;
    QString Interpret;
    QString Titel;
    QString Album;
    int Jahr = 0;
    bool CBoxGrossKlein = false;
    bool operator==(const TSearchSettings&) const = default;
};

// The renaming rules of the playlist copy, in the order of their stored value.
enum TReplacePattern
{
    rp_NoRename = 0,
    rp_OriginalNumbered = 1,
    rp_Playlist = 2,
    rp_Numbered = 3
};

struct TCopyExSettings
{
    QString Ordner; // stored as DestinationDirectory
    int ReplacePattern = rp_NoRename;
    bool SpaceReplace = false;
    bool CreateM3u = true;
    bool CloseWindow = false;
    bool operator==(const TCopyExSettings&) const = default;
};

// The fields of a composite value: runs of separator characters divide the text; separators at the
// start and consecutive separators give no empty fields.
QStringList splitFields(QStringView text, QStringView separators);

// [RandomForm] Settings: "%d %d %d %d %d %d %d".
TRandomSettings randomSettingsFromText(QStringView text);
QString randomSettingsText(const TRandomSettings& settings);

// [SearchForm] Settings: "%s | %s | %s | %s | %d | %d". A "|" inside a search text does not survive.
TSearchSettings searchSettingsFromText(QStringView text);
QString searchSettingsText(const TSearchSettings& settings);

} // namespace sonavo::settings

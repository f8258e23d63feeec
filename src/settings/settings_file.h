#pragma once

#include "settings/dialog_settings.h"
#include "settings/history_list.h"
#include "settings/ini_file.h"

#include <QString>

#include <functional>
#include <optional>

// The settings file Sonavo.ini: every stored value as a plain record, its loading with the program's
// rules, its saving, and the restore of the defaults. The main window copies its state into `Values`
// before saving and applies `Values` after loading; nothing here touches a window.
namespace sonavo::settings {

inline constexpr const char* IniFileName = "Sonavo.ini";

// The stored colour value of the system's window text colour (high byte 0xFF marks a system colour).
inline constexpr int clWindowText = -16777208;

// Texts for the window.
inline constexpr const char* StandardeinstellungenFrage =
    "Sollen alle Einstellungen auf Standardwerte zurückgesetzt werden?";
inline constexpr const char* EinstellungenSpeichernFehler = "Fehler beim Speichern der Einstellungen!";

// What the defaults depend on besides constants.
struct TSettingsEnvironment
{
    QString SettingsFolder;              // with trailing '/'
    QString ProgramName = "Sonavo";      // the program's file name without extension
    int StandardPlaybackDevice = 1;      // the standard device of the playback list
    int StandardHeadsetDevice = -1;      // the headset's default; -1: the standard playback device
    int StandardRecordingDevice = 0;     // the standard device of the recording list
    QString DefaultDestinationDirectory; // playlist copy target when none is stored

    // The settings folder, the running program's name, the first USB volume's root (in name order)
    // or else the user's Music folder; the devices stay at the numbers above for the window to set.
    static TSettingsEnvironment System();
    // Settings folder + program name + `extension` (".m3u", ".mbk").
    QString ProgramFile(const QString& extension) const;
};

// The public station directory used until the user names another.
inline constexpr const char* kDefaultRadioDirectoryHost = "https://all.api.radio-browser.info";

// The maker's addresses that the help menu opens (the window checks them before it opens one).
inline constexpr const char* kDefaultHomepage = "https://sonavo.example/";
inline constexpr const char* kDefaultMailAddress = "kontakt@sonavo.example";
inline constexpr const char* kDefaultSpendenPage = "https://sonavo.example/spenden/";

// Every key of the file (the history sections are the two lists of TSettingsFile).
struct TSettingsValues
{
    // [MainForm]
    int EffekteLastIndex = -1;
    bool AltGrEnabled = true;
    int WindowState = 0; // 0 normal, 1 minimised, 2 maximised; loads as 0 or 2
    bool ShowSplashScreen = true;
    int HintColor = 1; // HintergrundNr, 0 to 18
    QString FontName = QStringLiteral("Arial");
    int FontSize = 12;
    int FontColor = clWindowText;
    int FontCharSet = 0;
    int FontStyle = -1; // bit 0 italic, bit 1 bold; -1 or 0 regular
    // Spoken notices of title, play state, volumes, microphone and search results, whatever has the focus.
    bool Ansagen = true;

    // [Player]
    int MainDevice = 1;
    int HeadsetDevice = 1;
    int MicrophoneDevice = 0;
    int MainVolume = 80;                         // track bar position, loads as 1 to 100
    int HeadsetVolume = 80;                      // track bar position, loads as 1 to 100
    double MicrophoneVolume = 100;               // stored truncated
    double MainVolumeReduktionByMicrophone = 75; // stored truncated
    int SlideDelay = 1500;
    bool Slidemodus = true;
    int NearDelay = 2000;
    bool StopAfterTitle = false;
    bool MicrophoneFxEcho = false;
    bool MicrophoneFxHall = false;

    // [Playlist]
    bool SavePlayingTime = false;
    bool AutoLoadPlaylist = true;
    QString PlaylistFilename; // the current playlist file
    int PlayingIndex1 = -1;
    int PlayingIndex2 = -1;
    double PlayingTime = 0; // seconds, stored truncated
    bool PlayingRandom = false;
    bool PlayingShuffle = false;

    // [MedienBib]
    bool AutoLoadMedienBib = true;
    bool AutoSaveMedienBib = false;
    QString BibFilename;
    QString InitialDialogFolder; // with trailing '/', or empty

    // [RandomForm], [SearchForm], [PlaylistCopyForm]
    TRandomSettings RandomSettings;
    TSearchSettings SearchSettings;
    TCopyExSettings CopyExSettings;

    // [Radio]: the station directory the station list is checked against (HTTPS only).
    QString RadioDirectoryHost = QString::fromLatin1(kDefaultRadioDirectoryHost);

    // [Hilfe]: home page, mail address and donation page of the help menu.
    QString Homepage = QString::fromLatin1(kDefaultHomepage);
    QString Mail = QString::fromLatin1(kDefaultMailAddress);
    QString Spenden = QString::fromLatin1(kDefaultSpendenPage);

    bool FontItalic() const { return FontStyle > 0 && (FontStyle & 1) != 0; }
    bool FontBold() const { return FontStyle > 0 && (FontStyle & 2) != 0; }
    void SetFontStyle(bool italic, bool bold) { FontStyle = (italic ? 1 : 0) | (bold ? 2 : 0); }

    bool operator==(const TSettingsValues&) const = default;
};

// The defaults of every key (what a missing file loads).
TSettingsValues DefaultValues(const TSettingsEnvironment& env);

// Loads a playlist file; the number of its entries on success, nothing on failure.
using TPlaylistLoader = std::function<std::optional<int>(const QString& fileName)>;

// What the full load did with the playlist: the window prepares (without starting) the title at
// Values.PlayingIndex1 and sets the position Values.PlayingTime when PrepareTitle is set.
struct TPlaylistStart
{
    bool Loaded = false;        // the stored playlist was loaded (and added to PL_History)
    bool PrepareTitle = false;  // a title is to be prepared
    bool NeuePlaylistS = false; // automatic loading is off: the playlist is a new one
};

class TSettingsFile
{
public:
    explicit TSettingsFile(TSettingsEnvironment env);

    // Reads the file and sets `Values`. AllesLaden (at start) also reads the keys of the full load:
    // the last effect, the playlist file with its indexes and position (loading it with
    // `loadPlaylist`), the library file name and both histories; without it they keep their values.
    // Returns false when the file exists but could not be read (the defaults are loaded then); the
    // unreadable file is then kept as `DamagedCopyName()` (replacing an older copy), because the next
    // save replaces it.
    bool LoadIni(bool AllesLaden, const TPlaylistLoader& loadPlaylist = {});
    // The same from a file already read.
    void LoadIni(const IniFile& ini, bool AllesLaden, const TPlaylistLoader& loadPlaylist = {});
    // Writes every key from `Values` and the histories into the file, atomically; other keys of the
    // file stay. False (with a reason) when the file could not be written; it is then unchanged.
    bool SaveIni(QString* error = nullptr);
    // Writes every key and both histories into `ini` (what SaveIni writes to the file).
    void WriteTo(IniFile& ini) const;
    // "Standardeinstellungen wiederherstellen" after the user said Ja: deletes the file, loads the
    // defaults of every key but those of the full load (playlist, its positions, library file name,
    // last effect and histories stay) and saves. The result is SaveIni's. The window then applies
    // `Values` and sets the devices of playing outputs and a switched-on microphone again.
    bool StandardeinstellungenWiederherstellen(QString* error = nullptr);

    QString IniFilename() const;
    // Where an unreadable settings file is kept: "Sonavo.ini.defekt" beside it.
    QString DamagedCopyName() const { return IniFilename() + QStringLiteral(".defekt"); }
    const TSettingsEnvironment& Environment() const { return FEnv; }

    TSettingsValues Values;
    THistoryMenuList MB_History{5};
    THistoryMenuList PL_History{5};
    TPlaylistStart PlaylistStart;

private:
    TSettingsEnvironment FEnv;
};

// Reads the splash flag alone, before the main window exists.
bool ReadShowSplashScreen(const QString& iniFile);

} // namespace sonavo::settings

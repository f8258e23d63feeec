/*
 * Moves the program settings between a TSettingsValues record and the INI file in the settings
 * folder. TSettingsEnvironment supplies the folder, program name, devices and copy destination,
 * and DefaultValues turns them into defaults. LoadIni reads each key with its default and clamps
 * or replaces values the program cannot use. With AllesLaden it also opens the playlist through a
 * caller-given loader, restores the playing position and loads both history lists. SaveIni
 * re-reads the file from disk and writes every value into it, so keys and comments it does not set
 * survive.
 */
#include "settings/settings_file.h"

#include "platform/paths.h"
#include "platform/volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonavo::settings {

namespace {

// Section names of the settings file; IniFile matches them without regard to case.
const QString MainForm = QStringLiteral("MainForm");
const QString Player = QStringLiteral("Player");
const QString Playlist = QStringLiteral("Playlist");
const QString MedienBib = QStringLiteral("MedienBib");
const QString RandomForm = QStringLiteral("RandomForm");
const QString SearchForm = QStringLiteral("SearchForm");
const QString PlaylistCopyForm = QStringLiteral("PlaylistCopyForm");
const QString Radio = QStringLiteral("Radio");
const QString Hilfe = QStringLiteral("Hilfe");

// Whole numbers toward zero, kept inside the integer range (NaN gives 0).
int truncated(double value)
{
    // NaN has no integer value, and values beyond the int range saturate. So 3e10 writes
    // 2147483647 and -2.7 writes -2.
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(t);
}

bool isFile(const QString& name)
{
    // The empty check keeps an unset name from being tested as a path.
    return !name.isEmpty() && QFileInfo(name).isFile();
}

QString folderOf(const QString& fileName)
{
    // The folder is taken as an absolute path, so a relative file name resolves against the
    // current folder.
    return platform::withTrailingSlash(QFileInfo(fileName).absolutePath());
}

} // namespace

TSettingsEnvironment TSettingsEnvironment::System()
{
    TSettingsEnvironment env;
    env.SettingsFolder = platform::settingsFolder();
    if (QCoreApplication::instance()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        // ProgramName keeps its default when there is no application object or the executable name
        // has no base name.
        if (!name.isEmpty()) env.ProgramName = name;
    }
    if (const auto volumes = platform::connectedVolumes()) {
        QStringList roots = platform::usbVolumeRoots(*volumes);
        // Sorting makes the choice independent of the order in which volumes are reported: the
        // first USB root by name wins, and the music folder is used only when none is found.
        std::sort(roots.begin(), roots.end());
        if (!roots.isEmpty()) env.DefaultDestinationDirectory = roots.front();
    }
    if (env.DefaultDestinationDirectory.isEmpty())
        env.DefaultDestinationDirectory =
            platform::withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    return env;
}

QString TSettingsEnvironment::ProgramFile(const QString& extension) const
{
    // The parts are joined without a separator, so the result is only a path inside the folder if
    // SettingsFolder ends with one.
    return SettingsFolder + ProgramName + extension;
}

TSettingsValues DefaultValues(const TSettingsEnvironment& env)
{
    TSettingsValues v;
    v.MainDevice = env.StandardPlaybackDevice;
    // A negative headset device means none is known, so the headset falls back to the playback
    // device.
    v.HeadsetDevice = env.StandardHeadsetDevice >= 0 ? env.StandardHeadsetDevice : env.StandardPlaybackDevice;
    v.MicrophoneDevice = env.StandardRecordingDevice;
    v.PlaylistFilename = env.ProgramFile(QStringLiteral(".m3u"));
    v.BibFilename = env.ProgramFile(QStringLiteral(".mbk"));
    v.CopyExSettings.Ordner = env.DefaultDestinationDirectory;
    return v;
}

// The defaults are built from the parameter before it is moved into FEnv, so this does not depend
// on the order in which the members are initialized.
TSettingsFile::TSettingsFile(TSettingsEnvironment env) : Values(DefaultValues(env)), FEnv(std::move(env))
{
}

QString TSettingsFile::IniFilename() const
{
    return FEnv.SettingsFolder + QLatin1String(IniFileName);
}

bool TSettingsFile::LoadIni(bool AllesLaden, const TPlaylistLoader& loadPlaylist)
{
    const IniFile ini(IniFilename());
    LoadIni(ini, AllesLaden, loadPlaylist);
    // A missing file also returns true: only a file that exists but cannot be read counts as a
    // failure.
    if (!ini.readFailed()) return true;
    // Copied when it can be read as bytes at all, otherwise moved aside whole.
    const QString kept = DamagedCopyName();
    // Whatever already has the backup name, file or folder, is removed first, because QFile::copy
    // and QFile::rename do not overwrite.
    if (QFileInfo(kept).isDir())
        QDir(kept).removeRecursively();
    else
        QFile::remove(kept);
    // Copying leaves the damaged file in place for SaveIni to replace; only when copying fails is
    // it moved aside. The false result tells the caller that defaults were loaded.
    if (!QFile::copy(IniFilename(), kept)) QFile::rename(IniFilename(), kept);
    return false;
}

void TSettingsFile::LoadIni(const IniFile& ini, bool AllesLaden, const TPlaylistLoader& loadPlaylist)
{
    TSettingsValues& v = Values;
    // Every key falls back to DefaultValues rather than to the current Values, so a missing or
    // broken key resets that setting.
    const TSettingsValues d = DefaultValues(FEnv);

    // Only a full load touches EffekteLastIndex, and a missing key then gives -1.
    if (AllesLaden) v.EffekteLastIndex = ini.readInteger(MainForm, QStringLiteral("EffekteLastIndex"), -1);
    v.AltGrEnabled = ini.readBool(MainForm, QStringLiteral("AltGrEnabled"), d.AltGrEnabled);
    // Only 2 survives; any other stored number loads as 0.
    v.WindowState = ini.readInteger(MainForm, QStringLiteral("WindowState"), 0) == 2 ? 2 : 0;
    v.ShowSplashScreen = ini.readBool(MainForm, QStringLiteral("ShowSplashScreen"), d.ShowSplashScreen);
    v.FontName = ini.readString(MainForm, QStringLiteral("FontName"), d.FontName);
    v.FontSize = ini.readInteger(MainForm, QStringLiteral("FontSize"), d.FontSize);
    v.FontColor = ini.readInteger(MainForm, QStringLiteral("FontColor"), d.FontColor);
    v.FontCharSet = ini.readInteger(MainForm, QStringLiteral("FontCharSet"), d.FontCharSet);
    const int style = ini.readInteger(MainForm, QStringLiteral("FontStyle"), d.FontStyle);
    // A negative style loads as -1; otherwise only the two lowest bits remain, so 7 loads as 3.
    v.FontStyle = style < 0 ? -1 : (style & 3);
    v.Ansagen = ini.readBool(MainForm, QStringLiteral("Ansagen"), d.Ansagen);
    const int hint = ini.readInteger(MainForm, QStringLiteral("HintColor"), d.HintColor);
    v.HintColor = hint < 0 || hint > 18 ? 0 : hint; // the background dialog's own rule

    // Device numbers below 0 load as 0.
    v.MainDevice = std::max(0, ini.readInteger(Player, QStringLiteral("MainDevice"), d.MainDevice));
    v.HeadsetDevice = std::max(0, ini.readInteger(Player, QStringLiteral("HeadsetDevice"), d.HeadsetDevice));
    v.MicrophoneDevice =
        std::max(0, ini.readInteger(Player, QStringLiteral("MicrophoneDevice"), d.MicrophoneDevice));
    // A volume never loads as silence; above 100 the track bar holds its maximum.
    v.MainVolume = std::clamp(ini.readInteger(Player, QStringLiteral("MainVolume"), d.MainVolume), 1, 100);
    v.HeadsetVolume =
        std::clamp(ini.readInteger(Player, QStringLiteral("HeadsetVolume"), d.HeadsetVolume), 1, 100);
    // The default is cut to an integer for reading. A fractional stored text such as "0.5" is not
    // a decimal integer and gives that default.
    v.MicrophoneVolume = ini.readInteger(Player, QStringLiteral("MicrophoneVolume"), int(d.MicrophoneVolume));
    v.MainVolumeReduktionByMicrophone = ini.readInteger(
        Player, QStringLiteral("MainVolumeReduktionByMicrophone"), int(d.MainVolumeReduktionByMicrophone));
    v.SlideDelay = ini.readInteger(Player, QStringLiteral("SlideDelay"), d.SlideDelay);
    v.Slidemodus = ini.readBool(Player, QStringLiteral("Slidemodus"), d.Slidemodus);
    v.NearDelay = ini.readInteger(Player, QStringLiteral("NearDelay"), d.NearDelay);
    v.StopAfterTitle = ini.readBool(Player, QStringLiteral("StopAfterTitle"), d.StopAfterTitle);
    v.MicrophoneFxEcho = ini.readBool(Player, QStringLiteral("MicrophoneFxEcho"), d.MicrophoneFxEcho);
    v.MicrophoneFxHall = ini.readBool(Player, QStringLiteral("MicrophoneFxHall"), d.MicrophoneFxHall);

    v.SavePlayingTime = ini.readBool(Playlist, QStringLiteral("SavePlayingTime"), d.SavePlayingTime);
    v.AutoLoadPlaylist = ini.readBool(Playlist, QStringLiteral("AutoLoadPlaylist"), d.AutoLoadPlaylist);

    if (AllesLaden) {
        // Resetting PlaylistStart first keeps flags from an earlier load from lingering.
        PlaylistStart = {};
        QString name = ini.readString(Playlist, QStringLiteral("PlaylistFilename"), QString());
        // Only a whole path names the playlist: a relative one would depend on the current folder.
        if (name.isEmpty() || !QDir::isAbsolutePath(name) || name.contains(QChar(0)))
            name = d.PlaylistFilename;
        // The fallback name sits in the folder of the chosen playlist, not in the settings folder.
        const QString standard = folderOf(name) + FEnv.ProgramName + QStringLiteral(".m3u");
        v.PlayingIndex1 = -1;
        v.PlayingIndex2 = -1;
        v.PlayingTime = 0;
        std::optional<int> count;
        // The loader runs only when auto load is on, the file exists and a loader was given. Its
        // result is the number of entries, and an empty result counts as a failed load.
        if (v.AutoLoadPlaylist && isFile(name) && loadPlaylist) count = loadPlaylist(name);
        if (count) {
            PlaylistStart.Loaded = true;
            v.PlaylistFilename = name;
            PL_History.AddString(name);
            int index1 = ini.readInteger(Playlist, QStringLiteral("PlayingIndex1"), -1);
            int index2 = ini.readInteger(Playlist, QStringLiteral("PlayingIndex2"), -1);
            // A first index beyond the list restarts at the first entry and drops the second. With
            // 5 entries, stored values 7 and 3 become 0 and -1.
            if (index1 >= *count) {
                index1 = 0;
                index2 = -1;
            }
            // An empty list, or indexes no entry has, prepare nothing.
            if (index1 < 0 || index1 >= *count) index1 = -1;
            if (index2 < 0 || index2 >= *count) index2 = -1;
            v.PlayingIndex1 = index1;
            v.PlayingIndex2 = index2;
            // The playing time is restored only when a title is prepared; otherwise it stays 0.
            if (index1 >= 0) {
                PlaylistStart.PrepareTitle = true;
                v.PlayingTime = std::max(0, ini.readInteger(Playlist, QStringLiteral("PlayingTime"), 0));
            }
        } else if (!v.AutoLoadPlaylist) {
            // With auto load off, the start is a new, empty playlist called NeuePlaylist.m3u in
            // the folder of the stored name.
            PlaylistStart.NeuePlaylistS = true;
            v.PlaylistFilename = folderOf(name) + QStringLiteral("NeuePlaylist.m3u");
        } else {
            // Auto load was on but loading failed or was not possible, so the name falls back to
            // the program's own playlist file in that folder.
            v.PlaylistFilename = standard;
        }
    }

    v.PlayingRandom = ini.readBool(Playlist, QStringLiteral("PlayingRandom"), d.PlayingRandom);
    v.PlayingShuffle = ini.readBool(Playlist, QStringLiteral("PlayingShuffle"), d.PlayingShuffle);

    v.AutoLoadMedienBib = ini.readBool(MedienBib, QStringLiteral("AutoLoadMedienBib"), d.AutoLoadMedienBib);
    v.AutoSaveMedienBib = ini.readBool(MedienBib, QStringLiteral("AutoSaveMedienBib"), d.AutoSaveMedienBib);
    if (AllesLaden) {
        const QString bib = ini.readString(MedienBib, QStringLiteral("BibFilename"), QString());
        // A library file that no longer exists falls back to the default name.
        v.BibFilename = isFile(bib) ? bib : d.BibFilename;
    }
    const QString folder = ini.readString(MedienBib, QStringLiteral("InitialDialogFolder"), QString());
    // Only an absolute path of an existing folder is kept; anything else clears the starting
    // folder of the file dialogs.
    v.InitialDialogFolder = QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir()
                                ? platform::withTrailingSlash(folder)
                                : QString();

    if (AllesLaden) {
        // The lists are merged into their current contents. The playlist added above moves to its
        // stored position if it appears in the stored list, and otherwise stays below the loaded
        // entries.
        MB_History.LoadFromStream(ini, QLatin1String(HistoryMedienBibSection));
        PL_History.LoadFromStream(ini, QLatin1String(HistoryPlaylistSection));
    }

    v.RandomSettings = randomSettingsFromText(
        ini.readString(RandomForm, QStringLiteral("Settings"), randomSettingsText(d.RandomSettings)));
    v.SearchSettings = searchSettingsFromText(
        ini.readString(SearchForm, QStringLiteral("Settings"), searchSettingsText(d.SearchSettings)));

    TCopyExSettings& c = v.CopyExSettings;
    c.Ordner =
        ini.readString(PlaylistCopyForm, QStringLiteral("DestinationDirectory"), d.CopyExSettings.Ordner);
    c.ReplacePattern =
        ini.readInteger(PlaylistCopyForm, QStringLiteral("ReplacePattern"), d.CopyExSettings.ReplacePattern);
    // A number outside the four renaming rules loads as no renaming.
    if (c.ReplacePattern < rp_NoRename || c.ReplacePattern > rp_Numbered) c.ReplacePattern = rp_NoRename;
    c.SpaceReplace =
        ini.readBool(PlaylistCopyForm, QStringLiteral("SpaceReplace"), d.CopyExSettings.SpaceReplace);
    c.CreateM3u = ini.readBool(PlaylistCopyForm, QStringLiteral("CreateM3u"), d.CopyExSettings.CreateM3u);
    c.CloseWindow =
        ini.readBool(PlaylistCopyForm, QStringLiteral("CloseWindow"), d.CopyExSettings.CloseWindow);

    // Only an HTTPS address is taken: the answer decides which stations the user is offered.
    const QString host =
        ini.readString(Radio, QStringLiteral("DirectoryHost"), d.RadioDirectoryHost).trimmed();
    v.RadioDirectoryHost = host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && host.size() > 8
                               ? host
                               : d.RadioDirectoryHost;

    // A missing or blank address gives the fallback, and a present one loses its surrounding white
    // space.
    const auto address = [&ini](const char* key, const QString& fallback) {
        const QString text = ini.readString(Hilfe, QString::fromLatin1(key), fallback).trimmed();
        return text.isEmpty() ? fallback : text;
    };
    v.Homepage = address("Homepage", d.Homepage);
    v.Mail = address("Mail", d.Mail);
    v.Spenden = address("Spenden", d.Spenden);
}

bool TSettingsFile::SaveIni(QString* error)
{
    // The file on disk is read again so that the sections, keys and comments not written below are
    // kept.
    IniFile ini(IniFilename());
    if (ini.readFailed()) {
        // A damaged file is replaced as a whole.
        ini.clear();
        ini.setEncoding(IniEncoding::Utf8Bom);
    }
    // Every value is written on each save, so the stored file holds a complete set of keys after
    // it.
    WriteTo(ini);
    return ini.updateFile(error);
}

void TSettingsFile::WriteTo(IniFile& ini) const
{
    const TSettingsValues& v = Values;

    // EffekteLastIndex is written unconditionally, even though LoadIni reads it back only on a
    // full load.
    ini.writeInteger(MainForm, QStringLiteral("EffekteLastIndex"), v.EffekteLastIndex);
    ini.writeBool(MainForm, QStringLiteral("AltGrEnabled"), v.AltGrEnabled);
    ini.writeInteger(MainForm, QStringLiteral("WindowState"), v.WindowState);
    ini.writeBool(MainForm, QStringLiteral("ShowSplashScreen"), v.ShowSplashScreen);
    ini.writeInteger(MainForm, QStringLiteral("HintColor"), v.HintColor);
    ini.writeString(MainForm, QStringLiteral("FontName"), v.FontName);
    ini.writeInteger(MainForm, QStringLiteral("FontSize"), v.FontSize);
    ini.writeInteger(MainForm, QStringLiteral("FontColor"), v.FontColor);
    ini.writeInteger(MainForm, QStringLiteral("FontCharSet"), v.FontCharSet);
    ini.writeInteger(MainForm, QStringLiteral("FontStyle"), v.FontStyle);
    ini.writeBool(MainForm, QStringLiteral("Ansagen"), v.Ansagen);

    ini.writeInteger(Player, QStringLiteral("MainDevice"), v.MainDevice);
    ini.writeInteger(Player, QStringLiteral("HeadsetDevice"), v.HeadsetDevice);
    ini.writeInteger(Player, QStringLiteral("MicrophoneDevice"), v.MicrophoneDevice);
    ini.writeInteger(Player, QStringLiteral("MainVolume"), v.MainVolume);
    ini.writeInteger(Player, QStringLiteral("HeadsetVolume"), v.HeadsetVolume);
    // The microphone values and the playing time are floating values, so they are cut toward zero
    // before being stored as integers.
    ini.writeInteger(Player, QStringLiteral("MicrophoneVolume"), truncated(v.MicrophoneVolume));
    ini.writeInteger(Player, QStringLiteral("MainVolumeReduktionByMicrophone"),
                     truncated(v.MainVolumeReduktionByMicrophone));
    ini.writeInteger(Player, QStringLiteral("SlideDelay"), v.SlideDelay);
    ini.writeBool(Player, QStringLiteral("Slidemodus"), v.Slidemodus);
    ini.writeBool(Player, QStringLiteral("StopAfterTitle"), v.StopAfterTitle);
    ini.writeInteger(Player, QStringLiteral("NearDelay"), v.NearDelay);
    ini.writeBool(Player, QStringLiteral("MicrophoneFxEcho"), v.MicrophoneFxEcho);
    ini.writeBool(Player, QStringLiteral("MicrophoneFxHall"), v.MicrophoneFxHall);

    ini.writeBool(Playlist, QStringLiteral("SavePlayingTime"), v.SavePlayingTime);
    ini.writeBool(Playlist, QStringLiteral("AutoLoadPlaylist"), v.AutoLoadPlaylist);
    ini.writeString(Playlist, QStringLiteral("PlaylistFilename"), v.PlaylistFilename);
    ini.writeInteger(Playlist, QStringLiteral("PlayingIndex1"), v.PlayingIndex1);
    ini.writeInteger(Playlist, QStringLiteral("PlayingIndex2"), v.PlayingIndex2);
    ini.writeInteger(Playlist, QStringLiteral("PlayingTime"), truncated(v.PlayingTime));
    ini.writeBool(Playlist, QStringLiteral("PlayingRandom"), v.PlayingRandom);
    ini.writeBool(Playlist, QStringLiteral("PlayingShuffle"), v.PlayingShuffle);

    ini.writeBool(MedienBib, QStringLiteral("AutoLoadMedienBib"), v.AutoLoadMedienBib);
    ini.writeBool(MedienBib, QStringLiteral("AutoSaveMedienBib"), v.AutoSaveMedienBib);
    ini.writeString(MedienBib, QStringLiteral("BibFilename"), v.BibFilename);
    ini.writeString(MedienBib, QStringLiteral("InitialDialogFolder"), v.InitialDialogFolder);

    // Passing true removes the History<n> keys of a longer old list, so a later load does not
    // bring back entries that were dropped.
    MB_History.SaveToStream(ini, QLatin1String(HistoryMedienBibSection), true);
    PL_History.SaveToStream(ini, QLatin1String(HistoryPlaylistSection), true);

    ini.writeString(RandomForm, QStringLiteral("Settings"), randomSettingsText(v.RandomSettings));
    ini.writeString(SearchForm, QStringLiteral("Settings"), searchSettingsText(v.SearchSettings));

    const TCopyExSettings& c = v.CopyExSettings;
    ini.writeString(PlaylistCopyForm, QStringLiteral("DestinationDirectory"), c.Ordner);
    ini.writeInteger(PlaylistCopyForm, QStringLiteral("ReplacePattern"), c.ReplacePattern);
    ini.writeBool(PlaylistCopyForm, QStringLiteral("SpaceReplace"), c.SpaceReplace);
    ini.writeBool(PlaylistCopyForm, QStringLiteral("CreateM3u"), c.CreateM3u);
    ini.writeBool(PlaylistCopyForm, QStringLiteral("CloseWindow"), c.CloseWindow);
    ini.writeString(Radio, QStringLiteral("DirectoryHost"), v.RadioDirectoryHost);
    ini.writeString(Hilfe, QStringLiteral("Homepage"), v.Homepage);
    ini.writeString(Hilfe, QStringLiteral("Mail"), v.Mail);
    ini.writeString(Hilfe, QStringLiteral("Spenden"), v.Spenden);
}

bool TSettingsFile::StandardeinstellungenWiederherstellen(QString* error)
{
    const QString name = IniFilename();
    QFile file(name);
    if (file.exists()) {
        // The owner read and write permissions are added first so that a read-only flag does not
        // block the removal.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        file.remove();
    }
    // The defaults come from an empty file, also when the old one could not be deleted.
    LoadIni(IniFile(), false);
    // The old file is normally gone, so SaveIni writes a new file from these defaults. If the
    // removal failed, its keys are overwritten with the defaults instead.
    return SaveIni(error);
}

bool ReadShowSplashScreen(const QString& iniFile)
{
    // Reads just this one key without loading the other settings. A missing file or key shows the
    // splash screen.
    return IniFile(iniFile).readBool(MainForm, QStringLiteral("ShowSplashScreen"), true);
}

} // namespace sonavo::settings

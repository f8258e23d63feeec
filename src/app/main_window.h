#pragma once
// The main window: title line, playlist and library selectors, volume track bars, status texts,
// every menu with its shortcuts, the keyboard and focus model and the tray mode.
#include "command_rules.h"
#include "status_texts.h"

#include <QFont>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QStatusBar;
class QSystemTrayIcon;

namespace sonavo::platform {
class ProgramInstance;
class VolumeWatcher;
} // namespace sonavo::platform
namespace sonavo::audio {
class TPlayer;
class TSoundcards;
namespace engine {
class Engine;
}
} // namespace sonavo::audio
namespace sonavo::playlist {
class TPlaylist;
class TPlaylistController;
} // namespace sonavo::playlist
namespace sonavo::settings {
struct TSettingsEnvironment;
class TSettingsFile;
} // namespace sonavo::settings
namespace sonavo::library {
class TAudioFile;
class TMedienBib;
class TSearchTool;
} // namespace sonavo::library

namespace sonavo::app {

class THintergrundForm;
class TSplashScreenForm;
class TListSelector;

// What the window reads from the playlist, the library and the players. Each source may be empty;
// an empty source means the object is not there (no entries, nothing playing).
struct TWindowSources
{
    std::function<TCommandState()> State;
    std::function<TTitleLineInput()> TitleLine;
    std::function<qint64()> PlaylistSeconds; // total length of the playlist
    std::function<QString(int)> PlaylistRow; // display line of a playlist entry
    std::function<QString(int)> LibraryRow;  // display line of a library entry
};

// What closing does to the playlist, library and settings; each empty action is skipped.
struct TCloseActions
{
    std::function<bool()> SavePlaylist;    // false when saving failed or was cancelled
    std::function<void()> StopPlayback;    // the playlist and the effects player
    std::function<void()> AbortLibraryJob; // folder queue, file search and library job
    std::function<bool()> SaveLibrary;     // to its file
    std::function<QString()> LibraryFilename;
    std::function<bool()> SaveSettings;
};

// The modal boxes of the close query and their answers.
enum class TCloseBox
{
    PlaybackRunning,
    SavePlaylist,
    LibraryBusy,
    SaveLibrary,
    LibraryNotSaved,
    SettingsNotSaved,
    LibraryAutoSaveFailed
};
// Shows the box with its German text and returns QMessageBox::Yes, No, Cancel or Ok.
using TAskFunction = std::function<int(TCloseBox box, const QString& text)>;
QString CloseBoxText(TCloseBox box, const QString& libraryFile = {});

// The window's file dialogs and message boxes; tests put their own answers in.
struct TWindowDialogs
{
    // Title, filter (Qt form), start folder or file; the chosen name, or empty when cancelled.
    std::function<QString(const QString&, const QString&, const QString&)> OpenFile;
    std::function<QString(const QString&, const QString&, const QString&)> SaveFile;
    // Title and start folder; the chosen folder, or empty when cancelled.
    std::function<QString(const QString&, const QString&)> ChooseFolder;
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        Message;
};

// A key event's key as the menus' shortcuts name it: keypad Enter is Enter, Shift+digit is the digit.
QKeyCombination NormalizedShortcutKey(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);

class TForm1_SNV : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1_SNV(const QString& programFolder, QWidget* parent = nullptr);
    // With an engine the window creates and owns the program's objects on it: device lists, the
    // effects player, the playlist with its player and the library; without one it shows only what
    // SetSources gives.
    TForm1_SNV(const QString& programFolder, audio::engine::Engine* engine, QWidget* parent = nullptr);
    ~TForm1_SNV() override;

    playlist::TPlaylist* PlayList() const { return FPlayList.get(); }
    playlist::TPlaylistController* PlaylistController() const { return FPlaylistController.get(); }
    library::TMedienBib* MedienBib() const { return FMedienBib.get(); }
    audio::TPlayer* Player() const { return FPlayer.get(); }
    TWindowDialogs Dialogs;

    // Playlist files: save under the current name (a new playlist is saved as), save as, load
    // replacing or appending, new playlist. Each returns whether it went through.
    bool PlaylistSpeichern();
    bool PlaylistSpeichernUnter();
    bool PlaylistLaden(const QString& filename);
    bool PlaylistAnhaengen(const QString& filename);
    void NeuePlaylist();
    bool NeuePlaylistS() const { return FNeuePlaylistS; }
    // The settings file: read once at start (also loads the last playlist and, if so set, the
    // library), written at the end. Without the program's objects both do nothing.
    void LoadIni(const settings::TSettingsEnvironment& environment);
    bool SaveIni();
    settings::TSettingsFile* Settings() const { return FSettings.get(); }
    // "Standardeinstellungen wiederherstellen": asks, then resets every setting but the playlist,
    // its position, the library file and the histories.
    void StandardeinstellungenWiederherstellen();
    // Library files: load or save the library's own file (true when there was nothing to do),
    // open another one, save under a new name.
    bool LoadSaveMedienBib(bool laden);
    bool MedienBibOeffnen(const QString& filename);
    bool MedienBibSpeichernUnter();
    // "&Computer nach Audiodateien untersuchen...": asks for a folder and searches it for audio files,
    // which the merge job then takes into the library.
    void MedienBibDurchsuchen();
    // Job messages of the library (WM_MEDIENBIB, WM_PLAYLIST) and of the device lists
    // (WM_SOUNDCARDS); the result is what the sender gets back.
    int OnMedienBibMessage(int message, int code, const QVariant& param);
    int OnSoundcardsMessage(int wParam);
    // Status callback of the effects player.
    void OnMainPlayerStatus(int playerStatus);

    void SetSources(TWindowSources sources);
    void SetCloseActions(TCloseActions actions) { FCloseActions = std::move(actions); }
    // Replaces the message boxes (the default shows them modally).
    void SetAskFunction(TAskFunction ask) { FAsk = std::move(ask); }
    // The questions asked before closing; true when closing is allowed.
    bool CloseQuery();

    // Status texts
    void PlayingLblTitelAnzeigen();
    void MbPlLblStatusAnzeigen(bool isMb);
    QString PlaylistFilename() const { return FPlaylistFilename; }
    void SetPlaylistFilename(const QString& value);
    void StatusBarAktualisieren();
    void SetTrayHint();

    // Selectors
    void FillPlaylistAnzeige();
    void FillMedienBibAnzeige(int index);

    // Fonts, colours and layout
    void CaptionZuweisen();
    void SchriftartZuweisen();
    void SchalterEinrichten();
    void FensterEinrichten();
    QFont ProgramFont() const { return FProgramFont; }
    void SetProgramFont(const QFont& font);
    // Text colour of the program font, as the settings file stores it.
    int FontColor() const { return FFontColor; }
    void SetFontColor(int storedColor);
    int HintergrundNr() const;
    void SetHintergrundNr(int value);
    QColor HintergrundFarbe() const;

    // Window behaviour
    void SetTrayMode(bool value);
    bool InTray() const { return FInTray; }
    bool AltGrEnabled() const { return FAltGrEnabled; }
    void SetAltGrEnabled(bool value);
    bool ShowSplashScreen() const { return FShowSplashScreen; }
    void SetShowSplashScreen(bool value) { FShowSplashScreen = value; }
    bool AltCtrlMikrofon() const { return FAltCtrlMikrofon; }
    bool Closing() const { return FClosing; }
    void ClearMenuEinstellungen();
    // Rebuilds a device submenu (1 playlist output, 2 headset output, 3 microphone input) from the
    // device names in list order; currentPosition marks the device in use (-1: none).
    void RebuildDeviceMenu(int path, const QStringList& names, int currentPosition);
    void SetActiveControl();
    // The start picture stays up at least this long after it appeared.
    static constexpr qint64 kSplashMinimumMs = 3000;
    void SetSplash(TSplashScreenForm* splash);
    bool ProgrammGestartetS() const { return FProgrammGestartetS; }
    // Messages 1124 and 1224 from other processes, and the caption they find the window by.
    void AttachInstance(platform::ProgramInstance* instance);
    // Applies the enabling rules to every menu (also done whenever a menu opens or a shortcut runs).
    void ApplyMenuStates();
    TCommandState CurrentState() const;
    // Keyboard model: the shortcut of the focused control's context menu, then of the main menu.
    bool DispatchShortcut(QWidget* focus, QKeyCombination key);

    QAction* Action(const QString& name) const;
    QMenu* ContextMenuFor(const QWidget* control) const;

    // Controls (names as the program's design calls them)
    QLineEdit* Lbl_Titel = nullptr;
    TListSelector* CB_Playlist = nullptr;
    QPushButton* Btn_Steuerung = nullptr;
    TListSelector* CB_MedienBib = nullptr;
    QCheckBox* CBox_Mikrofon = nullptr;
    QPushButton *Btn_Suchen = nullptr, *Btn_SucheVor = nullptr, *Btn_SucheRueck = nullptr;
    QSlider *Tb_Playlist = nullptr, *Tb_Headset = nullptr;
    QLabel *Lbl_Tb_Playlist = nullptr, *Lbl_Tb_Headset = nullptr;
    QLabel *Lbl_PlaylistStatus = nullptr, *Lbl_MedienBibStatus = nullptr, *Lbl_AuswahlStatus = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[4] = {};
    QMenu *MM_MedienBib = nullptr, *MM_Playlist = nullptr, *MM_Steuerung = nullptr, *MM_Effekte = nullptr,
          *MM_Mikrofon = nullptr, *MM_Fenster = nullptr, *MM_Einstellungen = nullptr, *MM_Hilfe = nullptr;
    QMenu *MM_MB_Sortieren = nullptr, *MM_PL_Sortieren = nullptr;
    QMenu *MM_E_Playlistausgabe = nullptr, *MM_E_Headsetausgabe = nullptr, *MM_E_Mikrofoneingabe = nullptr;
    QMenu *PM_Steuerung = nullptr, *PM_Playlist = nullptr, *PM_MedienBib = nullptr, *PM_Cti = nullptr;
    QMenu* PM_PL_Radiosender = nullptr;
    QSystemTrayIcon* Cti = nullptr;
    QTimer TimerLblTitel, TimerStatusBar, TimerSplashScreenShowCounter;
    THintergrundForm* HintergrundForm = nullptr;

public slots:
    // Messages from other processes: 1124 closes like "&Beenden", 1224 brings the window forward.
    void ProgramClose();
    void ProgramSetFocus();
    // A volume was connected: library drives may have moved to another root.
    void OnVolumeArrived();

signals:
    void VolumeChanged(int path, int value); // 1 playlist (main) output, 2 headset
    void MicrophoneSwitched(bool on);
    void DeviceChosen(int path, int listPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut = {});
    QAction* AddToggle(QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& shortcut = {});
    void AddSteuerungItems(QMenu* menu, const QString& prefix, bool withShortcuts, bool trayOnly);
    void ConnectCommands();
    void ShowContextMenu(QWidget* control, const QPoint& globalPos);
    void FocusSelector(TListSelector* selector, int row);
    void UpdateFensterMarks();
    void ReleaseAltGrMikrofon();
    void FitToWorkArea();
    void SetTextIfDifferent(QLabel* label, const QString& text);
    void MoveTrackBar(QSlider* slider, int delta);
    void CreateObjects(audio::engine::Engine& engine);
    void ConnectModelCommands();
    TCommandState ModelState() const;
    TTitleLineInput ModelTitleLine() const;
    void AfterPlaybackCommand();
    void PlayHeadset(const library::TAudioFile* file);
    void PlayFromHere();
    bool AskSavePlaylistChanges();
    void FillHistoryMenus();
    void AddPlaylistHistory(const QString& name);
    void AfterPlaylistLoaded(int selectRow);
    void ConnectLibraryCommands();
    bool SaveMedienBibTo(const QString& filename);
    // Saves, or says that the library `shownName` could not be saved.
    bool SaveMedienBibOrSay(const QString& filename, const QString& shownName);
    void AddMedienBibHistory(const QString& name);
    void SetAuswahlStatus(const QString& text);
    void OnSortMenuChosen(int setting);
    void CheckSortMenu();
    void MedienBibLeeren();
    void OnSearchToolMessage(int message, int id, const QString& text);
    // Library popup: a copy of the selected entry at the end of the playlist (mode 1) or after its
    // current title (mode 2); removing the entry; showing its file in the file manager.
    void MedienBibInPlaylist(int mode);
    void MedienBibEntfernen();
    void GeheZuEintragInMedienBib();
    void ImDateimanagerAnzeigen(const library::TAudioFile* file);
    void StartNextFolderSearch();
    void ChooseDevice(int path, int listPosition);
    // Settings values into the window and the players, and back; the full load also reads the
    // values that a restore of the defaults keeps.
    void ApplySettingsValues(bool allesLaden);
    void CollectSettingsValues();
    QColor ProgramFontColor() const;
    QString PlaylistFolder() const;
    QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    QString FProgramFolder;
    QString FPlaylistFilename;
    QString FTitelAngesagt;
    QTimer FTitelAnsage;
    bool FScreenReaderEchoes = false; // the last key makes Orca read a changed line itself
    TWindowSources FSources;
    TCloseActions FCloseActions;
    TAskFunction FAsk;
    QFont FProgramFont;
    QColor FHintergrundFarbe;
    int FFontColor = -16777208; // as stored: a system colour when the high byte is 0xFF
    QWidget* FClient = nullptr;
    QPointer<QWidget> FLastFocus;
    QPointer<QWidget> MerkActiveControl;
    bool FAltGrEnabled = true;
    bool FAltCtrlMikrofon = false;
    bool FShowSplashScreen = true;
    bool FInTray = false;
    bool FClosing = false;
    bool FFitting = false;
    bool FProgrammGestartetS = false;
    QPointer<TSplashScreenForm> FSplash;
    bool FNeuePlaylistS = true;
    platform::VolumeWatcher* FVolumeWatcher = nullptr;
    library::TSearchTool* ST_MedienBib = nullptr;
    QTimer TimerSuche;          // progress of the file search
    QTimer TimerMedienBibLaden; // the offer to search at a first start
    bool FIniExistedAtStart = true;
    // The long-lived objects, freed in reverse order of this list by the destructor.
    std::unique_ptr<audio::TSoundcards> FSoundcardsP, FSoundcardsR;
    std::unique_ptr<audio::TPlayer> FPlayer;
    std::unique_ptr<playlist::TPlaylist> FPlayList;
    std::unique_ptr<playlist::TPlaylistController> FPlaylistController;
    std::unique_ptr<library::TMedienBib> FMedienBib;
    std::unique_ptr<settings::TSettingsFile> FSettings;
};

} // namespace sonavo::app

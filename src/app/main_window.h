#pragma once
// The main window: title line, playlist and library selectors, volume track bars, status texts,
// focus, layout, the tray mode and the close query. Menus, keys and commands live in their own
// units (menus/, keyboard_model, commands/); the program's objects in TProgramCore.
#include "command_rules.h"
#include "commands/command_groups.h"
#include "commands/window_context.h"
#include "status_texts.h"
#include "window_texts.h"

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
}
namespace sonavo::audio {
class TPlayer;
}
namespace sonavo::playlist {
class TPlaylist;
class TPlaylistController;
} // namespace sonavo::playlist
namespace sonavo::settings {
struct TSettingsEnvironment;
class TSettingsFile;
} // namespace sonavo::settings
namespace sonavo::library {
class TMedienBib;
}

namespace sonavo::app {

class TKeyboardModel;
class TLibraryCommands;
class TLibraryJobCommands;
class TSearchCommands;
class TListSelector;
class TMainMenus;
class TMprisService;
class TPlaybackCommands;
class TPlaylistEditCommands;
class TPlaylistFileCommands;
class TProgramCore;
class THelpCommands;
class TRandomCopyCommands;
class TAnnouncements;
class TEffectsCommands;
class TSettingsCommands;
class TSplashScreenForm;

// What the window reads when it has no program core (tests give their own). Each source may be
// empty; an empty source means the object is not there (no entries, nothing playing).
struct TWindowSources
{
    std::function<TCommandState()> State;
    std::function<TTitleLineInput()> TitleLine;
    std::function<qint64()> PlaylistSeconds; // total length of the playlist
    std::function<QString(int)> PlaylistRow; // display line of a playlist entry
    std::function<QString(int)> LibraryRow;  // display line of a library entry
    // Whether the folder of a playlist or library entry is there (asks the disk).
    std::function<bool(int)> PlaylistFolderExists;
    std::function<bool(int)> LibraryFolderExists;
};

// Shows the box with its German text and returns QMessageBox::Yes, No, Cancel or Ok.
using TAskFunction = std::function<int(TCloseBox box, const QString& text)>;

class TForm1_SNV : public QMainWindow, public TWindowContext
{
    Q_OBJECT
public:
    // With a core the window shows and drives the program's objects; without one it shows only
    // what SetSources gives.
    explicit TForm1_SNV(const QString& programFolder, TProgramCore* core = nullptr,
                        QWidget* parent = nullptr);
    ~TForm1_SNV() override;

    TProgramCore* Core() const { return FCore; }
    playlist::TPlaylist* PlayList() const;
    library::TMedienBib* MedienBib() const;
    settings::TSettingsFile* Settings() const;
    TMainMenus& Menus() const { return *FMenus; }
    TKeyboardModel& Keyboard() const { return *FKeyboard; }
    // The command groups (null without a core).
    TPlaybackCommands* Playback() const { return FGroups.Playback; }
    TPlaylistFileCommands* PlaylistFiles() const { return FGroups.PlaylistFiles; }
    TLibraryCommands* Library() const { return FGroups.Library; }
    TPlaylistEditCommands* PlaylistEdit() const { return FGroups.PlaylistEdit; }
    TLibraryJobCommands* LibraryJobs() const { return FGroups.LibraryJobs; }
    TSearchCommands* Search() const { return FGroups.Search; }
    TSettingsCommands* SettingsCommands() const { return FGroups.Settings; }
    THelpCommands* Help() const { return FHelp; }
    TRandomCopyCommands* RandomCopy() const { return FGroups.RandomCopy; }
    // The desktop's media controls on the session bus (null without a core).
    TMprisService* MediaControls() const { return FMpris; }
    TWindowDialogs Dialogs;

    // The settings file: read once at start (also loads the last playlist and, if so set, the
    // library), written at the end. Without a core both do nothing.
    void LoadIni(const settings::TSettingsEnvironment& environment);
    bool SaveIni();

    void SetSources(TWindowSources sources);
    void SetCloseActions(TCloseActions actions) { FCloseActions = std::move(actions); }
    // Replaces the message boxes (the default shows them modally).
    void SetAskFunction(TAskFunction ask) { FAsk = std::move(ask); }
    // The questions asked before closing; true when closing is allowed.
    bool CloseQuery();

    // Status texts
    void PlayingLblTitelAnzeigen();
    void MbPlLblStatusAnzeigen(TListKind list);
    QString PlaylistFilename() const override { return FPlaylistFilename; }
    void SetPlaylistFilename(const QString& value) override;
    void StatusBarAktualisieren();
    void SetTrayHint();

    // Selectors
    void FillPlaylistAnzeige();
    // Refills the playlist list and selects `row` (-1: none); the library list at `index`.
    void RefillPlaylist(int row);
    void FillMedienBibAnzeige(int index);

    // Fonts, colours and layout
    void CaptionZuweisen();
    void SchriftartZuweisen();
    void SchalterEinrichten();
    void FensterEinrichten();
    QFont ProgramFont() const override { return FProgramFont; }
    void SetProgramFont(const QFont& font);
    // Text colour of the program font, as the settings file stores it.
    int FontColor() const override { return FFontColor; }
    void SetFontColor(int storedColor);
    int HintergrundNr() const override { return FHintergrundNr; }
    void SetHintergrundNr(int value);
    QColor HintergrundFarbe() const;
    QColor TextColor() const override { return ProgramFontColor(); }
    QColor BackgroundColor() const override { return HintergrundFarbe(); }
    void SetLook(const QFont& font, int storedFontColor, int hintergrundNr) override;

    // Window behaviour
    void SetTrayMode(bool value);
    bool InTray() const { return FInTray; }
    bool AltGrEnabled() const override { return FAltGrEnabled; }
    void SetAltGrEnabled(bool value) override;
    bool ShowSplashScreen() const override { return FShowSplashScreen; }
    void SetShowSplashScreen(bool value) override { FShowSplashScreen = value; }
    bool AltCtrlMikrofon() const;
    bool Closing() const override { return FClosing; }
    void ClearMenuEinstellungen();
    // Rebuilds a device submenu from the device names in list order; currentPosition marks the
    // device in use (-1: none).
    void RebuildDeviceMenu(TOutputPath path, const QStringList& names, int currentPosition) override;
    void SetActiveControl();
    // The start picture stays up at least this long after it appeared.
    static constexpr qint64 kSplashMinimumMs = 3000;
    void SetSplash(TSplashScreenForm* splash);
    bool ProgrammGestartetS() const { return FProgrammGestartetS; }
    // Messages 1124 and 1224 from other processes, and the caption they find the window by.
    void AttachInstance(platform::ProgramInstance* instance);
    // Applies the enabling rules to every menu (also done whenever a menu opens or a shortcut runs).
    void ApplyMenuStates();
    // The state the rules read. What it needs from the disk was taken by TakeDiskFacts.
    TCommandState CurrentState() const;
    // Takes what the rules need from the disk: the help files and the updater beside the program and
    // the selected entries' folders. Done at start and when a menu opens, never per key: a sleeping
    // network share or USB disk would stall every key press.
    void TakeDiskFacts();

    QAction* Action(const QString& name) const;
    QMenu* ContextMenuFor(const QWidget* control) const;
    // The control's context menu under its current row or its edge, its first usable item active.
    void OpenContextMenuFromKeyboard(QWidget* control);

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
    QSystemTrayIcon* Cti = nullptr;
    QTimer TimerLblTitel, TimerStatusBar, TimerSplashScreenShowCounter;

    // TWindowContext
    QWidget* DialogParent() override { return this; }
    TWindowDialogs& WindowDialogs() override { return Dialogs; }
    QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok) override;
    void RememberFocus() override { MerkActiveControl = FLastFocus; }
    void RestoreFocus() override { SetActiveControl(); }
    QString ProgramFolder() const override { return FProgramFolder; }
    TListSelector& PlaylistSelector() override { return *CB_Playlist; }
    TListSelector& LibrarySelector() override { return *CB_MedienBib; }
    void SetListStatusText(TListKind list, const QString& text) override;
    void SetAuswahlStatus(const QString& text) override;
    bool IsMaximizedState() const override { return isMaximized(); }
    bool IsMinimizedState() const override { return isMinimized(); }
    void SetMaximizedState(bool maximized) override;
    int Volume(TOutputPath path) const override;
    void SetVolume(TOutputPath path, int value) override;
    bool MicrophoneChecked() const override;
    void SetMicrophoneChecked(bool on) override;
    void HideSplash() override;

public slots:
    // Messages from other processes: 1124 closes like "&Beenden", 1224 brings the window forward.
    void ProgramClose();
    void ProgramSetFocus();

signals:
    // The paths are TOutputPath values, as numbers, so that every receiver and recorder of the
    // signal reads them plainly.
    void VolumeChanged(int path, int value); // the playlist (main) output or the headset
    void MicrophoneSwitched(bool on);
    void DeviceChosen(int path, int listPosition);
    // The enabling rules were evaluated and applied to the menus.
    void MenuStatesApplied();
    // The close query said yes and the window closed: the program ends.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateKeyboardModel();
    void ConnectWindowCommands();
    void ConnectCore();
    // Lists, labels, title line and menus follow the core's and the library's signals.
    void FollowModels();
    // firstItemActive: opened from the keyboard (Menu key, Shift+F10, Enter on the control button).
    void ShowContextMenu(QWidget* control, const QPoint& globalPos, bool firstItemActive);
    void FocusSelector(TListSelector* selector, int row);
    void UpdateFensterMarks();
    void FitToWorkArea();
    void SetTextIfDifferent(QLabel* label, const QString& text);
    void MoveTrackBar(QSlider* slider, int delta);
    QColor ProgramFontColor() const;

    TProgramCore* FCore = nullptr;
    TMainMenus* FMenus = nullptr;
    TKeyboardModel* FKeyboard = nullptr;
    TCommandGroups FGroups;
    TMprisService* FMpris = nullptr;
    THelpCommands* FHelp = nullptr;
    TAnnouncements* FAnnouncements = nullptr;

    QString FProgramFolder;
    QString FPlaylistFilename;
    struct TDiskFacts
    {
        bool HelpFile = false, ShortcutsFile = false, HistoryFile = false, Updater = false;
        // The selected rows the folders were looked at for: another selection has no answer yet.
        int PlaylistRow = -1, LibraryRow = -1;
        bool PlaylistFolder = false, LibraryFolder = false;
    } FDiskFacts;
    QString FTitelShown;              // the title line without its position, as last shown
    bool FScreenReaderEchoes = false; // the last key makes Orca read a changed line itself
    TWindowSources FSources;
    TCloseActions FCloseActions;
    TAskFunction FAsk;
    QFont FProgramFont;
    int FHintergrundNr = 1;
    int FFontColor = -16777208; // as stored: a system colour when the high byte is 0xFF
    QWidget* FClient = nullptr;
    QPointer<QWidget> FLastFocus;
    QPointer<QWidget> MerkActiveControl;
    bool FAltGrEnabled = true;
    bool FShowSplashScreen = true;
    bool FInTray = false;
    bool FClosing = false;
    bool FFitting = false;
    bool FProgrammGestartetS = false;
    QPointer<TSplashScreenForm> FSplash;
};

} // namespace sonavo::app

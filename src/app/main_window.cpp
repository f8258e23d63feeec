/*
 * The main program window: it builds its controls in code, connects menu actions to window
 * commands and, when a program core is given, follows the core's and the library's signals so that
 * the title line, both lists, the labels, the menus and the status bar show every change. All
 * reads of program state go through the FSources callbacks that ConnectCore or SetSources install.
 * CurrentState merges them with the widgets' own values and with disk facts cached by
 * TakeDiskFacts, and ApplyMenuStates turns that state into enabled, checked and visible flags of
 * every named action. The constructor's order matters: the controls come first, then the menus,
 * the keyboard model, the window commands and the core. A close goes through CloseQuery's
 * questions first; closeEvent then saves, and emits Closed so that the event loop ends even while
 * the window is hidden.
 */
#include "main_window.h"

#include "commands/announcements.h"
#include "commands/effects_commands.h"
#include "commands/help_commands.h"
#include "commands/library_commands.h"
#include "commands/library_job_commands.h"
#include "commands/playback_commands.h"
#include "commands/playlist_edit_commands.h"
#include "commands/playlist_file_commands.h"
#include "commands/random_copy_commands.h"
#include "commands/search_commands.h"
#include "commands/settings_commands.h"
#include "dialogs/hintergrund.h"
#include "dialogs/native_dialogs.h"
#include "history_menu.h"
#include "keyboard_model.h"
#include "layout.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "mpris/mpris_service.h"
#include "platform/paths.h"
#include "platform/program_instance.h"
#include "program_core.h"
#include "quiet_text.h"
#include "speech/srd_manager.h"
#include "splash_screen.h"
#include "title_line.h"
#include "updater/updater_launch.h"
#include "window_return.h"
#include "window_texts.h"

#include "audio/player.h"
#include "audio/soundcards.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "playlist/playlist.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QWindow>

namespace sonavo::app {

namespace {

// Turns the plain C strings given to the control factories in CreateControls into object names,
// read as Latin-1.
QString N(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

TForm1_SNV::TForm1_SNV(const QString& programFolder, TProgramCore* core, QWidget* parent)
    : QMainWindow(parent), FCore(core), FProgramFolder(programFolder)
{
    setObjectName(QStringLiteral("TForm1_SNV"));
    // Every file path below is the folder joined with a file name, so a trailing slash is added:
    // "/opt/sonavo" becomes "/opt/sonavo/". An empty folder stays empty, and the names then stay
    // relative.
    if (!FProgramFolder.isEmpty() && !FProgramFolder.endsWith(QLatin1Char('/')))
        FProgramFolder += QLatin1Char('/');
    // The starting font until SetProgramFont or SetLook replaces it; SchriftartZuweisen measures
    // the whole layout from it.
    FProgramFont = QFont(QStringLiteral("Arial"), 12);

    // Without a core the dialogs get no speech manager and receive a null pointer for it.
    Dialogs = NativeWindowDialogs(this, FCore ? &FCore->SrdManager() : nullptr);

    CreateControls();
    FMenus = new TMainMenus(this);
    // The tray icon is made in CreateControls, so the menus must exist before its context menu can
    // be set.
    Cti->setContextMenu(FMenus->PM_Cti);
    // Just before a menu opens, the disk facts and action states are refreshed, so the items
    // reflect the files on disk at that moment; the window menu also marks the control that last
    // had the focus.
    for (QMenu* m : findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            TakeDiskFacts();
            ApplyMenuStates();
            if (m == FMenus->MM_Fenster) UpdateFensterMarks();
        });
    // The keyboard model's callbacks use the title line, the menu bar and the menus, so it is made
    // only after all three exist.
    CreateKeyboardModel();
    ConnectWindowCommands();
    // With a core it is one of the core's clients; without one the window's own.
    FHelp = new THelpCommands(FCore, *FMenus, *this, FCore ? nullptr : this);
    if (FCore) FCore->AddClient(FHelp);
    // Without a core, FGroups stays empty; LoadIni, SaveIni and CurrentState check its members for
    // null for that reason.
    if (FCore) ConnectCore();

    TimerLblTitel.setObjectName(QStringLiteral("TimerLblTitel"));
    // The title timer starts with the window's interval; SetTrayMode and PlayingLblTitelAnzeigen
    // switch it between the window and tray intervals.
    TimerLblTitel.setInterval(TitleTimerInterval(false));
    connect(&TimerLblTitel, &QTimer::timeout, this, &TForm1_SNV::PlayingLblTitelAnzeigen);
    TimerStatusBar.setObjectName(QStringLiteral("TimerStatusBar"));
    TimerStatusBar.setSingleShot(true);
    // Single shot: StatusBarAktualisieren restarts it at its end unless the window is in the tray
    // or closing, so the status bar is refreshed about every 250 ms while it is visible.
    TimerStatusBar.setInterval(250);
    connect(&TimerStatusBar, &QTimer::timeout, this, &TForm1_SNV::StatusBarAktualisieren);
    TimerSplashScreenShowCounter.setObjectName(QStringLiteral("TimerSplashScreenShowCounter"));
    TimerSplashScreenShowCounter.setSingleShot(true);
    // This interval is only a placeholder; showEvent passes the real remaining wait of the start
    // picture to start().
    TimerSplashScreenShowCounter.setInterval(10);
    connect(&TimerSplashScreenShowCounter, &QTimer::timeout, this, [this] {
        if (FSplash) {
            FSplash->hide();
            FSplash->deleteLater();
        }
        if (FClosing) return;
        // Queued, so that the focus request runs after this timeout handler has returned and the
        // start picture is gone.
        QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramSetFocus, Qt::QueuedConnection);
        // A first start (no settings file, an empty library, no job) offers to look for audio files.
        if (FCore && FGroups.Settings->FirstStart()) FGroups.Library->OfferFirstSearch();
    });

    // The window filters every event of the application; eventFilter below picks out keyboard
    // context menu events and clicks on the volume labels.
    qApp->installEventFilter(this);
    new TWindowReturn(this);
    // FLastFocus keeps the last focused widget inside this window only; focus moving into menus or
    // dialogs, which are other windows, leaves it unchanged for UpdateFensterMarks.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this) FLastFocus = now;
    });
    // Whenever the application stops being active, the keyboard model's AltGr microphone hold is
    // released, because the key release may then never reach the program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) FKeyboard->ReleaseAltGrMikrofon();
    });

    // The first fill of texts, caption, device menus, fonts and layout, title line and menu
    // states, all before any settings are loaded.
    CaptionZuweisen();
    SetPlaylistFilename(QString());
    ClearMenuEinstellungen();
    SchriftartZuweisen();
    PlayingLblTitelAnzeigen();
    TakeDiskFacts();
    ApplyMenuStates();
    // The title line is the first control with the focus.
    Lbl_Titel->setFocus();
}

TForm1_SNV::~TForm1_SNV()
{
    // The filters are removed first, so that no application event reaches the window or the
    // keyboard model while they are being torn down.
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(FKeyboard);
    TimerLblTitel.stop();
    // From here on, the library and device slots that check FClosing return without touching the
    // controls.
    FClosing = true;
    // What the window made on the core goes with the window, before the menus it works on; the
    // core keeps the order.
    if (FCore) FCore->ReleaseClients();
    delete FMenus;
}

void TForm1_SNV::CreateKeyboardModel()
{
    // The keyboard model reaches the window only through these callbacks and pointers.
    TKeyboardWindow k;
    k.Window = this;
    k.TitleLine = Lbl_Titel;
    k.MenuBar = menuBar();
    k.ContextMenuFor = [this](const QWidget* w) { return ContextMenuFor(w); };
    k.OpenContextMenu = [this](QWidget* w) { OpenContextMenuFromKeyboard(w); };
    k.ApplyMenuStates = [this] { ApplyMenuStates(); };
    // Push-to-talk needs both the AltGr setting and an existing recording device.
    k.PushToTalkAllowed = [this] { return FAltGrEnabled && CurrentState().RecordingDeviceExists; };
    k.MicrophoneOn = [this] { return CBox_Mikrofon->isChecked(); };
    k.SetMicrophone = [this](bool on) { CBox_Mikrofon->setChecked(on); };
    // The flag is read again by the announcements' TitleLineReadsChange check in ConnectCore.
    k.ScreenReaderEchoes = [this](bool echoes) { FScreenReaderEchoes = echoes; };
    k.DisabledShortcut = [this](QAction* action) {
        if (FGroups.Effects) FGroups.Effects->OnDisabledShortcut(action);
    };
    FKeyboard = new TKeyboardModel(std::move(k), *FMenus, this);
    // Installed after the window's own filter; Qt calls the most recently installed application
    // filter first, so the keyboard model sees each event before eventFilter does.
    qApp->installEventFilter(FKeyboard);
}

void TForm1_SNV::ConnectCore()
{
    // Wires the core into the window: model signals, command groups, the window's signals to the
    // playback and effects groups, announcements, media controls, close actions and the state
    // sources.
    TProgramCore& core = *FCore;
    // Before the command groups: their boxes come after the lists and labels show the change.
    FollowModels();
    FGroups = CreateCommandGroups(core, *FMenus, *this);
    TPlaybackCommands* playback = FGroups.Playback;
    // The signal carries the output path as an int; it is turned back into TOutputPath for the
    // player.
    connect(this, &TForm1_SNV::VolumeChanged, playback,
            [playback](int path, int value) { playback->OnVolumeChanged(TOutputPath(path), value); });
    connect(this, &TForm1_SNV::MicrophoneSwitched, FGroups.Playback,
            &TPlaybackCommands::OnMicrophoneSwitched);
    connect(this, &TForm1_SNV::DeviceChosen, playback,
            [playback](int path, int position) { playback->ChooseDevice(TOutputPath(path), position); });
    // The effects group is set up again on every volume change, on both paths.
    connect(this, &TForm1_SNV::VolumeChanged, FGroups.Effects, &TEffectsCommands::SetUpEffectsPlayer);
    TAnnouncementFocus focus;
    // A change of the title line is read by the screen reader only while the line has the focus
    // and the reader echoes it.
    focus.TitleLineReadsChange = [this] { return Lbl_Titel->hasFocus() && FScreenReaderEchoes; };
    focus.VolumeFocused = [this](TOutputPath path) {
        return (path == TOutputPath::Playlist ? Tb_Playlist : Tb_Headset)->hasFocus();
    };
    focus.MicrophoneFocused = [this] { return CBox_Mikrofon->hasFocus(); };
    FAnnouncements = new TAnnouncements(core, *FMenus, *this, std::move(focus));
    core.AddClient(FAnnouncements);
    connect(this, &TForm1_SNV::MicrophoneSwitched, FAnnouncements, &TAnnouncements::OnMicrophoneSwitched);
    core.WatchVolumes();

    TMprisWindow media;
    media.Raise = [this] { ProgramSetFocus(); };
    // Queued, as message 1124: the close query may ask, and the caller must not wait for it.
    media.Quit = [this] { QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramClose, Qt::QueuedConnection); };
    // The media controls read and set the playlist slider; setValue raises valueChanged, which
    // emits VolumeChanged, so the players and the media service follow as they do for a user's
    // change.
    media.Volume = [this] { return Tb_Playlist->value(); };
    media.SetVolume = [this](int value) { Tb_Playlist->setValue(value); };
    FMpris = new TMprisService(core, std::move(media));
    core.AddClient(FMpris);
    // Only a change of the playlist volume refreshes the media service; headset changes are not
    // reported.
    connect(this, &TForm1_SNV::VolumeChanged, FMpris, [this](int path) {
        if (TOutputPath(path) == TOutputPath::Playlist) FMpris->Refresh();
    });

    FCloseActions = CloseActionsOf(FGroups, core);

    // valueChanged fires only on a change, so the players are given the sliders' current values
    // (80 until settings replace them) once by hand here.
    core.PlayList().SetVolume(Tb_Playlist->value());
    core.PlayList().Player()->SetHeadsetVolume(Tb_Headset->value());

    TWindowSources sources;
    // The core computes row-dependent state from the two current selections, each -1 when a list
    // has no selection.
    sources.State = [this] {
        return FCore->State(CB_Playlist->SelectedIndex(), CB_MedienBib->SelectedIndex());
    };
    sources.TitleLine = [this] { return FCore->TitleLine(); };
    sources.PlaylistSeconds = [this] { return FCore->PlayList().PlaylistDauer(); };
    // A row without an audio file gives an empty text.
    sources.PlaylistRow = [this](int i) {
        const library::TAudioFile* f = FCore->PlayList().Playlist(i);
        return f ? f->AudioDataString() : QString();
    };
    // Rows outside the library give an empty text instead of reaching into the list.
    sources.LibraryRow = [this](int i) {
        const library::TMedienBib& bib = FCore->MedienBib();
        return i >= 0 && i < bib.Count() ? bib.AudioListe(i)->AudioDataString() : QString();
    };
    sources.PlaylistFolderExists = [this](int i) { return FCore->PlaylistFolderExists(i); };
    sources.LibraryFolderExists = [this](int i) { return FCore->LibraryFolderExists(i); };
    FSources = std::move(sources);

    // Queued, so that the error box comes up once the event loop runs, after construction has
    // finished and the window has been shown.
    if (const QString failure = core.StartFailure(); !failure.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, failure] { Message(QMessageBox::Critical, failure); }, Qt::QueuedConnection);
}

void TForm1_SNV::FollowModels()
{
    TProgramCore& core = *FCore;
    // The window follows every change of playback, the playlist and the library, whoever made it.
    connect(&core, &TProgramCore::Changed, this, [this] {
        PlayingLblTitelAnzeigen();
        ApplyMenuStates();
        StatusBarAktualisieren();
    });
    // The signal names the row to select after the refill; the status label then counts the new
    // list.
    connect(&core, &TProgramCore::PlaylistChanged, this, [this](int row) {
        RefillPlaylist(row);
        MbPlLblStatusAnzeigen(TListKind::Playlist);
    });

    library::TMedienBib& bib = core.MedienBib();
    connect(&bib, &library::TMedienBib::JobStateChanged, this, [this](library::TJobState state) {
        // closeEvent aborts library jobs, and their signals may still arrive while or after the
        // window closes; FClosing keeps them away from the controls.
        if (FClosing) return;
        ApplyMenuStates();
        // The library menu's history items can be used only while no library job runs.
        SetHistoryItemsEnabled(FMenus->MM_MedienBib, state == library::TJobState::Idle);
    });
    connect(&bib, &library::TMedienBib::JobPhaseChanged, this, [this](library::TJobPhase phase) {
        if (FClosing) return;
        // Each job phase is shown as its text; the library status label is refreshed only once the
        // job is done.
        SetAuswahlStatus(texts::JobPhaseText(phase));
        if (phase == library::TJobPhase::Done) MbPlLblStatusAnzeigen(TListKind::Library);
    });
    // The status text is painted at once by SetTextIfDifferent's repaint, so it shows during a
    // long refill, and is cleared afterwards.
    connect(&bib, &library::TMedienBib::DisplayRefilled, this, [this](int row) {
        if (FClosing) return;
        SetAuswahlStatus(texts::FuelleMediathek);
        // No entry in particular: the list keeps its place.
        FillMedienBibAnzeige(row >= 0 ? row : std::max(0, CB_MedienBib->SelectedIndex()));
        SetAuswahlStatus(QString());
    });
    connect(&bib, &library::TMedienBib::EntryAdded, this, [this](int row) {
        // A new entry is selected by refilling the list with its row.
        if (!FClosing) FillMedienBibAnzeige(row);
    });
    connect(&bib, &library::TMedienBib::EntryRemoved, this, [this](int row) {
        // The entry is already gone from the library: the list shows it as it is now.
        if (!FClosing && row >= 0) FillMedienBibAnzeige(CB_MedienBib->SelectedIndex());
    });
    // A job's result box comes after its status text is gone.
    const auto jobEnded = [this] {
        if (!FClosing) SetAuswahlStatus(QString());
    };
    connect(&bib, &library::TMedienBib::CleanUpDone, this, jobEnded);
    connect(&bib, &library::TMedienBib::RefreshDone, this, jobEnded);
    connect(&bib, &library::TMedienBib::PlaylistTakenOver, this, jobEnded);
}

playlist::TPlaylist* TForm1_SNV::PlayList() const
{
    // Each of these three accessors gives null when the window has no core.
    return FCore ? &FCore->PlayList() : nullptr;
}

library::TMedienBib* TForm1_SNV::MedienBib() const
{
    return FCore ? &FCore->MedienBib() : nullptr;
}

settings::TSettingsFile* TForm1_SNV::Settings() const
{
    return FCore ? FCore->Settings() : nullptr;
}

void TForm1_SNV::LoadIni(const settings::TSettingsEnvironment& environment)
{
    // Without a settings group nothing is loaded.
    if (FGroups.Settings) FGroups.Settings->LoadIni(environment);
}

bool TForm1_SNV::SaveIni()
{
    // Without a settings group there is nothing to save, which counts as success for closeEvent.
    return FGroups.Settings ? FGroups.Settings->SaveIni() : true;
}

bool TForm1_SNV::AltCtrlMikrofon() const
{
    // FKeyboard is made in the constructor, before anything can call this.
    return FKeyboard->AltCtrlMikrofon();
}

void TForm1_SNV::CreateControls()
{
    // No layout manager is used: SchalterEinrichten places every control by hand on this client
    // widget.
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("Client"));
    setCentralWidget(FClient);

    Lbl_Titel = new TTitleLine(FClient);
    Lbl_Titel->setObjectName(QStringLiteral("Lbl_Titel"));
    // A read-only, focusable line, so that the screen reader can read the title text with the
    // cursor; PlayingLblTitelAnzeigen sets the cursor back to the start.
    Lbl_Titel->setReadOnly(true);
    Lbl_Titel->setAccessibleName(QStringLiteral("Titel"));
    Lbl_Titel->setFocusPolicy(Qt::StrongFocus);
    Lbl_Titel->setContextMenuPolicy(Qt::CustomContextMenu);

    Lbl_PlaylistStatus = new QLabel(FClient);
    Lbl_PlaylistStatus->setObjectName(QStringLiteral("Lbl_PlaylistStatus"));
    CB_Playlist = new TListSelector(QStringLiteral("Playlist"), FClient);
    CB_Playlist->setObjectName(QStringLiteral("CB_Playlist"));
    CB_Playlist->setContextMenuPolicy(Qt::CustomContextMenu);
    // The buddy ties the status label to the list for label shortcuts and for the screen reader's
    // label relation.
    Lbl_PlaylistStatus->setBuddy(CB_Playlist);

    Btn_Steuerung = new QPushButton(FClient);
    Btn_Steuerung->setObjectName(QStringLiteral("Btn_Steuerung"));
    // Enter on the focused button opens its menu like a click (Space stays play/pause).
    Btn_Steuerung->setAutoDefault(true);
    Btn_Steuerung->setContextMenuPolicy(Qt::CustomContextMenu);

    Lbl_AuswahlStatus = new QLabel(FClient);
    Lbl_AuswahlStatus->setObjectName(QStringLiteral("Lbl_AuswahlStatus"));
    Lbl_MedienBibStatus = new QLabel(FClient);
    Lbl_MedienBibStatus->setObjectName(QStringLiteral("Lbl_MedienBibStatus"));
    CB_MedienBib = new TListSelector(QStringLiteral("Mediathek"), FClient);
    CB_MedienBib->setObjectName(QStringLiteral("CB_MedienBib"));
    CB_MedienBib->setContextMenuPolicy(Qt::CustomContextMenu);
    Lbl_MedienBibStatus->setBuddy(CB_MedienBib);

    CBox_Mikrofon = new QCheckBox(FClient);
    CBox_Mikrofon->setObjectName(QStringLiteral("CBox_Mikrofon"));
    // Click focus only keeps the box out of the Tab chain; it stays disabled until
    // StatusBarAktualisieren or showEvent find a recording device.
    CBox_Mikrofon->setFocusPolicy(Qt::ClickFocus);
    CBox_Mikrofon->setEnabled(false);

    auto button = [this](const char* name) {
        auto* b = new QPushButton(FClient);
        b->setObjectName(N(name));
        // The search buttons stay out of the Tab chain and are never default buttons, so Enter
        // elsewhere never presses them.
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
        return b;
    };
    Btn_Suchen = button("Btn_Suchen");
    Btn_SucheVor = button("Btn_SucheVor");
    Btn_SucheRueck = button("Btn_SucheRueck");

    auto slider = [this](const char* name, const QString& accessibleName) {
        auto* s = new QSlider(Qt::Horizontal, FClient);
        s->setObjectName(N(name));
        // The range 0 to 100 matches MoveTrackBar's clamp; a page step moves 5, an arrow key 1.
        s->setRange(0, 100);
        s->setPageStep(5);
        s->setSingleStep(1);
        s->setTickPosition(QSlider::NoTicks);
        s->setAccessibleName(accessibleName);
        s->setFocusPolicy(Qt::StrongFocus);
        return s;
    };
    Tb_Playlist = slider("Tb_Playlist", QStringLiteral("Playlist-Lautstärke"));
    Tb_Headset = slider("Tb_Headset", QStringLiteral("Headset-Lautstärke"));
    // The stored volumes replace these when the settings are loaded.
    Tb_Playlist->setValue(80);
    Tb_Headset->setValue(80);
    Lbl_Tb_Playlist = new QLabel(FClient);
    Lbl_Tb_Playlist->setObjectName(QStringLiteral("Lbl_Tb_Playlist"));
    Lbl_Tb_Playlist->setBuddy(Tb_Playlist);
    Lbl_Tb_Headset = new QLabel(FClient);
    Lbl_Tb_Headset->setObjectName(QStringLiteral("Lbl_Tb_Headset"));
    Lbl_Tb_Headset->setBuddy(Tb_Headset);

    StatusBar1 = new QStatusBar(FClient);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Four panels; the first three get fixed widths from the layout, and the fourth stretches over
    // what is left.
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        StatusPanel[i]->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(StatusPanel[i], i == 3 ? 1 : 0); // the fourth panel takes the rest
    }

    // The labels never take the focus; their buddies do.
    for (QWidget* w : {static_cast<QWidget*>(Lbl_PlaylistStatus), static_cast<QWidget*>(Lbl_MedienBibStatus),
                       static_cast<QWidget*>(Lbl_AuswahlStatus), static_cast<QWidget*>(Lbl_Tb_Playlist),
                       static_cast<QWidget*>(Lbl_Tb_Headset)})
        w->setFocusPolicy(Qt::NoFocus);

    // Tab order: title line, playlist, control button, library, playlist volume, headset volume;
    // the check box and the search buttons are left out by their click-only focus.
    setTabOrder(Lbl_Titel, CB_Playlist);
    setTabOrder(CB_Playlist, Btn_Steuerung);
    setTabOrder(Btn_Steuerung, CB_MedienBib);
    setTabOrder(CB_MedienBib, Tb_Playlist);
    setTabOrder(Tb_Playlist, Tb_Headset);

    Cti = new QSystemTrayIcon(this);
    Cti->setObjectName(QStringLiteral("Cti"));
    Cti->setIcon(qApp->windowIcon());
}

void TForm1_SNV::ConnectWindowCommands()
{
    TMainMenus& m = *FMenus;
    connect(m.MM_F_Titel, &QAction::triggered, this,
            [this] { Lbl_Titel->setFocus(Qt::ShortcutFocusReason); });
    connect(m.MM_F_Playlist, &QAction::triggered, this, [this] { FocusSelector(CB_Playlist, -1); });
    connect(m.MM_F_MedienBib, &QAction::triggered, this, [this] { FocusSelector(CB_MedienBib, -1); });
    // FocusSelector ignores rows outside the list: with 10 rows and current title 9, "next" asks
    // for row 10, so only the focus moves.
    connect(m.MM_F_AktuellerTitel, &QAction::triggered, this,
            [this] { FocusSelector(CB_Playlist, CurrentState().CurrentIndex); });
    connect(m.MM_F_NaechsterTitel, &QAction::triggered, this,
            [this] { FocusSelector(CB_Playlist, CurrentState().CurrentIndex + 1); });

    // The volume items step by 2 and MoveTrackBar clamps: 99 plus 2 gives 100.
    for (QAction* a : {m.MM_S.Lauter, m.PM_S.Lauter})
        connect(a, &QAction::triggered, this, [this] { MoveTrackBar(Tb_Playlist, 2); });
    for (QAction* a : {m.MM_S.Leiser, m.PM_S.Leiser})
        connect(a, &QAction::triggered, this, [this] { MoveTrackBar(Tb_Playlist, -2); });
    connect(m.MM_E_HeadsetLauter, &QAction::triggered, this, [this] { MoveTrackBar(Tb_Headset, 2); });
    connect(m.MM_E_HeadsetLeiser, &QAction::triggered, this, [this] { MoveTrackBar(Tb_Headset, -2); });
    connect(Tb_Playlist, &QSlider::valueChanged, this,
            [this](int v) { emit VolumeChanged(int(TOutputPath::Playlist), v); });
    connect(Tb_Headset, &QSlider::valueChanged, this,
            [this](int v) { emit VolumeChanged(int(TOutputPath::Headset), v); });

    connect(m.MM_MB_Minimieren, &QAction::triggered, this, [this] { SetTrayMode(true); });
    connect(m.PM_Cti_Wiederherstellen, &QAction::triggered, this, [this] { SetTrayMode(false); });
    // A single click or a double click on the tray icon brings the window back.
    connect(Cti, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) SetTrayMode(false);
    });
    // Quitting closes the window, so every quit goes through closeEvent and its close questions.
    connect(m.MM_MB_Beenden, &QAction::triggered, this, &QWidget::close);
    connect(m.PM_Cti_Beenden, &QAction::triggered, this, &QWidget::close);

    // The menu items only change the check box, so every microphone switch reaches the core
    // through this one toggled signal.
    connect(CBox_Mikrofon, &QCheckBox::toggled, this, [this](bool on) { emit MicrophoneSwitched(on); });
    connect(m.MM_Mik_Ein, &QAction::triggered, this, [this] { CBox_Mikrofon->setChecked(true); });
    connect(m.MM_Mik_Aus, &QAction::triggered, this, [this] { CBox_Mikrofon->setChecked(false); });
    // SetAltGrEnabled also changes the check box's text.
    connect(m.MM_E_AltGr, &QAction::triggered, this, [this] { SetAltGrEnabled(!FAltGrEnabled); });
    connect(m.MM_E_SplashScreen, &QAction::triggered, this,
            [this] { FShowSplashScreen = !FShowSplashScreen; });

    // Enter opens it like a click; from the keyboard its first item is active at once.
    connect(Btn_Steuerung, &QPushButton::clicked, this, [this] {
        // The menu opens 55 pixels left of the button and just below it, with its first usable
        // item active.
        ShowContextMenu(Btn_Steuerung, Btn_Steuerung->mapToGlobal(QPoint(-55, Btn_Steuerung->height())),
                        true);
    });
    // The buttons do what the library search menu items do.
    connect(Btn_Suchen, &QPushButton::clicked, m.MM_MB_Suchen, &QAction::trigger);
    connect(Btn_SucheVor, &QPushButton::clicked, m.MM_MB_SucheVor, &QAction::trigger);
    connect(Btn_SucheRueck, &QPushButton::clicked, m.MM_MB_SucheRueck, &QAction::trigger);

    for (QWidget* w : {static_cast<QWidget*>(Lbl_Titel), static_cast<QWidget*>(CB_Playlist),
                       static_cast<QWidget*>(CB_MedienBib), static_cast<QWidget*>(Btn_Steuerung)}) {
        // A mouse context menu arrives here as a request at the mouse position, mapped to the
        // screen.
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { ShowContextMenu(w, w->mapToGlobal(pos), false); });
        // The Menu key arrives as a keyboard context menu event (the mouse's goes on as the request).
        w->installEventFilter(this);
    }
    // Both status labels follow the selection of their list.
    connect(CB_Playlist, &TListSelector::SelectedIndexChanged, this,
            [this] { MbPlLblStatusAnzeigen(TListKind::Playlist); });
    connect(CB_MedienBib, &TListSelector::SelectedIndexChanged, this,
            [this] { MbPlLblStatusAnzeigen(TListKind::Library); });

    for (QLabel* l : {Lbl_Tb_Playlist, Lbl_Tb_Headset})
        l->installEventFilter(this);
}

QAction* TForm1_SNV::Action(const QString& name) const
{
    // The first child action with that object name, searched through all descendants; null if
    // there is none.
    return findChild<QAction*>(name);
}

QMenu* TForm1_SNV::ContextMenuFor(const QWidget* control) const
{
    // The title line and the control button share the control menu. Any other control gets null,
    // and eventFilter then passes its event on.
    if (control == Lbl_Titel || control == Btn_Steuerung) return FMenus->PM_Steuerung;
    if (control == CB_Playlist) return FMenus->PM_Playlist;
    if (control == CB_MedienBib) return FMenus->PM_MedienBib;
    return nullptr;
}

void TForm1_SNV::SetSources(TWindowSources sources)
{
    // New sources change every derived display, so menus, title line and both status labels are
    // redrawn at once.
    FSources = std::move(sources);
    ApplyMenuStates();
    PlayingLblTitelAnzeigen();
    MbPlLblStatusAnzeigen(TListKind::Playlist);
    MbPlLblStatusAnzeigen(TListKind::Library);
}

TCommandState TForm1_SNV::CurrentState() const
{
    // The core's state comes first; the window then overwrites what it owns itself: selections,
    // microphone, settings flags and cached disk facts.
    TCommandState s = FSources.State ? FSources.State() : TCommandState{};
    s.PlaylistSelected = CB_Playlist->SelectedIndex();
    s.LibrarySelected = CB_MedienBib->SelectedIndex();
    s.MicrophoneOn = CBox_Mikrofon->isChecked();
    s.AltGrEnabled = FAltGrEnabled;
    s.ShowSplashScreen = FShowSplashScreen;
    s.HelpFileExists = FDiskFacts.HelpFile;
    s.ShortcutsFileExists = FDiskFacts.ShortcutsFile;
    s.HistoryFileExists = FDiskFacts.HistoryFile;
    s.UpdaterExists = FDiskFacts.Updater;
    // A cached folder fact counts only for the row it was taken for: taken at row 3 with row 4 now
    // selected, it reads false until the next TakeDiskFacts.
    s.SelectedPlaylistFolderExists =
        FDiskFacts.PlaylistFolder && FDiskFacts.PlaylistRow == s.PlaylistSelected;
    s.SelectedLibraryFolderExists = FDiskFacts.LibraryFolder && FDiskFacts.LibraryRow == s.LibrarySelected;
    // The playlist edit group fills in its part last, on top of everything else.
    if (FGroups.PlaylistEdit) FGroups.PlaylistEdit->FillState(s);
    return s;
}

void TForm1_SNV::TakeDiskFacts()
{
    // Disk access happens only here, before a menu opens and at start, not on every state read.
    TDiskFacts& f = FDiskFacts;
    f.HelpFile = QFileInfo::exists(FProgramFolder + QStringLiteral("Sonavo-Hilfe.txt"));
    f.ShortcutsFile = QFileInfo::exists(FProgramFolder + QStringLiteral("Kurztasten.txt"));
    f.HistoryFile = QFileInfo::exists(FProgramFolder + QStringLiteral("History.txt"));
    f.Updater = updater::UpdaterInstalled(FProgramFolder);
    f.PlaylistRow = CB_Playlist->SelectedIndex();
    f.LibraryRow = CB_MedienBib->SelectedIndex();
    // Without a folder callback, a folder counts as missing.
    f.PlaylistFolder = FSources.PlaylistFolderExists && FSources.PlaylistFolderExists(f.PlaylistRow);
    f.LibraryFolder = FSources.LibraryFolderExists && FSources.LibraryFolderExists(f.LibraryRow);
}

void TForm1_SNV::ApplyMenuStates()
{
    const TMenuStates m = ComputeMenuStates(CurrentState());
    // Actions without an object name are skipped; for the rest, only the states the table gives
    // are set, and any state left empty keeps the action's current value.
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName().isEmpty()) continue;
        const TItemStates states = StatesOf(m, a->objectName());
        if (states.Enabled) a->setEnabled(*states.Enabled);
        if (states.Checked) a->setChecked(*states.Checked);
        if (states.Visible) a->setVisible(*states.Visible);
    }
    // Emitted after every action has its new state.
    emit MenuStatesApplied();
}

bool TForm1_SNV::eventFilter(QObject* watched, QEvent* event)
{
    // The window filters every object of the application, so the watched object need not be a
    // widget; qobject_cast then gives null and the event passes on.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && ContextMenuFor(control)) {
            OpenContextMenuFromKeyboard(control);
            // The event is consumed, so the control does not also handle it itself.
            return true;
        }
    }
    // A click on a volume label goes to its track bar.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == Lbl_Tb_Playlist || watched == Lbl_Tb_Headset)) {
        (watched == Lbl_Tb_Playlist ? Tb_Playlist : Tb_Headset)->setFocus(Qt::MouseFocusReason);
        // The press is consumed; the label's own click handling never runs.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1_SNV::SetAltGrEnabled(bool value)
{
    FAltGrEnabled = value;
    // The longer text is what the layout measures for the check box ("Mikro (AltGr)MM"), so both
    // texts fit.
    CBox_Mikrofon->setText(value ? QStringLiteral("Mikro (AltGr)") : QStringLiteral("Mikro"));
}

void TForm1_SNV::FocusSelector(TListSelector* selector, int row)
{
    // A row of -1 or one beyond the end leaves the selection as it is and only moves the focus.
    if (row >= 0 && row < selector->Count()) selector->SetSelectedIndex(row);
    selector->setFocus(Qt::ShortcutFocusReason);
}

void TForm1_SNV::UpdateFensterMarks()
{
    QWidget* f = FLastFocus;
    // At most one of the three items is checked, and none when the focus was last on a slider or a
    // button.
    FMenus->MM_F_Titel->setChecked(f == Lbl_Titel);
    FMenus->MM_F_Playlist->setChecked(f == CB_Playlist);
    FMenus->MM_F_MedienBib->setChecked(f == CB_MedienBib);
}

void TForm1_SNV::MoveTrackBar(QSlider* slider, int delta)
{
    // Example: 1 minus 2 gives 0, not -1.
    slider->setValue(std::clamp(slider->value() + delta, 0, 100));
}

void TForm1_SNV::ShowContextMenu(QWidget* control, const QPoint& globalPos, bool firstItemActive)
{
    QMenu* menu = ContextMenuFor(control);
    if (!menu) return;
    // Remembered so that SetActiveControl can give the control the focus back after the menu.
    MerkActiveControl = control;
    if (firstItemActive) {
        // A menu with no active item is silent until Down; once it shows, its first usable item is
        // made active, which the screen reader reads at once.
        ApplyMenuStates();
        // A zero timer runs inside exec's own event loop once the menu is up; it checks the menu
        // is still visible, since it may have closed at once.
        QTimer::singleShot(0, menu, [menu] {
            if (!menu->isVisible()) return;
            if (QAction* first = TMainMenus::FirstEnabledItem(menu)) menu->setActiveAction(first);
        });
    }
    // exec blocks in its own event loop until the menu closes; a chosen command runs before it
    // returns.
    menu->exec(globalPos);
    // A command may have moved the focus elsewhere or disabled the control; SetActiveControl
    // handles both.
    SetActiveControl();
    // The focus comes back from the menu without a focus change of its own, and Orca, which read the
    // window's reactivation meanwhile, would stay silent on the control: it is told once more.
    if (control->hasFocus()) {
        if (auto* list = qobject_cast<TListSelector*>(control)) {
            list->ReportFocus();
        } else if (QAccessible::isActive()) {
            QAccessibleEvent ev(control, QAccessible::Focus);
            QAccessible::updateAccessibility(&ev);
        }
    }
}

void TForm1_SNV::OpenContextMenuFromKeyboard(QWidget* control)
{
    // Under the current row of a list, else under the control's left edge.
    QPoint pos(0, control->height());
    // visualRect is in viewport coordinates, so the row's bottom-left corner is mapped back to the
    // list; a row scrolled out of sight keeps the default position.
    if (auto* list = qobject_cast<TListSelector*>(control); list && list->currentIndex().isValid()) {
        const QRect row = list->visualRect(list->currentIndex());
        if (list->viewport()->rect().intersects(row)) pos = list->viewport()->mapTo(list, row.bottomLeft());
    }
    ShowContextMenu(control, control->mapToGlobal(pos), true);
}

void TForm1_SNV::SetActiveControl()
{
    QWidget* w = MerkActiveControl;
    // The focus goes back only to a control that is still visible, enabled and focusable;
    // otherwise it stays where the command put it.
    if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
        // Without this the focus would land in a window that is not active, and nobody hears it.
        activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
}

// ---- status texts ----

void TForm1_SNV::PlayingLblTitelAnzeigen()
{
    // Without a title source the line is built from an empty input.
    const TTitleLineInput in = FSources.TitleLine ? FSources.TitleLine() : TTitleLineInput{};
    // The timer runs only while the status calls for a running display; its interval is longer in
    // the tray.
    if (TitleTimerRuns(in.Status)) {
        TimerLblTitel.setInterval(TitleTimerInterval(FInTray));
        if (!TimerLblTitel.isActive()) TimerLblTitel.start();
    } else {
        TimerLblTitel.stop();
    }
    const QString text = TitleLineText(in);
    // The screen reader reads every setText of the focused line, so only real changes are set.
    if (Lbl_Titel->text() != text) {
        const QString key = TitleStateKey(in);
        const auto setText = [this, &text] {
            Lbl_Titel->setText(text);
            Lbl_Titel->setCursorPosition(0);
        };
        // The running position, the count and a passing state only show and are read on demand: Orca
        // would otherwise read every change after Tab or Enter. A new title or state is said by the
        // announcements.
        if (!key.isEmpty() && key != FTitelShown) {
            setText();
            FTitelShown = key;
        } else {
            ChangeTextQuietly(Lbl_Titel, setText);
        }
        // The tray tooltip follows the title line, but only while the window is in the tray.
        if (FInTray) SetTrayHint();
    }
}

void TForm1_SNV::SetTextIfDifferent(QLabel* label, const QString& text)
{
    // Setting only changed texts avoids needless repaints and screen reader events.
    if (label->text() != text) {
        label->setText(text);
        // repaint() paints at once, so the text also shows when it is set inside long work that
        // keeps the event loop from running, such as a library refill.
        label->repaint();
    }
}

void TForm1_SNV::MbPlLblStatusAnzeigen(TListKind list)
{
    // Counts come from the core's state; the playlist text also gets the total play time in
    // seconds.
    const TCommandState s = FSources.State ? FSources.State() : TCommandState{};
    if (list == TListKind::Library)
        SetTextIfDifferent(Lbl_MedienBibStatus,
                           LibraryStatusText(CB_MedienBib->SelectedIndex(), s.LibraryCount));
    else
        SetTextIfDifferent(Lbl_PlaylistStatus,
                           PlaylistStatusText(CB_Playlist->SelectedIndex(), s.PlaylistCount,
                                              FSources.PlaylistSeconds ? FSources.PlaylistSeconds() : 0));
}

void TForm1_SNV::SetPlaylistFilename(const QString& value)
{
    // CaptionFor gets the new and the old file name and decides both the stored name and the
    // caption.
    const TCaptionResult r = CaptionFor(value, FPlaylistFilename, FProgramFolder);
    FPlaylistFilename = r.PlaylistFilename;
    setWindowTitle(r.Caption);
    // An empty display name keeps Qt from adding a program name to the caption.
    QGuiApplication::setApplicationDisplayName(QString());
}

void TForm1_SNV::SetTrayHint()
{
    Cti->setToolTip(TrayHintText(Lbl_Titel->text()));
}

void TForm1_SNV::StatusBarAktualisieren()
{
    // Stopped first, so a call from elsewhere does not run twice; the end of this method starts it
    // again.
    TimerStatusBar.stop();
    // Device lists report a change of count or standard device by WM_SOUNDCARDS.
    if (FCore && !FClosing) {
        // Both device lists are read again on every refresh, for playback and for recording.
        FCore->SoundcardsP().LoadSoundcards(true);
        FCore->SoundcardsR().LoadSoundcards(true);
    }
    const TCommandState s = CurrentState();
    // A microphone left on when the recording device goes away is turned off through the menu
    // item, the same path a user takes.
    if (!s.RecordingDeviceExists && CBox_Mikrofon->isChecked()) FMenus->MM_Mik_Aus->trigger();
    CBox_Mikrofon->setEnabled(s.RecordingDeviceExists);
    FMenus->MM_Mikrofon->menuAction()->setEnabled(s.RecordingDeviceExists);
    // Searching needs more than one library entry and no running update: with 1 entry all three
    // buttons are off, and forward and back also need search settings.
    const bool search = s.LibraryCount > 1 && s.UpdateStatus == 0;
    Btn_Suchen->setEnabled(search);
    Btn_SucheVor->setEnabled(search && s.SearchSettings);
    Btn_SucheRueck->setEnabled(search && s.SearchSettings);

    TStatusPanelInput in;
    in.PlaylistVolume = Tb_Playlist->value();
    in.HeadsetVolume = Tb_Headset->value();
    in.Random = s.PlayingRandom;
    in.Endless = s.PlayingShuffle;
    in.Slide = s.Slidemodus;
    in.AutoStop = s.StopAfterTitle;
    in.Microphone = CBox_Mikrofon->isChecked();
    in.Echo = s.Echo;
    in.Hall = s.Hall;
    in.PlaylistChanged = s.PlaylistChanged;
    in.SaveShortcutText = FMenus->MM_PL_Speichern->shortcut().toString(QKeySequence::NativeText);
    const TStatusPanels p = StatusPanelTexts(in);
    // Each panel is set only when its text changed, so unchanged panels raise no events.
    for (int i = 0; i < 4; ++i)
        if (StatusPanel[i]->text() != p.Text[i]) StatusPanel[i]->setText(p.Text[i]);
    // The timer is not restarted in the tray or while closing; SetTrayMode calls this method again
    // when the window comes back.
    if (!FInTray && !FClosing) TimerStatusBar.start();
}

// ---- selectors ----

void TForm1_SNV::FillPlaylistAnzeige()
{
    // The rebuilt playlist selects its first row, or none when it is empty.
    RefillPlaylist(0);
    MbPlLblStatusAnzeigen(TListKind::Playlist);
}

void TForm1_SNV::FillMedienBibAnzeige(int index)
{
    if (FClosing) return;
    const int count = FSources.State ? FSources.State().LibraryCount : 0;
    // The index is kept inside the list: 12 with 10 entries selects row 9, and an empty library
    // selects nothing (-1).
    const int row = count > 0 ? std::clamp(index, 0, count - 1) : -1;
    // Without a row source the list shows no rows at all.
    CB_MedienBib->Refill(FSources.LibraryRow ? count : 0, FSources.LibraryRow, row);
    MbPlLblStatusAnzeigen(TListKind::Library);
}

// ---- fonts, colours, layout ----

void TForm1_SNV::CaptionZuweisen()
{
    Btn_Steuerung->setText(QStringLiteral("PL-Steuerung"));
    // Sets the check box text to match the AltGr setting.
    SetAltGrEnabled(FAltGrEnabled);
    Btn_Suchen->setText(QStringLiteral("Suchen..."));
    Btn_SucheVor->setText(QStringLiteral("Vorwärts"));
    Btn_SucheRueck->setText(QStringLiteral("Rückwärts"));
    Lbl_Tb_Playlist->setText(QStringLiteral("Playlist-Lautstärke:"));
    Lbl_Tb_Headset->setText(QStringLiteral("Headset-Lautstärke:"));
    // The status labels get their texts from the sources, or from an empty state without them.
    MbPlLblStatusAnzeigen(TListKind::Playlist);
    MbPlLblStatusAnzeigen(TListKind::Library);
    Lbl_AuswahlStatus->setText(QString());
}

void TForm1_SNV::SetProgramFont(const QFont& font)
{
    FProgramFont = font;
    SchriftartZuweisen();
}

void TForm1_SNV::SetFontColor(int storedColor)
{
    FFontColor = storedColor;
    SchriftartZuweisen();
}

QColor TForm1_SNV::ProgramFontColor() const
{
    // System colours (high byte 0xFF) follow the desktop; others are stored as 0x00BBGGRR.
    const auto v = static_cast<quint32>(FFontColor);
    if ((v & 0xFF000000u) == 0xFF000000u) return QApplication::palette().color(QPalette::WindowText);
    // Example: 0x000000FF holds 255 in its lowest byte and gives pure red, QColor(255, 0, 0).
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void TForm1_SNV::SetHintergrundNr(int value)
{
    // The number is passed through ValidHintergrundNr before it is used.
    FHintergrundNr = ValidHintergrundNr(value);
    SchriftartZuweisen();
}

QColor TForm1_SNV::HintergrundFarbe() const
{
    return HintergrundColor(FHintergrundNr);
}

void TForm1_SNV::SetLook(const QFont& font, int storedFontColor, int hintergrundNr)
{
    FProgramFont = font;
    FFontColor = storedFontColor;
    // Font and colour are set directly, so the single SchriftartZuweisen that SetHintergrundNr
    // runs applies all three at once.
    SetHintergrundNr(hintergrundNr);
}

void TForm1_SNV::SchriftartZuweisen()
{
    const QColor text = ProgramFontColor();
    // Each painted control gets the background for its window and base areas, the text colour for
    // both text roles, and fills its background itself.
    const auto paint = [this, text](QWidget* w, const QFont& font) {
        w->setFont(font);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, HintergrundFarbe());
        p.setColor(QPalette::Base, HintergrundFarbe());
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    for (QWidget* w : {static_cast<QWidget*>(Lbl_PlaylistStatus), static_cast<QWidget*>(Lbl_MedienBibStatus),
                       static_cast<QWidget*>(Lbl_AuswahlStatus), static_cast<QWidget*>(CB_Playlist),
                       static_cast<QWidget*>(CB_MedienBib), static_cast<QWidget*>(CBox_Mikrofon),
                       static_cast<QWidget*>(StatusBar1)})
        paint(w, FProgramFont);
    // The status panels get only the font; their colours come from the status bar around them.
    for (QLabel* l : StatusPanel)
        l->setFont(FProgramFont);
    paint(Lbl_Titel, TitleFont(FProgramFont));
    paint(Lbl_Tb_Playlist, VolumeLabelFont(FProgramFont));
    paint(Lbl_Tb_Headset, VolumeLabelFont(FProgramFont));
    for (QPushButton* b : {Btn_Steuerung, Btn_Suchen, Btn_SucheVor, Btn_SucheRueck}) {
        // The buttons keep the rest of their own font; only family, size, bold and italic come
        // from the program font.
        QFont f = b->font();
        f.setFamily(FProgramFont.family());
        f.setPointSizeF(FProgramFont.pointSizeF());
        f.setBold(FProgramFont.bold());
        f.setItalic(FProgramFont.italic());
        b->setFont(f);
    }
    // The sizes depend on the font, so the controls are placed again after every font change.
    SchalterEinrichten();
    if (FHelp) FHelp->ApplyLook();
}

void TForm1_SNV::SchalterEinrichten()
{
    // All control sizes are measured from the program font and the current client size, then
    // computed into rectangles.
    const TMainLayout l =
        ComputeMainLayout(MeasureMainLayout(FProgramFont, FClient->width(), FClient->height()));
    Lbl_Titel->setGeometry(l.Titel);
    Lbl_PlaylistStatus->setGeometry(l.PlaylistStatus);
    CB_Playlist->setGeometry(l.Playlist);
    CBox_Mikrofon->setGeometry(l.Mikrofon);
    Btn_Steuerung->setGeometry(l.Steuerung);
    Lbl_AuswahlStatus->setGeometry(l.AuswahlStatus);
    Lbl_MedienBibStatus->setGeometry(l.MedienBibStatus);
    CB_MedienBib->setGeometry(l.MedienBib);
    Btn_Suchen->setGeometry(l.Suchen);
    Btn_SucheVor->setGeometry(l.SucheVor);
    Btn_SucheRueck->setGeometry(l.SucheRueck);
    Lbl_Tb_Playlist->setGeometry(l.LblTbPlaylist);
    Lbl_Tb_Headset->setGeometry(l.LblTbHeadset);
    Tb_Playlist->setGeometry(l.TbPlaylist);
    Tb_Headset->setGeometry(l.TbHeadset);
    StatusBar1->setGeometry(l.StatusBar);
    // Only the first three panels get fixed widths; the fourth stretches over the rest.
    for (int i = 0; i < 3; ++i)
        StatusPanel[i]->setFixedWidth(l.PanelWidths[i]);
}

void TForm1_SNV::FitToWorkArea()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // FFitting keeps this from running into itself while setFixedSize is still at work.
    if (!s || FFitting) return;
    FFitting = true;
    const QRect work = s->availableGeometry();
    // The window always takes the work area; the frame is the window manager's.
    setFixedSize(work.size() - (frameGeometry().size() - geometry().size()));
    FFitting = false;
}

void TForm1_SNV::FensterEinrichten()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect work = s->availableGeometry();
    // A maximised window goes to the work area's corner; any other window is centred inside the
    // work area.
    if (isMaximized())
        move(work.topLeft());
    else
        move(work.topLeft() + CentredTopLeft(work.size(), frameGeometry().size()));
}

void TForm1_SNV::SetSplash(TSplashScreenForm* splash)
{
    FSplash = splash;
}

void TForm1_SNV::AttachInstance(platform::ProgramInstance* instance)
{
    // The instance always carries the current caption, the first one now and every later one
    // through the signal.
    instance->setCaption(windowTitle());
    connect(this, &QWidget::windowTitleChanged, instance,
            [instance](const QString& caption) { instance->setCaption(caption); });
    // Only the close and focus messages act; every message gets the result 0.
    connect(instance, &platform::ProgramInstance::messageReceived, this,
            [this](int message, qint64, qint64, qint64* result) {
                // Answered at once; the close query may show questions, which must not keep the
                // sender waiting.
                if (message == platform::WM_PROGRAM_CLOSE)
                    QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramClose, Qt::QueuedConnection);
                else if (message == platform::WM_PROGRAM_SETFOCUS)
                    QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramSetFocus, Qt::QueuedConnection);
                *result = 0;
            });
}

void TForm1_SNV::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window is fitted to the work area on every show.
    FitToWorkArea();
    // Only the first show that the program asked for fills the lists and history menus, reads the
    // sound cards and takes the current state as already known to the announcements.
    const bool first = !FProgrammGestartetS && !event->spontaneous();
    if (first) {
        FillPlaylistAnzeige();
        if (FCore) {
            FGroups.PlaylistFiles->FillHistoryMenu();
            FGroups.Library->FillHistoryMenu();
            FCore->NotifySoundcards();
        }
        if (FAnnouncements) FAnnouncements->TakeStateAsKnown();
    }
    PlayingLblTitelAnzeigen();
    CBox_Mikrofon->setEnabled(CurrentState().RecordingDeviceExists);
    StatusBarAktualisieren();
    if (!first) return;
    FProgrammGestartetS = true;
    // The picture stays up for its minimum time. The wait runs in the event loop, not inside show():
    // a close during it must reach a running loop to end the program.
    qint64 remaining = 5;
    if (FSplash && FSplash->WasShown() && FSplash->isVisible()) {
        remaining = std::max<qint64>(10, kSplashMinimumMs - FSplash->ShownFor());
        FSplash->raise();
        FSplash->repaint();
    } else if (FSplash) {
        FSplash->deleteLater();
    }
    // The timeout handler in the constructor hides the picture, asks for the focus and may offer
    // the first search.
    TimerSplashScreenShowCounter.start(int(remaining));
}

void TForm1_SNV::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Resizes that come while closing leave the controls alone.
    if (FClosing) return;
    // Every resize places the controls again; only a visible window is also moved to its place.
    SchalterEinrichten();
    if (isVisible()) FensterEinrichten();
}

// ---- tray, messages, closing ----

void TForm1_SNV::SetTrayMode(bool value)
{
    if (value) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            // Without a notification area a hidden window could not be brought back: minimise it,
            // and say so, since the user asked for something else.
            showMinimized();
            if (FCore) FCore->SrdManager().Output(texts::KeineSymbolablageMinimiert, false);
            return;
        }
        // The flag is set before the tooltip, which takes the title line's text, and before the
        // timers, whose tray intervals depend on it.
        FInTray = true;
        SetTrayHint();
        Cti->show();
        hide();
        // Stopped in the tray; StatusBarAktualisieren does not restart it while the window is
        // there.
        TimerStatusBar.stop();
        if (TimerLblTitel.isActive()) TimerLblTitel.setInterval(TitleTimerInterval(true));
    } else {
        FInTray = false;
        show();
        Cti->hide();
        if (TimerLblTitel.isActive()) TimerLblTitel.setInterval(TitleTimerInterval(false));
        // This refresh restarts the status bar timer, since the window is no longer in the tray.
        StatusBarAktualisieren();
        // Queued, so the focus request runs once the show has been processed.
        QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramSetFocus, Qt::QueuedConnection);
    }
}

void TForm1_SNV::ProgramClose()
{
    // Through the menu item, so closing from outside asks the same questions as quitting by hand.
    FMenus->MM_MB_Beenden->trigger();
}

void TForm1_SNV::ProgramSetFocus()
{
    // From the tray, SetTrayMode shows the window and queues another call, which then raises it.
    if (FInTray && Cti->isVisible()) {
        SetTrayMode(false);
        return;
    }
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // Other visible top-level windows such as dialogs are raised above the main window, and a
    // modal one also takes the input; menus are left alone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow() && !qobject_cast<QMenu*>(w)) {
            w->raise();
            if (w->isModal()) w->activateWindow();
        }
}

void TForm1_SNV::ClearMenuEinstellungen()
{
    FMenus->ClearDeviceMenus();
}

void TForm1_SNV::RebuildDeviceMenu(TOutputPath path, const QStringList& names, int currentPosition)
{
    // Device menus are not rebuilt while closing.
    if (FClosing) return;
    // Each device item emits the path and the position chosen, and ConnectCore hands both on to
    // the playback group.
    FMenus->RebuildDeviceMenu(int(path), names, currentPosition,
                              [this](int chosenPath, int index) { emit DeviceChosen(chosenPath, index); });
}

// ---- window context ----

QMessageBox::StandardButton TForm1_SNV::Message(QMessageBox::Icon icon, const QString& text,
                                                QMessageBox::StandardButtons buttons)
{
    // The focused widget is held weakly: if it is deleted while the box is open, its focus is not
    // restored.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const QMessageBox::StandardButton answer = Dialogs.Message(icon, text, buttons);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
    return answer;
}

void TForm1_SNV::RefillPlaylist(int row)
{
    const int count = FSources.State ? FSources.State().PlaylistCount : 0;
    // An empty list selects -1, which the selector treats as no selection; a row past the end is
    // cleared in the same way by SetSelectedIndex.
    CB_Playlist->Refill(FSources.PlaylistRow ? count : 0, FSources.PlaylistRow, count > 0 ? row : -1);
}

void TForm1_SNV::SetListStatusText(TListKind list, const QString& text)
{
    // An empty text brings back the list's normal status text.
    if (text.isEmpty())
        MbPlLblStatusAnzeigen(list);
    else
        SetTextIfDifferent(list == TListKind::Library ? Lbl_MedienBibStatus : Lbl_PlaylistStatus, text);
}

void TForm1_SNV::SetAuswahlStatus(const QString& text)
{
    SetTextIfDifferent(Lbl_AuswahlStatus, text);
}

void TForm1_SNV::SetMaximizedState(bool maximized)
{
    // Taking back the maximised state also clears a minimised one.
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

int TForm1_SNV::Volume(TOutputPath path) const
{
    return (path == TOutputPath::Playlist ? Tb_Playlist : Tb_Headset)->value();
}

void TForm1_SNV::SetVolume(TOutputPath path, int value)
{
    QSlider* slider = path == TOutputPath::Playlist ? Tb_Playlist : Tb_Headset;
    // The slider clamps the value: 120 shows as 100, and 100 is what gets emitted.
    slider->setValue(value);
    // The players take the value even when the track bar already showed it.
    emit VolumeChanged(int(path), slider->value());
}

bool TForm1_SNV::MicrophoneChecked() const
{
    return CBox_Mikrofon->isChecked();
}

void TForm1_SNV::SetMicrophoneChecked(bool on)
{
    CBox_Mikrofon->setChecked(on);
}

void TForm1_SNV::HideSplash()
{
    if (FSplash) FSplash->hide();
}

namespace {
// Playing, or handing over from one title to the next.
bool PlaylistInPlayMode(const TCommandState& s)
{
    // Counts as playing while the playlist plays and also while it hands over to the next title.
    return s.PlaylistStatus == plsPlay || s.HandingOver;
}

int ShowCloseBox(QWidget* parent, TCloseBox box, const QString& text)
{
    using B = QMessageBox;
    // Playback and library questions default to No; the save questions default to Yes and may also
    // be cancelled; every other box only reports, with Ok.
    switch (box) {
    case TCloseBox::PlaybackRunning:
        return B::question(parent, QStringLiteral("Sonavo"), text, B::Yes | B::No, B::No);
    case TCloseBox::SavePlaylist:
    case TCloseBox::SaveLibrary:
        return B::question(parent, QStringLiteral("Sonavo"), text, B::Yes | B::No | B::Cancel, B::Yes);
    case TCloseBox::LibraryBusy:
        return B::warning(parent, QStringLiteral("Sonavo"), text, B::Yes | B::No, B::No);
    default:
        return B::critical(parent, QStringLiteral("Sonavo"), text, B::Ok);
    }
}
} // namespace

bool TForm1_SNV::CloseQuery()
{
    // The state is read once, before any question, and every question below depends on it.
    const TCommandState s = CurrentState();
    const bool wasInTray = FInTray;
    bool aborted = false;
    // FAsk, when set, takes the place of the message boxes.
    auto ask = [&](TCloseBox box, const QString& text) {
        if (FInTray) SetTrayMode(false); // a question is never asked from the tray
        return FAsk ? FAsk(box, text) : ShowCloseBox(this, box, text);
    };
    const auto query = [&]() -> bool {
        // The questions come in a fixed order, and any refusal ends the query at once: playback
        // running, unsaved playlist, busy library, unsaved library.
        if (PlaylistInPlayMode(s) &&
            ask(TCloseBox::PlaybackRunning, CloseBoxText(TCloseBox::PlaybackRunning)) != QMessageBox::Yes)
            return false;
        if (s.PlaylistChanged) {
            const int answer = ask(TCloseBox::SavePlaylist, CloseBoxText(TCloseBox::SavePlaylist));
            if (answer == QMessageBox::Cancel) return false;
            // A failed or missing playlist save also keeps the window open.
            if (answer == QMessageBox::Yes && !(FCloseActions.SavePlaylist && FCloseActions.SavePlaylist()))
                return false;
        }
        if (s.UpdateStatus != 0) {
            if (ask(TCloseBox::LibraryBusy, CloseBoxText(TCloseBox::LibraryBusy)) != QMessageBox::Yes)
                return false;
            if (FCloseActions.AbortLibraryJob) FCloseActions.AbortLibraryJob();
            // Recorded, so that a refusal later on can let the aborted jobs resume.
            aborted = true;
        }
        if (!s.AutoSaveMedienBib && s.LibraryChanged) {
            const int answer = ask(TCloseBox::SaveLibrary, CloseBoxText(TCloseBox::SaveLibrary));
            if (answer == QMessageBox::Cancel) return false;
            if (answer == QMessageBox::Yes && !(FCloseActions.SaveLibrary && FCloseActions.SaveLibrary())) {
                const QString file =
                    FCloseActions.LibraryFilename ? FCloseActions.LibraryFilename() : QString();
                // This box only reports the failure with the file name; the window then stays
                // open.
                ask(TCloseBox::LibraryNotSaved, CloseBoxText(TCloseBox::LibraryNotSaved, file));
                return false;
            }
        }
        return true;
    };
    const bool allowed = query();
    // The window stays open: later jobs must be heard again.
    if (!allowed && aborted && FCloseActions.ResumeLibraryJobs) FCloseActions.ResumeLibraryJobs();
    // Leaving the tray was only needed to ask the questions: a refused close puts the window back
    // where it was.
    if (!allowed && wasInTray && !FInTray) SetTrayMode(true);
    return allowed;
}

void TForm1_SNV::closeEvent(QCloseEvent* event)
{
    // With FClosing already set, a second close skips the questions.
    if (!FClosing && !CloseQuery()) {
        event->ignore();
        return;
    }
    const TCommandState s = CurrentState();
    FClosing = true;
    // Playback stops, the timers stop and library jobs are aborted before anything is saved.
    if (PlaylistInPlayMode(s) && FCloseActions.StopPlayback) FCloseActions.StopPlayback();
    TimerLblTitel.stop();
    TimerStatusBar.stop();
    if (FCloseActions.AbortLibraryJob) FCloseActions.AbortLibraryJob();
    const auto report = [this](TCloseBox box) {
        const QString text = CloseBoxText(box);
        if (FAsk)
            FAsk(box, text);
        else
            ShowCloseBox(this, box, text);
    };
    // The close action saves the settings when one is set; otherwise SaveIni does.
    const bool settingsSaved = FCloseActions.SaveSettings ? FCloseActions.SaveSettings() : SaveIni();
    if (!settingsSaved) report(TCloseBox::SettingsNotSaved);
    // The library is saved here only with automatic saving; otherwise CloseQuery has already asked
    // about it.
    if (s.AutoSaveMedienBib && FCloseActions.SaveLibrary && !FCloseActions.SaveLibrary())
        report(TCloseBox::LibraryAutoSaveFailed);
    Cti->hide();
    // Closing during the start picture's wait ends the wait.
    TimerSplashScreenShowCounter.stop();
    if (FSplash) {
        FSplash->hide();
        FSplash->deleteLater();
    }
    // Accepted only after everything is saved and every failure has been reported.
    event->accept();
    // Qt ends the event loop only when a visible window closes; a window hidden in the notification
    // area closes too, and the program must end then as well.
    emit Closed();
}

} // namespace sonavo::app

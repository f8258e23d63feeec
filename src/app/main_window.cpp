#include "main_window.h"

#include "hintergrund.h"
#include "layout.h"
#include "list_selector.h"
#include "platform/program_instance.h"
#include "screen_reader_notice.h"
#include "splash_screen.h"

#include "audio/player.h"
#include "audio/soundcards.h"
#include "medienbib.h"
#include "playlist.h"
#include "playlistcontroller.h"
#include "searchtool.h"
#include "settings/settings_file.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWindow>

namespace sonavo::app {

namespace {

QString N(const char* s)
{
    return QString::fromLatin1(s);
}

// Evdev keycodes of the digit row "1" ... "0" as X11 reports them.
constexpr quint32 kFirstDigitScanCode = 10;
constexpr quint32 kLastDigitScanCode = 19;

bool MenuChainEnabled(const QAction* action)
{
    for (const QObject* o = action->parent(); o; o = o->parent()) {
        if (const auto* menu = qobject_cast<const QMenu*>(o)) {
            if (!menu->menuAction()->isEnabled()) return false;
        }
    }
    return true;
}

QAction* FindShortcut(const QMenu* menu, const QKeySequence& key)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* sub = FindShortcut(a->menu(), key)) return sub;
        } else if (!a->isSeparator() && !a->shortcut().isEmpty() && a->shortcut() == key) {
            return a;
        }
    }
    return nullptr;
}

// The title line: read-only text that keeps its caret at the start. Entering it never selects the
// text, or the screen reader would add "selected" to every reading.
class TTitleLine : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
        event->accept();
    }
};

} // namespace

QKeyCombination NormalizedShortcutKey(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    if ((modifiers & Qt::ShiftModifier) && !(key >= Qt::Key_0 && key <= Qt::Key_9)) {
        // Shift+1 arrives as "!" (or '"' for Shift+2 on German keyboards): the digit row decides.
        if (scanCode >= kFirstDigitScanCode && scanCode <= kLastDigitScanCode)
            key = scanCode == kLastDigitScanCode ? Qt::Key_0
                                                 : int(Qt::Key_1) + int(scanCode - kFirstDigitScanCode);
        else if (key == Qt::Key_Exclam)
            key = Qt::Key_1;
    }
    return QKeyCombination(modifiers, Qt::Key(key));
}

TForm1_SNV::TForm1_SNV(const QString& programFolder, QWidget* parent)
    : TForm1_SNV(programFolder, nullptr, parent)
{
}

TForm1_SNV::TForm1_SNV(const QString& programFolder, audio::engine::Engine* engine, QWidget* parent)
    : QMainWindow(parent), FProgramFolder(programFolder)
{
    setObjectName(QStringLiteral("TForm1_SNV"));
    if (!FProgramFolder.isEmpty() && !FProgramFolder.endsWith(QLatin1Char('/')))
        FProgramFolder += QLatin1Char('/');
    HintergrundForm = new THintergrundForm(this, 135, 10);
    HintergrundForm->SetHintergrundNr(1);
    FHintergrundFarbe = HintergrundForm->HintergrundFarbe();
    FProgramFont = QFont(QStringLiteral("Arial"), 12);

    Dialogs.OpenFile = [this](const QString& title, const QString& filter, const QString& start) {
        return QFileDialog::getOpenFileName(this, title, start, filter);
    };
    Dialogs.SaveFile = [this](const QString& title, const QString& filter, const QString& start) {
        return QFileDialog::getSaveFileName(this, title, start, filter);
    };
    Dialogs.ChooseFolder = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    Dialogs.Message = [this](QMessageBox::Icon icon, const QString& text,
                             QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, kProgramName, text, buttons, this);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };

    CreateControls();
    CreateMenus();
    ConnectCommands();
    if (engine) {
        CreateObjects(*engine);
        ConnectModelCommands();
    }

    TimerLblTitel.setObjectName(QStringLiteral("TimerLblTitel"));
    TimerLblTitel.setInterval(TitleTimerInterval(false));
    connect(&TimerLblTitel, &QTimer::timeout, this, &TForm1_SNV::PlayingLblTitelAnzeigen);
    TimerStatusBar.setObjectName(QStringLiteral("TimerStatusBar"));
    TimerStatusBar.setSingleShot(true);
    TimerStatusBar.setInterval(250);
    connect(&TimerStatusBar, &QTimer::timeout, this, &TForm1_SNV::StatusBarAktualisieren);
    FTitelAnsage.setSingleShot(true);
    FTitelAnsage.setInterval(120);
    connect(&FTitelAnsage, &QTimer::timeout, this, [this] {
        if (Lbl_Titel->hasFocus() && !FScreenReaderEchoes) NotifyScreenReader(Lbl_Titel, Lbl_Titel->text());
    });
    TimerSplashScreenShowCounter.setObjectName(QStringLiteral("TimerSplashScreenShowCounter"));
    TimerSplashScreenShowCounter.setSingleShot(true);
    TimerSplashScreenShowCounter.setInterval(10);
    connect(&TimerSplashScreenShowCounter, &QTimer::timeout, this, [this] {
        if (FSplash) {
            FSplash->hide();
            FSplash->deleteLater();
        }
        QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramSetFocus, Qt::QueuedConnection);
    });

    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Entering the title line reads it; a pending announcement would say it twice.
        if (now == Lbl_Titel) FTitelAnsage.stop();
        if (now && now->window() == this) FLastFocus = now;
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) ReleaseAltGrMikrofon();
    });

    CaptionZuweisen();
    SetPlaylistFilename(QString());
    ClearMenuEinstellungen();
    SchriftartZuweisen();
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
    Lbl_Titel->setFocus();
}

TForm1_SNV::~TForm1_SNV()
{
    qApp->removeEventFilter(this);
    TimerLblTitel.stop();
    // A running file search is stopped while the library it fills still exists.
    FClosing = true;
    if (ST_MedienBib) ST_MedienBib->Break();
    // Fixed order: device lists, effects player, playlist (with its player), library.
    FSoundcardsP.reset();
    FSoundcardsR.reset();
    if (FPlayer) FPlayer->SetOnMainPlayerStatus(nullptr);
    FSettings.reset();
    FPlaylistController.reset();
    FPlayer.reset();
    FPlayList.reset();
    FMedienBib.reset();
}

void TForm1_SNV::CreateControls()
{
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("Client"));
    setCentralWidget(FClient);

    Lbl_Titel = new TTitleLine(FClient);
    Lbl_Titel->setObjectName(QStringLiteral("Lbl_Titel"));
    Lbl_Titel->setReadOnly(true);
    Lbl_Titel->setAccessibleName(QStringLiteral("Titel"));
    Lbl_Titel->setFocusPolicy(Qt::StrongFocus);
    Lbl_Titel->setContextMenuPolicy(Qt::CustomContextMenu);

    Lbl_PlaylistStatus = new QLabel(FClient);
    Lbl_PlaylistStatus->setObjectName(QStringLiteral("Lbl_PlaylistStatus"));
    CB_Playlist = new TListSelector(QStringLiteral("Playlist"), FClient);
    CB_Playlist->setObjectName(QStringLiteral("CB_Playlist"));
    CB_Playlist->setContextMenuPolicy(Qt::CustomContextMenu);
    Lbl_PlaylistStatus->setBuddy(CB_Playlist);

    Btn_Steuerung = new QPushButton(FClient);
    Btn_Steuerung->setObjectName(QStringLiteral("Btn_Steuerung"));
    Btn_Steuerung->setAutoDefault(false);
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
    CBox_Mikrofon->setFocusPolicy(Qt::ClickFocus);
    CBox_Mikrofon->setEnabled(false);

    auto button = [this](const char* name) {
        auto* b = new QPushButton(FClient);
        b->setObjectName(N(name));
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
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        StatusPanel[i]->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(StatusPanel[i], i == 3 ? 1 : 0); // the fourth panel takes the rest
    }

    for (QWidget* w : {static_cast<QWidget*>(Lbl_PlaylistStatus), static_cast<QWidget*>(Lbl_MedienBibStatus),
                       static_cast<QWidget*>(Lbl_AuswahlStatus), static_cast<QWidget*>(Lbl_Tb_Playlist),
                       static_cast<QWidget*>(Lbl_Tb_Headset)})
        w->setFocusPolicy(Qt::NoFocus);

    setTabOrder(Lbl_Titel, CB_Playlist);
    setTabOrder(CB_Playlist, Btn_Steuerung);
    setTabOrder(Btn_Steuerung, CB_MedienBib);
    setTabOrder(CB_MedienBib, Tb_Playlist);
    setTabOrder(Tb_Playlist, Tb_Headset);

    Cti = new QSystemTrayIcon(this);
    Cti->setObjectName(QStringLiteral("Cti"));
    Cti->setIcon(qApp->windowIcon());
}

QAction* TForm1_SNV::AddItem(QMenu* menu, const char* name, const QString& caption,
                             const QKeySequence& shortcut)
{
    auto* a = new QAction(caption, menu);
    a->setObjectName(N(name));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // Shown in the menu and to the screen reader; the window's keyboard model dispatches the key.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    menu->addAction(a);
    return a;
}

QAction* TForm1_SNV::AddToggle(QMenu* menu, const char* name, const QString& caption,
                               const QKeySequence& shortcut)
{
    QAction* a = AddItem(menu, name, caption, shortcut);
    a->setCheckable(true);
    return a;
}

void TForm1_SNV::AddSteuerungItems(QMenu* menu, const QString& prefix, bool withShortcuts, bool trayOnly)
{
    struct TItem
    {
        const char* Name;
        const char* Caption;
        const char* PlainCaption; // PM_Steuerung's caption where it differs
        const char* Key;
        bool InTray;
    };
    static const TItem items[] = {
        {"PlayPause", "Abspielen/&Pausieren", nullptr, "Space", true},
        {"NeuStarten", "Playlist &neu starten", nullptr, "Ctrl+N", true},
        {"Stop", "&Stoppen", nullptr, "Ctrl+S", true},
        {"StopHeadset", "&Headsetwiedergabe stoppen", "Headsetwiedergabe stoppen", "Shift+S", false},
        {"AllesStoppen", "A&lle Wiedergaben stoppen", "Alle Wiedergaben stoppen", "Ctrl+Shift+S", false},
        {"Weiter", "&Weiter", nullptr, "Ctrl+Right", true},
        {"Zurueck", "&Zurück", nullptr, "Ctrl+Left", true},
        {"Vorspulen", "&Vorspulen", nullptr, "Shift+Right", false},
        {"Rueckspulen", "&Rückspulen", nullptr, "Shift+Left", false},
        {"Lauter", "L&auter", nullptr, "Alt+Right", false},
        {"Leiser", "L&eiser", nullptr, "Alt+Left", false},
    };
    const bool isPopup = prefix == QLatin1String("PM_S_");
    for (const TItem& i : items) {
        if (trayOnly && !i.InTray) continue;
        const QString caption = QString::fromUtf8(isPopup && i.PlainCaption ? i.PlainCaption : i.Caption);
        const QByteArray name = (prefix + N(i.Name)).toLatin1();
        AddItem(menu, name.constData(), caption,
                withShortcuts ? QKeySequence(QString::fromLatin1(i.Key)) : QKeySequence());
    }
}

void TForm1_SNV::CreateMenus()
{
    QMenuBar* bar = menuBar();
    auto top = [bar](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(N(name));
        m->menuAction()->setObjectName(N(name));
        return m;
    };
    const auto K = [](const char* s) { return QKeySequence(QString::fromLatin1(s)); };

    MM_MedienBib = top("MM_MedienBib", QStringLiteral("&Mediathek"));
    AddItem(MM_MedienBib, "MM_MB_Computer", QStringLiteral("&Computer nach Audiodateien untersuchen..."),
            K("Ctrl+Shift+C"));
    AddItem(MM_MedienBib, "MM_MB_Suchen", QStringLiteral("&Suchen..."), K("Ctrl+F"));
    AddItem(MM_MedienBib, "MM_MB_SucheVor", QStringLiteral("&Weitersuchen vorwärts"), K("F3"));
    AddItem(MM_MedienBib, "MM_MB_SucheRueck", QStringLiteral("We&itersuchen rückwärts"), K("Shift+F3"));
    MM_MedienBib->addSeparator();
    AddItem(MM_MedienBib, "MM_MB_AddPlaylist2MedienBib",
            QStringLiteral("Aktuelle Playlist in Mediathek aufne&hmen"), K("Ctrl+Shift+H"));
    MM_MB_Sortieren = MM_MedienBib->addMenu(QStringLiteral("So&rtieren nach"));
    MM_MB_Sortieren->setObjectName(QStringLiteral("MM_MB_Sortieren"));
    MM_MB_Sortieren->menuAction()->setObjectName(QStringLiteral("MM_MB_Sortieren"));
    {
        auto* group = new QActionGroup(MM_MB_Sortieren);
        const char* sorts[] = {"Interpret, Titel",        "Titel, Interpret",
                               "Album, Interpret, Titel", "Album, Titel, Interpret",
                               "Interpret, Album, Titel", "Pfad, Dateiname"};
        for (int i = 0; i < 6; ++i) {
            QAction* a =
                AddToggle(MM_MB_Sortieren, QStringLiteral("MM_MB_Sort%1").arg(i + 1).toLatin1().constData(),
                          QString::fromUtf8(sorts[i]));
            a->setData(i + 1);
            group->addAction(a);
        }
    }
    AddItem(MM_MedienBib, "MM_MB_Laden", QStringLiteral("&Laden..."), K("Ctrl+Shift+L"));
    AddItem(MM_MedienBib, "MM_MB_Speichern", QStringLiteral("Speichern &unter..."), K("Ctrl+Shift+U"));
    AddItem(MM_MedienBib, "MM_MB_Aktualisieren",
            QStringLiteral("A&ktualisieren (geänderte Audiodateien neu einlesen)"), K("Ctrl+Shift+F5"));
    AddItem(MM_MedienBib, "MM_MB_Aufraeumen", QStringLiteral("Au&fräumen (fehlende Audiodateien entfernen)"),
            K("Ctrl+Shift+Del"));
    AddItem(MM_MedienBib, "MM_MB_Leeren", QStringLiteral("L&eere Mediathek"));
    MM_MedienBib->addSeparator();
    AddItem(MM_MedienBib, "MM_MB_Minimieren", QStringLiteral("In Symbolablage &minimieren"), K("Ctrl+F4"));
    AddItem(MM_MedienBib, "MM_MB_Beenden", QStringLiteral("&Beenden"), K("Alt+F4"));

    MM_Playlist = top("MM_Playlist", QStringLiteral("&Playlist"));
    AddItem(MM_Playlist, "MM_PL_Neu", QStringLiteral("&Neue Playlist"), K("Ctrl+Shift+N"));
    AddItem(MM_Playlist, "MM_PL_ZufallsPlaylist",
            QStringLiteral("&Zufallsplaylist erstellen und anhängen..."), K("Ctrl+Shift+Z"));
    AddItem(MM_Playlist, "MM_PL_Dateien", QStringLiteral("Audio&dateien anhängen..."), K("Ctrl+D"));
    AddItem(MM_Playlist, "MM_PL_Ordner", QStringLiteral("Audiodateien aus einem &Ordner anhängen..."),
            K("Ctrl+O"));
    AddItem(MM_Playlist, "MM_PL_PlaylistKopieren",
            QStringLiteral("Aktuelle &Playlist in einen Ordner kopieren..."), K("Ctrl+Shift+P"));
    MM_PL_Sortieren = MM_Playlist->addMenu(QStringLiteral("So&rtieren nach"));
    MM_PL_Sortieren->setObjectName(QStringLiteral("MM_PL_Sortieren"));
    MM_PL_Sortieren->menuAction()->setObjectName(QStringLiteral("MM_PL_Sortieren"));
    {
        const char* sorts[] = {"Dateiname", "Interpret", "Titel", "&Mischen"};
        for (int i = 0; i < 4; ++i)
            AddItem(MM_PL_Sortieren, QStringLiteral("MM_PL_Sort%1").arg(i + 1).toLatin1().constData(),
                    QString::fromUtf8(sorts[i]))
                ->setData(i + 1);
    }
    AddItem(MM_Playlist, "MM_PL_Laden", QStringLiteral("&Laden (aktuelle Playlist wird geleert)..."),
            K("Ctrl+L"));
    AddItem(MM_Playlist, "MM_PL_Laden2",
            QStringLiteral("L&aden (Audiodateien werden an aktuelle Playlist angehängt)..."), K("Shift+L"));
    AddItem(MM_Playlist, "MM_PL_Speichern", QStringLiteral("&Speichern"), K("F2"));
    AddItem(MM_Playlist, "MM_PL_SpeichernUnter", QStringLiteral("Speichern &unter..."), K("Ctrl+U"));
    AddItem(MM_Playlist, "MM_PL_Aktualisieren",
            QStringLiteral("A&ktualisieren (fehlende Audiodateien werden mit der Mediathek aktualisiert)"),
            K("Ctrl+F5"));
    AddItem(MM_Playlist, "MM_PL_Aufraeumen", QStringLiteral("Au&fräumen (fehlende Audiodateien entfernen)"),
            K("Ctrl+Del"));
    AddItem(MM_Playlist, "MM_PL_Leeren", QStringLiteral("L&eere Playlist"));

    MM_Steuerung = top("MM_Steuerung", QStringLiteral("PL-&Steuerung"));
    AddSteuerungItems(MM_Steuerung, QStringLiteral("MM_S_"), true, false);

    MM_Effekte = top("MM_Effekte", QStringLiteral("Effekte"));
    MM_Effekte->addSeparator();
    AddItem(MM_Effekte, "MM_Ef_Zufall", QStringLiteral("&Zufälligen Effekt abspielen"), K("F8"));
    AddItem(MM_Effekte, "MM_Ef_Wiederholen", QStringLiteral("Zuletzt abgespielten Effekt &wiederholen"),
            K("F9"));

    MM_Mikrofon = top("MM_Mikrofon", QStringLiteral("Mikrofon"));
    {
        auto* group = new QActionGroup(MM_Mikrofon);
        group->addAction(AddToggle(MM_Mikrofon, "MM_Mik_Ein", QStringLiteral("&Mikro ein"), K("Ctrl+PgUp")));
        group->addAction(
            AddToggle(MM_Mikrofon, "MM_Mik_Aus", QStringLiteral("Mikro &aus"), K("Ctrl+PgDown")));
    }
    AddToggle(MM_Mikrofon, "MM_Mik_Echo", QStringLiteral("&Echo"), K("F6"));
    AddToggle(MM_Mikrofon, "MM_Mik_Hall", QStringLiteral("&Hall"), K("F7"));

    MM_Fenster = top("MM_Fenster", QStringLiteral("&Fenster"));
    {
        auto* group = new QActionGroup(MM_Fenster);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(AddToggle(MM_Fenster, "MM_F_Titel", QStringLiteral("&Titel"), K("Ctrl+1")));
        group->addAction(AddToggle(MM_Fenster, "MM_F_Playlist", QStringLiteral("&Playlist"), K("Ctrl+2")));
        group->addAction(AddToggle(MM_Fenster, "MM_F_MedienBib", QStringLiteral("&Mediathek"), K("Ctrl+3")));
    }
    MM_Fenster->addSeparator();
    AddItem(MM_Fenster, "MM_F_AktuellerTitel", QStringLiteral("Springe zum &aktuellen Titel in der Playlist"),
            K("Shift+1"));
    AddItem(MM_Fenster, "MM_F_NaechsterTitel", QStringLiteral("Springe zum &nächsten Titel in der Playlist"),
            K("Shift+2"));

    MM_Einstellungen = top("MM_Einstellungen", QStringLiteral("&Einstellungen"));
    auto deviceMenu = [this](const char* name, const QString& caption) {
        QMenu* m = MM_Einstellungen->addMenu(caption);
        m->setObjectName(N(name));
        m->menuAction()->setObjectName(N(name));
        return m;
    };
    MM_E_Playlistausgabe = deviceMenu("MM_E_Playlistausgabe", QStringLiteral("&Playlistausgabe"));
    MM_E_Headsetausgabe = deviceMenu("MM_E_Headsetausgabe", QStringLiteral("&Headsetausgabe"));
    MM_E_Mikrofoneingabe = deviceMenu("MM_E_Mikrofoneingabe", QStringLiteral("&Mikrofoneingabe"));
    MM_Einstellungen->addSeparator();
    AddToggle(MM_Einstellungen, "MM_E_Zufall", QStringLiteral("Zufällige Wiedergabe"));
    AddToggle(MM_Einstellungen, "MM_E_Endlos", QStringLiteral("Endlose Wiedergabe"));
    AddToggle(MM_Einstellungen, "MM_E_StopAfterTitle", QStringLiteral("Stoppe nach jeder Titelwiedergabe"));
    AddToggle(MM_Einstellungen, "MM_E_Slidemodus", QStringLiteral("Slidemodus"));
    AddToggle(MM_Einstellungen, "MM_E_SavePlayingTime",
              QStringLiteral("Abspielposition beim Beenden merken"));
    MM_Einstellungen->addSeparator();
    AddToggle(MM_Einstellungen, "MM_E_AutoLoadPlaylist", QStringLiteral("Playlist automatisch laden"));
    AddToggle(MM_Einstellungen, "MM_E_AutoLoadMedienBib", QStringLiteral("Mediathek automatisch laden"));
    AddToggle(MM_Einstellungen, "MM_E_AutoSaveMedienBib", QStringLiteral("Mediathek automatisch speichern"));
    AddToggle(MM_Einstellungen, "MM_E_AltGr", QStringLiteral("AltGr-&Taste für Mikrofoneingabe verwenden"));
    AddToggle(MM_Einstellungen, "MM_E_SplashScreen", QStringLiteral("Zeige SplashScreen beim Start"));
    AddItem(MM_Einstellungen, "MM_E_HeadsetLauter", QStringLiteral("Headset l&auter"), K("Alt+Home"));
    AddItem(MM_Einstellungen, "MM_E_HeadsetLeiser", QStringLiteral("Headset l&eiser"), K("Alt+End"));
    MM_Einstellungen->addSeparator();
    AddItem(MM_Einstellungen, "MM_E_Schriftart", QStringLiteral("&Schriftart..."));
    AddItem(MM_Einstellungen, "MM_E_Hintergrund", QStringLiteral("Schrifthinter&grund..."));
    MM_Einstellungen->addSeparator();
    AddItem(MM_Einstellungen, "MM_E_Standardeinstellungen",
            QStringLiteral("Standardeinstellungen wiederherstellen"));

    MM_Hilfe = top("MM_Hilfe", QStringLiteral("&Hilfe"));
    AddItem(MM_Hilfe, "MM_H_Hilfe", QStringLiteral("&Hilfe..."), K("F1"));
    AddItem(MM_Hilfe, "MM_H_Kurztasten", QStringLiteral("&Kurztasten..."));
    AddItem(MM_Hilfe, "MM_H_Info", QStringLiteral("Programm-&Info"));
    AddItem(MM_Hilfe, "MM_H_Homepage", QStringLiteral("Programm-Home&page..."));
    AddItem(MM_Hilfe, "MM_H_Aktualisierung", QStringLiteral("Programm-&Aktualisierung..."));
    AddItem(MM_Hilfe, "MM_H_Aenderungen", QStringLiteral("Programm-&Änderungen..."));
    AddItem(MM_Hilfe, "MM_H_Mail", QStringLiteral("&Mail an den Programmierer..."));
    AddItem(MM_Hilfe, "MM_H_Spenden", QStringLiteral("&Spenden..."));

    // Context menus
    PM_MedienBib = new QMenu(this);
    PM_MedienBib->setObjectName(QStringLiteral("PM_MedienBib"));
    AddItem(PM_MedienBib, "PM_MB_Anhaengen", QStringLiteral("Ans Ende der Playlist an&hängen"), K("Ctrl+H"));
    AddItem(PM_MedienBib, "PM_MB_HinterTitelEinfuegen",
            QStringLiteral("H&inter den aktuellen Titel einfügen"), K("Shift+H"));
    AddItem(PM_MedienBib, "PM_MB_PlayHeadset", QStringLiteral("&Wiedergabe/Pausieren auf Headset"),
            K("Return"));
    AddItem(PM_MedienBib, "PM_MB_StopHeadset", QStringLiteral("Headsetwiedergabe &stoppen"), K("Shift+S"));
    AddItem(PM_MedienBib, "PM_MB_HeadsetVorspulen", QStringLiteral("Headsetwiedergabe &vorspulen"),
            K("Shift+Up"));
    AddItem(PM_MedienBib, "PM_MB_HeadsetRueckspulen", QStringLiteral("Headsetwiedergabe &rückspulen"),
            K("Shift+Down"));
    PM_MedienBib->addSeparator();
    AddItem(PM_MedienBib, "PM_MB_Kopieren", QStringLiteral("&Kopieren"), K("Ctrl+C"));
    AddItem(PM_MedienBib, "PM_MB_Entfernen", QStringLiteral("&Entfernen"), K("Del"));
    AddItem(PM_MedienBib, "PM_MB_Explorer", QStringLiteral("Im Datei&manager anzeigen..."));
    AddItem(PM_MedienBib, "PM_MB_Eigenschaften", QStringLiteral("Eigenschaften &bearbeiten..."),
            K("Alt+Return"));

    PM_Playlist = new QMenu(this);
    PM_Playlist->setObjectName(QStringLiteral("PM_Playlist"));
    AddItem(PM_Playlist, "PM_PL_HierAbspielen", QStringLiteral("Playlist ab &hier abspielen"),
            K("Shift+Return"));
    AddItem(PM_Playlist, "PM_PL_GeheEintragMedienBib", QStringLiteral("&Gehe zum Eintrag in der Mediathek"),
            K("Ctrl+G"));
    PM_PL_Radiosender = PM_Playlist->addMenu(QStringLiteral("Radiosender einfügen"));
    PM_PL_Radiosender->setObjectName(QStringLiteral("PM_PL_Radiosender"));
    PM_PL_Radiosender->menuAction()->setObjectName(QStringLiteral("PM_PL_Radiosender"));
    AddItem(PM_Playlist, "PM_PL_WindowsZwischenablage",
            QStringLiteral("Audioda&teien aus Zwischenablage anhängen"), K("Shift+V"));
    AddItem(PM_Playlist, "PM_PL_PlayHeadset", QStringLiteral("&Wiedergabe/Pausieren auf Headset"),
            K("Return"));
    AddItem(PM_Playlist, "PM_PL_StopHeadset", QStringLiteral("Headsetwiedergabe &stoppen"), K("Shift+S"));
    AddItem(PM_Playlist, "PM_PL_HeadsetVorspulen", QStringLiteral("Headsetwiedergabe &vorspulen"),
            K("Shift+Up"));
    AddItem(PM_Playlist, "PM_PL_HeadsetRueckspulen", QStringLiteral("Headsetwiedergabe &rückspulen"),
            K("Shift+Down"));
    PM_Playlist->addSeparator();
    AddItem(PM_Playlist, "PM_PL_NachOben", QStringLiteral("Nach &oben verschieben"), K("Ctrl+Up"));
    AddItem(PM_Playlist, "PM_PL_NachUnten", QStringLiteral("Nach &unten verschieben"), K("Ctrl+Down"));
    AddItem(PM_Playlist, "PM_PL_Kopieren", QStringLiteral("&Kopieren"), K("Ctrl+C"));
    AddItem(PM_Playlist, "PM_PL_Ausschneiden", QStringLiteral("&Ausschneiden"), K("Ctrl+X"));
    AddItem(PM_Playlist, "PM_PL_Einfuegen", QStringLiteral("E&infügen"), K("Ctrl+V"));
    AddItem(PM_Playlist, "PM_PL_Entfernen", QStringLiteral("&Entfernen"), K("Del"));
    AddItem(PM_Playlist, "PM_PL_Explorer", QStringLiteral("Im Datei&manager anzeigen..."));
    AddItem(PM_Playlist, "PM_PL_Eigenschaften", QStringLiteral("Eigenschaften &bearbeiten..."),
            K("Alt+Return"));

    PM_Steuerung = new QMenu(this);
    PM_Steuerung->setObjectName(QStringLiteral("PM_Steuerung"));
    AddSteuerungItems(PM_Steuerung, QStringLiteral("PM_S_"), true, false);

    PM_Cti = new QMenu(this);
    PM_Cti->setObjectName(QStringLiteral("PM_Cti"));
    AddSteuerungItems(PM_Cti, QStringLiteral("PM_Cti_S_"), false, true);
    PM_Cti->addSeparator();
    AddItem(PM_Cti, "PM_Cti_Wiederherstellen", QStringLiteral("&Fenster wiederherstellen"));
    AddItem(PM_Cti, "PM_Cti_Beenden", QStringLiteral("&Beenden"));
    Cti->setContextMenu(PM_Cti);

    for (QMenu* m : findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            ApplyMenuStates();
            if (m == MM_Fenster) UpdateFensterMarks();
        });
}

void TForm1_SNV::ConnectCommands()
{
    connect(Action("MM_F_Titel"), &QAction::triggered, this,
            [this] { Lbl_Titel->setFocus(Qt::ShortcutFocusReason); });
    connect(Action("MM_F_Playlist"), &QAction::triggered, this, [this] { FocusSelector(CB_Playlist, -1); });
    connect(Action("MM_F_MedienBib"), &QAction::triggered, this, [this] { FocusSelector(CB_MedienBib, -1); });
    connect(Action("MM_F_AktuellerTitel"), &QAction::triggered, this,
            [this] { FocusSelector(CB_Playlist, CurrentState().CurrentIndex); });
    connect(Action("MM_F_NaechsterTitel"), &QAction::triggered, this,
            [this] { FocusSelector(CB_Playlist, CurrentState().CurrentIndex + 1); });

    for (const char* name : {"MM_S_Lauter", "PM_S_Lauter"})
        connect(Action(N(name)), &QAction::triggered, this, [this] { MoveTrackBar(Tb_Playlist, 2); });
    for (const char* name : {"MM_S_Leiser", "PM_S_Leiser"})
        connect(Action(N(name)), &QAction::triggered, this, [this] { MoveTrackBar(Tb_Playlist, -2); });
    connect(Action("MM_E_HeadsetLauter"), &QAction::triggered, this, [this] { MoveTrackBar(Tb_Headset, 2); });
    connect(Action("MM_E_HeadsetLeiser"), &QAction::triggered, this,
            [this] { MoveTrackBar(Tb_Headset, -2); });
    connect(Tb_Playlist, &QSlider::valueChanged, this, [this](int v) { emit VolumeChanged(1, v); });
    connect(Tb_Headset, &QSlider::valueChanged, this, [this](int v) { emit VolumeChanged(2, v); });

    connect(Action("MM_MB_Minimieren"), &QAction::triggered, this, [this] { SetTrayMode(true); });
    connect(Action("PM_Cti_Wiederherstellen"), &QAction::triggered, this, [this] { SetTrayMode(false); });
    connect(Cti, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) SetTrayMode(false);
    });
    connect(Action("MM_MB_Beenden"), &QAction::triggered, this, &QWidget::close);
    connect(Action("PM_Cti_Beenden"), &QAction::triggered, this, &QWidget::close);

    connect(CBox_Mikrofon, &QCheckBox::toggled, this, [this](bool on) { emit MicrophoneSwitched(on); });
    connect(Action("MM_Mik_Ein"), &QAction::triggered, this, [this] { CBox_Mikrofon->setChecked(true); });
    connect(Action("MM_Mik_Aus"), &QAction::triggered, this, [this] { CBox_Mikrofon->setChecked(false); });
    connect(Action("MM_E_AltGr"), &QAction::triggered, this, [this] { SetAltGrEnabled(!FAltGrEnabled); });
    connect(Action("MM_E_SplashScreen"), &QAction::triggered, this,
            [this] { FShowSplashScreen = !FShowSplashScreen; });

    connect(Action("MM_E_Schriftart"), &QAction::triggered, this, [this] {
        MerkActiveControl = FLastFocus;
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FProgramFont, this, QStringLiteral("Schriftart"));
        if (ok) SetProgramFont(f);
        SetActiveControl();
    });
    connect(Action("MM_E_Hintergrund"), &QAction::triggered, this, [this] {
        MerkActiveControl = FLastFocus;
        HintergrundForm->SchriftartZuweisen(FProgramFont, FHintergrundFarbe);
        if (HintergrundForm->exec() == QDialog::Accepted) SetHintergrundNr(HintergrundForm->HintergrundNr());
        SetActiveControl();
    });

    connect(Btn_Steuerung, &QPushButton::clicked, this, [this] {
        MerkActiveControl = Btn_Steuerung;
        PM_Steuerung->exec(Btn_Steuerung->mapToGlobal(QPoint(-55, Btn_Steuerung->height())));
        SetActiveControl();
    });
    // The buttons do what the library search menu items do.
    connect(Btn_Suchen, &QPushButton::clicked, Action("MM_MB_Suchen"), &QAction::trigger);
    connect(Btn_SucheVor, &QPushButton::clicked, Action("MM_MB_SucheVor"), &QAction::trigger);
    connect(Btn_SucheRueck, &QPushButton::clicked, Action("MM_MB_SucheRueck"), &QAction::trigger);

    for (QWidget* w : {static_cast<QWidget*>(Lbl_Titel), static_cast<QWidget*>(CB_Playlist),
                       static_cast<QWidget*>(CB_MedienBib), static_cast<QWidget*>(Btn_Steuerung)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { ShowContextMenu(w, w->mapToGlobal(pos)); });
    connect(CB_Playlist, &TListSelector::SelectedIndexChanged, this,
            [this] { MbPlLblStatusAnzeigen(false); });
    connect(CB_MedienBib, &TListSelector::SelectedIndexChanged, this,
            [this] { MbPlLblStatusAnzeigen(true); });

    for (QLabel* l : {Lbl_Tb_Playlist, Lbl_Tb_Headset})
        l->installEventFilter(this);
}

QAction* TForm1_SNV::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

QMenu* TForm1_SNV::ContextMenuFor(const QWidget* control) const
{
    if (control == Lbl_Titel || control == Btn_Steuerung) return PM_Steuerung;
    if (control == CB_Playlist) return PM_Playlist;
    if (control == CB_MedienBib) return PM_MedienBib;
    return nullptr;
}

void TForm1_SNV::SetSources(TWindowSources sources)
{
    FSources = std::move(sources);
    ApplyMenuStates();
    PlayingLblTitelAnzeigen();
    MbPlLblStatusAnzeigen(false);
    MbPlLblStatusAnzeigen(true);
}

TCommandState TForm1_SNV::CurrentState() const
{
    TCommandState s = FSources.State ? FSources.State() : TCommandState{};
    s.PlaylistSelected = CB_Playlist->SelectedIndex();
    s.LibrarySelected = CB_MedienBib->SelectedIndex();
    s.MicrophoneOn = CBox_Mikrofon->isChecked();
    s.AltGrEnabled = FAltGrEnabled;
    s.ShowSplashScreen = FShowSplashScreen;
    s.HelpFileExists = QFileInfo::exists(FProgramFolder + QStringLiteral("Sonavo-Hilfe.txt"));
    s.ShortcutsFileExists = QFileInfo::exists(FProgramFolder + QStringLiteral("Kurztasten.txt"));
    s.HistoryFileExists = QFileInfo::exists(FProgramFolder + QStringLiteral("History.txt"));
    s.UpdaterExists = QFileInfo::exists(FProgramFolder + QStringLiteral("Renovo"));
    return s;
}

void TForm1_SNV::ApplyMenuStates()
{
    const TMenuStates m = ComputeMenuStates(CurrentState());
    for (QAction* a : findChildren<QAction*>()) {
        const QString name = MainMenuTwin(a->objectName());
        if (name.isEmpty()) continue;
        if (auto it = m.Enabled.constFind(name); it != m.Enabled.cend()) a->setEnabled(*it);
        if (auto it = m.Checked.constFind(name); it != m.Checked.cend()) a->setChecked(*it);
        if (auto it = m.Visible.constFind(name); it != m.Visible.cend()) a->setVisible(*it);
    }
}

bool TForm1_SNV::DispatchShortcut(QWidget* focus, QKeyCombination key)
{
    const QKeySequence seq(key);
    ApplyMenuStates();
    for (const QMenu* menu :
         {static_cast<const QMenu*>(ContextMenuFor(focus)), static_cast<const QMenu*>(nullptr)}) {
        QList<QAction*> candidates;
        if (menu) {
            if (QAction* a = FindShortcut(menu, seq)) candidates << a;
        } else {
            for (QAction* top : menuBar()->actions())
                if (top->menu())
                    if (QAction* a = FindShortcut(top->menu(), seq)) candidates << a;
        }
        for (QAction* a : candidates) {
            if (a->isEnabled() && a->isVisible() && MenuChainEnabled(a)) {
                a->trigger();
                return true;
            }
        }
    }
    return false;
}

bool TForm1_SNV::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress) && (watched == Lbl_Tb_Playlist || watched == Lbl_Tb_Headset)) {
        (watched == Lbl_Tb_Playlist ? Tb_Playlist : Tb_Headset)->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != QApplication::focusWidget() || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);

    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat() &&
            (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Control || key->key() == Qt::Key_AltGr))
            ReleaseAltGrMikrofon();
        return false;
    }

    if (!key->isAutoRepeat() && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Control &&
        key->key() != Qt::Key_Alt && key->key() != Qt::Key_AltGr && key->key() != Qt::Key_Meta)
        FScreenReaderEchoes = ScreenReaderReadsChangeAfter(key->key(), key->modifiers());

    // Push-to-talk: AltGr, or Ctrl and Alt held together.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    const bool altGr = key->key() == Qt::Key_AltGr ||
                       ((held & Qt::AltModifier) && (held & Qt::ControlModifier)) ||
                       ((key->modifiers() & Qt::AltModifier) && (key->modifiers() & Qt::ControlModifier));
    if (altGr && FAltGrEnabled && CurrentState().RecordingDeviceExists && !CBox_Mikrofon->isChecked()) {
        FAltCtrlMikrofon = true;
        CBox_Mikrofon->setChecked(true);
    }

    if (widget == Lbl_Titel && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ApplyMenuStates();
        if (QAction* a = Action(QStringLiteral("MM_S_PlayPause")); a->isEnabled()) a->trigger();
        return true;
    }
    if (key->key() == Qt::Key_unknown || key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
        key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr || key->key() == Qt::Key_Meta)
        return false;
    return DispatchShortcut(widget,
                            NormalizedShortcutKey(key->key(), key->modifiers(), key->nativeScanCode()));
}

void TForm1_SNV::ReleaseAltGrMikrofon()
{
    if (FAltCtrlMikrofon && CBox_Mikrofon->isChecked()) {
        FAltCtrlMikrofon = false;
        CBox_Mikrofon->setChecked(false);
    }
}

void TForm1_SNV::SetAltGrEnabled(bool value)
{
    FAltGrEnabled = value;
    CBox_Mikrofon->setText(value ? QStringLiteral("Mikro (AltGr)") : QStringLiteral("Mikro"));
}

void TForm1_SNV::FocusSelector(TListSelector* selector, int row)
{
    if (row >= 0 && row < selector->Count()) selector->SetSelectedIndex(row);
    selector->setFocus(Qt::ShortcutFocusReason);
}

void TForm1_SNV::UpdateFensterMarks()
{
    QWidget* f = FLastFocus;
    Action(QStringLiteral("MM_F_Titel"))->setChecked(f == Lbl_Titel);
    Action(QStringLiteral("MM_F_Playlist"))->setChecked(f == CB_Playlist);
    Action(QStringLiteral("MM_F_MedienBib"))->setChecked(f == CB_MedienBib);
}

void TForm1_SNV::MoveTrackBar(QSlider* slider, int delta)
{
    slider->setValue(std::clamp(slider->value() + delta, 0, 100));
}

void TForm1_SNV::ShowContextMenu(QWidget* control, const QPoint& globalPos)
{
    QMenu* menu = ContextMenuFor(control);
    if (!menu) return;
    MerkActiveControl = control;
    menu->exec(globalPos);
    SetActiveControl();
}

void TForm1_SNV::SetActiveControl()
{
    QWidget* w = MerkActiveControl;
    if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
        // Without this the focus would land in a window that is not active, and nobody hears it.
        activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
}

// ---- status texts ----

void TForm1_SNV::PlayingLblTitelAnzeigen()
{
    const TTitleLineInput in = FSources.TitleLine ? FSources.TitleLine() : TTitleLineInput{};
    if (TitleTimerRuns(in.Status)) {
        TimerLblTitel.setInterval(TitleTimerInterval(FInTray));
        if (!TimerLblTitel.isActive()) TimerLblTitel.start();
    } else {
        TimerLblTitel.stop();
    }
    const QString text = TitleLineText(in);
    // The screen reader reads every setText of the focused line, so only real changes are set.
    if (Lbl_Titel->text() != text) {
        Lbl_Titel->setText(text);
        Lbl_Titel->setCursorPosition(0);
        if (FInTray) SetTrayHint();
        const QString announced = TitleLineText(TitleLineWithoutPosition(in));
        // A new title or state is said once; the running position only shows. After some keys the
        // screen reader reads the changed line by itself, then it is not said twice.
        if (announced != FTitelAngesagt) {
            FTitelAngesagt = announced;
            // A skip passes through "stopped" on its way: only the state it settles in is said.
            FTitelAnsage.start();
        }
    }
}

void TForm1_SNV::SetTextIfDifferent(QLabel* label, const QString& text)
{
    if (label->text() != text) {
        label->setText(text);
        label->repaint();
    }
}

void TForm1_SNV::MbPlLblStatusAnzeigen(bool isMb)
{
    const TCommandState s = FSources.State ? FSources.State() : TCommandState{};
    if (isMb)
        SetTextIfDifferent(Lbl_MedienBibStatus,
                           LibraryStatusText(CB_MedienBib->SelectedIndex(), s.LibraryCount));
    else
        SetTextIfDifferent(Lbl_PlaylistStatus,
                           PlaylistStatusText(CB_Playlist->SelectedIndex(), s.PlaylistCount,
                                              FSources.PlaylistSeconds ? FSources.PlaylistSeconds() : 0));
}

void TForm1_SNV::SetPlaylistFilename(const QString& value)
{
    const TCaptionResult r = CaptionFor(value, FPlaylistFilename, FProgramFolder);
    FPlaylistFilename = r.PlaylistFilename;
    setWindowTitle(r.Caption);
    QGuiApplication::setApplicationDisplayName(QString());
}

void TForm1_SNV::SetTrayHint()
{
    Cti->setToolTip(TrayHintText(Lbl_Titel->text()));
}

void TForm1_SNV::StatusBarAktualisieren()
{
    TimerStatusBar.stop();
    // Device lists report a change of count or standard device by WM_SOUNDCARDS.
    if (FSoundcardsP && !FClosing) {
        FSoundcardsP->LoadSoundcards(true);
        FSoundcardsR->LoadSoundcards(true);
    }
    const TCommandState s = CurrentState();
    if (!s.RecordingDeviceExists && CBox_Mikrofon->isChecked())
        Action(QStringLiteral("MM_Mik_Aus"))->trigger();
    CBox_Mikrofon->setEnabled(s.RecordingDeviceExists);
    MM_Mikrofon->menuAction()->setEnabled(s.RecordingDeviceExists);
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
    in.SaveShortcutText =
        Action(QStringLiteral("MM_PL_Speichern"))->shortcut().toString(QKeySequence::NativeText);
    const TStatusPanels p = StatusPanelTexts(in);
    for (int i = 0; i < 4; ++i)
        if (StatusPanel[i]->text() != p.Text[i]) StatusPanel[i]->setText(p.Text[i]);
    if (!FInTray && !FClosing) TimerStatusBar.start();
}

// ---- selectors ----

void TForm1_SNV::FillPlaylistAnzeige()
{
    const int count = FSources.State ? FSources.State().PlaylistCount : 0;
    CB_Playlist->Refill(FSources.PlaylistRow ? count : 0, FSources.PlaylistRow, count > 0 ? 0 : -1);
    MbPlLblStatusAnzeigen(false);
}

void TForm1_SNV::FillMedienBibAnzeige(int index)
{
    if (FClosing) return;
    const int count = FSources.State ? FSources.State().LibraryCount : 0;
    const int row = count > 0 ? std::clamp(index, 0, count - 1) : -1;
    CB_MedienBib->Refill(FSources.LibraryRow ? count : 0, FSources.LibraryRow, row);
    MbPlLblStatusAnzeigen(true);
}

// ---- fonts, colours, layout ----

void TForm1_SNV::CaptionZuweisen()
{
    Btn_Steuerung->setText(QStringLiteral("PL-Steuerung"));
    SetAltGrEnabled(FAltGrEnabled);
    Btn_Suchen->setText(QStringLiteral("Suchen..."));
    Btn_SucheVor->setText(QStringLiteral("Vorwärts"));
    Btn_SucheRueck->setText(QStringLiteral("Rückwärts"));
    Lbl_Tb_Playlist->setText(QStringLiteral("Playlist-Lautstärke:"));
    Lbl_Tb_Headset->setText(QStringLiteral("Headset-Lautstärke:"));
    MbPlLblStatusAnzeigen(false);
    MbPlLblStatusAnzeigen(true);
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
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int TForm1_SNV::HintergrundNr() const
{
    return HintergrundForm->HintergrundNr();
}

void TForm1_SNV::SetHintergrundNr(int value)
{
    HintergrundForm->SetHintergrundNr(value);
    FHintergrundFarbe = HintergrundForm->HintergrundFarbe();
    SchriftartZuweisen();
}

QColor TForm1_SNV::HintergrundFarbe() const
{
    return FHintergrundFarbe;
}

void TForm1_SNV::SchriftartZuweisen()
{
    const QColor text = ProgramFontColor();
    const auto paint = [this, text](QWidget* w, const QFont& font) {
        w->setFont(font);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, FHintergrundFarbe);
        p.setColor(QPalette::Base, FHintergrundFarbe);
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
    for (QLabel* l : StatusPanel)
        l->setFont(FProgramFont);
    paint(Lbl_Titel, TitleFont(FProgramFont));
    paint(Lbl_Tb_Playlist, VolumeLabelFont(FProgramFont));
    paint(Lbl_Tb_Headset, VolumeLabelFont(FProgramFont));
    for (QPushButton* b : {Btn_Steuerung, Btn_Suchen, Btn_SucheVor, Btn_SucheRueck}) {
        QFont f = b->font();
        f.setFamily(FProgramFont.family());
        f.setPointSizeF(FProgramFont.pointSizeF());
        f.setBold(FProgramFont.bold());
        f.setItalic(FProgramFont.italic());
        b->setFont(f);
    }
    SchalterEinrichten();
}

void TForm1_SNV::SchalterEinrichten()
{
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
    for (int i = 0; i < 3; ++i)
        StatusPanel[i]->setFixedWidth(l.PanelWidths[i]);
}

void TForm1_SNV::FitToWorkArea()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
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
    instance->setCaption(windowTitle());
    connect(this, &QWidget::windowTitleChanged, instance,
            [instance](const QString& caption) { instance->setCaption(caption); });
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
    FitToWorkArea();
    const bool first = !FProgrammGestartetS && !event->spontaneous();
    if (first) {
        FillPlaylistAnzeige();
        FillHistoryMenus();
        OnSoundcardsMessage(1);
        OnSoundcardsMessage(2);
    }
    PlayingLblTitelAnzeigen();
    CBox_Mikrofon->setEnabled(CurrentState().RecordingDeviceExists);
    StatusBarAktualisieren();
    if (!first) return;
    FProgrammGestartetS = true;
    if (FSplash && FSplash->WasShown() && FSplash->isVisible()) {
        // The picture stays up for its minimum time; closing the window ends the wait.
        qint64 remaining = std::max<qint64>(10, kSplashMinimumMs - FSplash->ShownFor());
        FSplash->raise();
        FSplash->repaint();
        while (remaining > 0 && !FClosing) {
            QThread::msleep(10);
            QApplication::processEvents();
            remaining -= 10;
        }
        if (FClosing) return;
    } else if (FSplash) {
        FSplash->deleteLater();
    }
    TimerSplashScreenShowCounter.start(5);
    // A first start (no settings file, an empty library, no job) offers to look for audio files.
    if (FMedienBib && !FIniExistedAtStart && FMedienBib->UpdateStatus() == 0 && FMedienBib->Count() == 0)
        TimerMedienBibLaden.start();
}

void TForm1_SNV::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (FClosing) return;
    SchalterEinrichten();
    if (isVisible()) FensterEinrichten();
}

// ---- tray, messages, closing ----

void TForm1_SNV::SetTrayMode(bool value)
{
    if (value) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            // Without a notification area a hidden window could not be brought back: minimise it.
            showMinimized();
            return;
        }
        FInTray = true;
        SetTrayHint();
        Cti->show();
        hide();
        TimerStatusBar.stop();
        if (TimerLblTitel.isActive()) TimerLblTitel.setInterval(TitleTimerInterval(true));
    } else {
        FInTray = false;
        show();
        Cti->hide();
        if (TimerLblTitel.isActive()) TimerLblTitel.setInterval(TitleTimerInterval(false));
        StatusBarAktualisieren();
        QMetaObject::invokeMethod(this, &TForm1_SNV::ProgramSetFocus, Qt::QueuedConnection);
    }
}

void TForm1_SNV::ProgramClose()
{
    Action(QStringLiteral("MM_MB_Beenden"))->trigger();
}

void TForm1_SNV::ProgramSetFocus()
{
    if (FInTray && Cti->isVisible()) {
        SetTrayMode(false);
        return;
    }
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow() && !qobject_cast<QMenu*>(w)) {
            w->raise();
            if (w->isModal()) w->activateWindow();
        }
}

void TForm1_SNV::ClearMenuEinstellungen()
{
    for (QMenu* m : {MM_E_Playlistausgabe, MM_E_Headsetausgabe, MM_E_Mikrofoneingabe}) {
        m->clear();
        m->addAction(QStringLiteral("(Keine)"))->setEnabled(false);
    }
}

void TForm1_SNV::RebuildDeviceMenu(int path, const QStringList& names, int currentPosition)
{
    if (FClosing) return;
    QMenu* m = path == 1   ? MM_E_Playlistausgabe
               : path == 2 ? MM_E_Headsetausgabe
               : path == 3 ? MM_E_Mikrofoneingabe
                           : nullptr;
    if (!m) return;
    m->clear();
    auto* group = new QActionGroup(m);
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = m->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(names.at(i)));
        a->setCheckable(true);
        a->setData(path * 100 + i);
        a->setChecked(i == currentPosition);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] {
            const int tag = a->data().toInt();
            emit DeviceChosen(tag / 100, tag % 100);
        });
    }
    if (names.isEmpty()) m->addAction(QStringLiteral("(Keine)"))->setEnabled(false);
}

QString CloseBoxText(TCloseBox box, const QString& libraryFile)
{
    switch (box) {
    case TCloseBox::PlaybackRunning:
        return QStringLiteral("Wiedergabe läuft gerade. Soll das Programm trotzdem beendet werden?");
    case TCloseBox::SavePlaylist:
        return QStringLiteral("Änderungen an der Playlist speichern?");
    case TCloseBox::LibraryBusy:
        return QStringLiteral("Mediathek ist in Arbeit! Soll trotzdem beendet werden?");
    case TCloseBox::SaveLibrary:
        return QStringLiteral("Änderungen an der Mediathek speichern?");
    case TCloseBox::LibraryNotSaved:
        return QStringLiteral("Die Mediathek \"%1\" konnte nicht gespeichert werden!")
            .arg(QFileInfo(libraryFile).fileName());
    case TCloseBox::SettingsNotSaved:
        return QStringLiteral("Fehler beim Speichern der Einstellungen!");
    case TCloseBox::LibraryAutoSaveFailed:
        return QStringLiteral("Fehler beim Speichern der Mediathek!");
    }
    return {};
}

namespace {
int ShowCloseBox(QWidget* parent, TCloseBox box, const QString& text)
{
    using B = QMessageBox;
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
    const TCommandState s = CurrentState();
    const bool wasInTray = FInTray;
    auto ask = [&](TCloseBox box, const QString& text) {
        if (FInTray) SetTrayMode(false); // a question is never asked from the tray
        return FAsk ? FAsk(box, text) : ShowCloseBox(this, box, text);
    };
    const auto query = [&]() -> bool {
        if (s.PlaylistStatus == plsPlay &&
            ask(TCloseBox::PlaybackRunning, CloseBoxText(TCloseBox::PlaybackRunning)) != QMessageBox::Yes)
            return false;
        if (s.PlaylistChanged) {
            const int answer = ask(TCloseBox::SavePlaylist, CloseBoxText(TCloseBox::SavePlaylist));
            if (answer == QMessageBox::Cancel) return false;
            if (answer == QMessageBox::Yes && !(FCloseActions.SavePlaylist && FCloseActions.SavePlaylist()))
                return false;
        }
        if (s.UpdateStatus != 0) {
            if (ask(TCloseBox::LibraryBusy, CloseBoxText(TCloseBox::LibraryBusy)) != QMessageBox::Yes)
                return false;
            if (FCloseActions.AbortLibraryJob) FCloseActions.AbortLibraryJob();
        }
        if (!s.AutoSaveMedienBib && s.LibraryChanged) {
            const int answer = ask(TCloseBox::SaveLibrary, CloseBoxText(TCloseBox::SaveLibrary));
            if (answer == QMessageBox::Cancel) return false;
            if (answer == QMessageBox::Yes && !(FCloseActions.SaveLibrary && FCloseActions.SaveLibrary())) {
                const QString file =
                    FCloseActions.LibraryFilename ? FCloseActions.LibraryFilename() : QString();
                ask(TCloseBox::LibraryNotSaved, CloseBoxText(TCloseBox::LibraryNotSaved, file));
                return false;
            }
        }
        return true;
    };
    const bool allowed = query();
    if (!allowed && wasInTray && !FInTray) SetTrayMode(true);
    return allowed;
}

void TForm1_SNV::closeEvent(QCloseEvent* event)
{
    if (!FClosing && !CloseQuery()) {
        event->ignore();
        return;
    }
    const TCommandState s = CurrentState();
    FClosing = true;
    if (s.PlaylistStatus == plsPlay && FCloseActions.StopPlayback) FCloseActions.StopPlayback();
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
    const bool settingsSaved = FCloseActions.SaveSettings ? FCloseActions.SaveSettings() : SaveIni();
    if (!settingsSaved) report(TCloseBox::SettingsNotSaved);
    if (s.AutoSaveMedienBib && FCloseActions.SaveLibrary && !FCloseActions.SaveLibrary())
        report(TCloseBox::LibraryAutoSaveFailed);
    Cti->hide();
    event->accept();
}

} // namespace sonavo::app

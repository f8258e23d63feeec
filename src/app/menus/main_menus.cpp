/*
 * Builds the main window's menu bar and four popup menus out of named QActions, and lets other
 * code find them again by object name. The constructor runs BuildMainMenu and then
 * BuildContextMenus once. Every action is owned by its menu and every menu hangs under the window,
 * so Find and AllActions reach them all through the window's child tree. The playback control
 * items come from one table in AddSteuerungItems and are built three times under different name
 * prefixes. The three device submenus start empty and are filled later by RebuildDeviceMenu or
 * reset by ClearDeviceMenus.
 */
#include "menus/main_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace sonavo::app {

namespace {

// Object names and key texts here are plain ASCII literals, so Latin-1 conversion keeps them as
// written.
QString N(const char* s)
{
    return QString::fromLatin1(s);
}

// Creates an action owned by the menu, appends it and names it so that Find can return it. With
// the default empty sequence the action gets no shortcut and keeps the default shortcut context.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {})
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

// The same item made checkable; its checked state is held by the action, or by a QActionGroup the
// caller adds it to.
QAction* AddToggle(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* a = AddItem(menu, name, caption, shortcut);
    a->setCheckable(true);
    return a;
}

// Builds the control items from one table and stores each action in the result through its member
// pointer. The object name is the prefix plus the row name, e.g. "MM_S_" and "PlayPause" give
// "MM_S_PlayPause", which keeps the three copies apart for Find. Without shortcuts every item gets
// an empty sequence. With trayOnly only the five InTray rows are built, and the other members stay
// as TSteuerungItems starts them.
TSteuerungItems AddSteuerungItems(QMenu* menu, const char* prefix, bool withShortcuts, bool trayOnly)
{
    struct TItem
    {
        // Points to the TSteuerungItems field that receives this row's action.
        QAction* TSteuerungItems::*Member;
        const char* Name;
        const char* Caption;
        const char* PlainCaption; // PM_Steuerung's caption where it differs
        // Text form of the shortcut, parsed by QKeySequence; unused when withShortcuts is false.
        const char* Key;
        // Rows with true are the only ones built when trayOnly is set.
        bool InTray;
    };
    using S = TSteuerungItems;
    // Function-local static, so the table is built once and shared by every call.
    static const TItem items[] = {
        {&S::PlayPause, "PlayPause", "Abspielen/&Pausieren", nullptr, "Space", true},
        {&S::NeuStarten, "NeuStarten", "Playlist &neu starten", nullptr, "Ctrl+N", true},
        {&S::Stop, "Stop", "&Stoppen", nullptr, "Ctrl+S", true},
        {&S::StopHeadset, "StopHeadset", "&Headsetwiedergabe stoppen", "Headsetwiedergabe stoppen", "Shift+S",
         false},
        {&S::AllesStoppen, "AllesStoppen", "A&lle Wiedergaben stoppen", "Alle Wiedergaben stoppen",
         "Ctrl+Shift+S", false},
        {&S::Weiter, "Weiter", "&Weiter", nullptr, "Ctrl+Right", true},
        {&S::Zurueck, "Zurueck", "&Zurück", nullptr, "Ctrl+Left", true},
        {&S::Vorspulen, "Vorspulen", "&Vorspulen", nullptr, "Shift+Right", false},
        {&S::Rueckspulen, "Rueckspulen", "&Rückspulen", nullptr, "Shift+Left", false},
        {&S::Lauter, "Lauter", "L&auter", nullptr, "Alt+Right", false},
        {&S::Leiser, "Leiser", "L&eiser", nullptr, "Alt+Left", false},
    };
    // Only the exact prefix "PM_S_" takes the plain captions. "PM_Cti_S_" does not match, and its
    // tray-only list lacks both rows that have one anyway.
    const bool isPopup = QByteArray(prefix) == "PM_S_";
    TSteuerungItems result;
    for (const TItem& i : items) {
        if (trayOnly && !i.InTray) continue;
        // The two plain captions are the main captions without the & mnemonic marker.
        const QString caption = QString::fromUtf8(isPopup && i.PlainCaption ? i.PlainCaption : i.Caption);
        const QByteArray name = QByteArray(prefix) + i.Name;
        // The result field named by the row gets the new action.
        result.*i.Member =
            AddItem(menu, name.constData(), caption, withShortcuts ? QKeySequence(N(i.Key)) : QKeySequence());
    }
    return result;
}

} // namespace

// Main menu first, then the popups; both hang under the window.
TMainMenus::TMainMenus(QMainWindow* window) : FWindow(window)
{
    BuildMainMenu(window->menuBar());
    BuildContextMenus(window);
}

// Searches the whole child tree of the window and returns nullptr if no action has the name. A
// menu and its menu action share a name, and the search matches only QAction, so a submenu's name
// returns its menu action.
QAction* TMainMenus::Find(const QString& name) const
{
    return FWindow->findChild<QAction*>(name);
}

// Every QAction under the window, including menu actions, device entries and the "(Keine)"
// placeholders.
QList<QAction*> TMainMenus::AllActions() const
{
    return FWindow->findChildren<QAction*>();
}

// Searches depth-first in menu order: a submenu is searched in full before the items after it, and
// the first match wins. An action that opens a submenu is never matched itself, and separators and
// actions without a shortcut are skipped. Returns nullptr when nothing matches.
QAction* TMainMenus::FindShortcut(const QMenu* menu, const QKeySequence& key)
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

// Looks only at the menu's own actions, not inside submenus, so a submenu's action can be the
// result. Returns nullptr when every action is a separator, hidden or disabled.
QAction* TMainMenus::FirstEnabledItem(const QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled()) return a;
    return nullptr;
}

// Leaves each device menu with a single disabled "(Keine)" entry, the same state RebuildDeviceMenu
// gives an empty name list.
void TMainMenus::ClearDeviceMenus()
{
    for (QMenu* m : {MM_E_Playlistausgabe, MM_E_Headsetausgabe, MM_E_Mikrofoneingabe}) {
        m->clear();
        m->addAction(QStringLiteral("(Keine)"))->setEnabled(false);
    }
}

// Path 1 is the playlist output, 2 the headset output and 3 the microphone input; any other path
// leaves every menu unchanged. The menu is cleared, then one checkable entry per name is added in
// order. All entries share one exclusive group, so checking one unchecks the rest.
void TMainMenus::RebuildDeviceMenu(int path, const QStringList& names, int currentPosition,
                                   const std::function<void(int, int)>& chosen)
{
    QMenu* m = path == 1   ? MM_E_Playlistausgabe
               : path == 2 ? MM_E_Headsetausgabe
               : path == 3 ? MM_E_Mikrofoneingabe
                           : nullptr;
    if (!m) return;
    m->clear();
    auto* group = new QActionGroup(m);
    for (int i = 0; i < names.size(); ++i) {
        // Entries are numbered from 1 with an & before the number, e.g. the first of "A", "B"
        // reads "&1 A".
        QAction* a = m->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(names.at(i)));
        a->setCheckable(true);
        // The data packs path and index: path 2 with the third name (i = 2) gives 202.
        a->setData(path * 100 + i);
        // A currentPosition outside 0..size-1, such as -1, leaves every entry unchecked.
        a->setChecked(i == currentPosition);
        group->addAction(a);
        // path, i and chosen are captured by value, so the callback still works after this call
        // returns; the menu is the connection context.
        QObject::connect(a, &QAction::triggered, m, [path, i, chosen] { chosen(path, i); });
    }
    // An empty list leaves only the disabled placeholder, as after ClearDeviceMenus.
    if (names.isEmpty()) m->addAction(QStringLiteral("(Keine)"))->setEnabled(false);
}

// Adds the top menus in bar order and the items of each in the order they appear.
void TMainMenus::BuildMainMenu(QMenuBar* bar)
{
    // Gives the menu and its menu action the same object name, so Find returns the action for a
    // top menu.
    auto top = [bar](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(N(name));
        m->menuAction()->setObjectName(N(name));
        return m;
    };
    // Turns a key text such as "Ctrl+Shift+C" into a QKeySequence.
    const auto K = [](const char* s) { return QKeySequence(QString::fromLatin1(s)); };

    MM_MedienBib = top("MM_MedienBib", QStringLiteral("&Mediathek"));
    MM_MB_Computer = AddItem(MM_MedienBib, "MM_MB_Computer",
                             QStringLiteral("&Computer nach Audiodateien untersuchen..."), K("Ctrl+Shift+C"));
    MM_MB_Suchen = AddItem(MM_MedienBib, "MM_MB_Suchen", QStringLiteral("&Suchen..."), K("Ctrl+F"));
    MM_MB_SucheVor =
        AddItem(MM_MedienBib, "MM_MB_SucheVor", QStringLiteral("&Weitersuchen vorwärts"), K("F3"));
    MM_MB_SucheRueck =
        AddItem(MM_MedienBib, "MM_MB_SucheRueck", QStringLiteral("We&itersuchen rückwärts"), K("Shift+F3"));
    MM_MedienBib->addSeparator();
    MM_MB_AddPlaylist2MedienBib =
        AddItem(MM_MedienBib, "MM_MB_AddPlaylist2MedienBib",
                QStringLiteral("Aktuelle Playlist in Mediathek aufne&hmen"), K("Ctrl+Shift+H"));
    // The submenu and its menu action share one name, as top does for the top menus.
    MM_MB_Sortieren = MM_MedienBib->addMenu(QStringLiteral("So&rtieren nach"));
    MM_MB_Sortieren->setObjectName(QStringLiteral("MM_MB_Sortieren"));
    MM_MB_Sortieren->menuAction()->setObjectName(QStringLiteral("MM_MB_Sortieren"));
    {
        // The group makes the six sort toggles exclusive. Each carries its 1-based position as
        // data and in its object name, e.g. the sixth, "Pfad, Dateiname", has data 6 and the name
        // MM_MB_Sort6.
        auto* group = new QActionGroup(MM_MB_Sortieren);
        const char* sorts[] = {"Interpret, Titel",        "Titel, Interpret",
                               "Album, Interpret, Titel", "Album, Titel, Interpret",
                               "Interpret, Album, Titel", "Pfad, Dateiname"};
        for (int i = 0; i < 6; ++i) {
            QAction* a = MM_MB_Sort[i] =
                AddToggle(MM_MB_Sortieren, QStringLiteral("MM_MB_Sort%1").arg(i + 1).toLatin1().constData(),
                          QString::fromUtf8(sorts[i]));
            a->setData(i + 1);
            group->addAction(a);
        }
    }
    MM_MB_Laden = AddItem(MM_MedienBib, "MM_MB_Laden", QStringLiteral("&Laden..."), K("Ctrl+Shift+L"));
    MM_MB_Speichern =
        AddItem(MM_MedienBib, "MM_MB_Speichern", QStringLiteral("Speichern &unter..."), K("Ctrl+Shift+U"));
    MM_MB_Aktualisieren =
        AddItem(MM_MedienBib, "MM_MB_Aktualisieren",
                QStringLiteral("A&ktualisieren (geänderte Audiodateien neu einlesen)"), K("Ctrl+Shift+F5"));
    MM_MB_Aufraeumen =
        AddItem(MM_MedienBib, "MM_MB_Aufraeumen",
                QStringLiteral("Au&fräumen (fehlende Audiodateien entfernen)"), K("Ctrl+Shift+Del"));
    MM_MB_Leeren = AddItem(MM_MedienBib, "MM_MB_Leeren", QStringLiteral("L&eere Mediathek"));
    MM_MedienBib->addSeparator();
    MM_MB_Minimieren = AddItem(MM_MedienBib, "MM_MB_Minimieren",
                               QStringLiteral("In Symbolablage &minimieren"), K("Ctrl+F4"));
    MM_MB_Beenden = AddItem(MM_MedienBib, "MM_MB_Beenden", QStringLiteral("&Beenden"), K("Alt+F4"));

    MM_Playlist = top("MM_Playlist", QStringLiteral("&Playlist"));
    MM_PL_Neu = AddItem(MM_Playlist, "MM_PL_Neu", QStringLiteral("&Neue Playlist"), K("Ctrl+Shift+N"));
    MM_PL_ZufallsPlaylist =
        AddItem(MM_Playlist, "MM_PL_ZufallsPlaylist",
                QStringLiteral("&Zufallsplaylist erstellen und anhängen..."), K("Ctrl+Shift+Z"));
    MM_PL_Dateien =
        AddItem(MM_Playlist, "MM_PL_Dateien", QStringLiteral("Audio&dateien anhängen..."), K("Ctrl+D"));
    MM_PL_Ordner = AddItem(MM_Playlist, "MM_PL_Ordner",
                           QStringLiteral("Audiodateien aus einem &Ordner anhängen..."), K("Ctrl+O"));
    MM_PL_PlaylistKopieren =
        AddItem(MM_Playlist, "MM_PL_PlaylistKopieren",
                QStringLiteral("Aktuelle &Playlist in einen Ordner kopieren..."), K("Ctrl+Shift+P"));
    MM_PL_Sortieren = MM_Playlist->addMenu(QStringLiteral("So&rtieren nach"));
    MM_PL_Sortieren->setObjectName(QStringLiteral("MM_PL_Sortieren"));
    MM_PL_Sortieren->menuAction()->setObjectName(QStringLiteral("MM_PL_Sortieren"));
    {
        // These four are plain commands, not toggles and not grouped; they carry data 1 to 4 like
        // the library sorts.
        const char* sorts[] = {"Dateiname", "Interpret", "Titel", "&Mischen"};
        for (int i = 0; i < 4; ++i) {
            MM_PL_Sort[i] =
                AddItem(MM_PL_Sortieren, QStringLiteral("MM_PL_Sort%1").arg(i + 1).toLatin1().constData(),
                        QString::fromUtf8(sorts[i]));
            MM_PL_Sort[i]->setData(i + 1);
        }
    }
    MM_PL_Laden = AddItem(MM_Playlist, "MM_PL_Laden",
                          QStringLiteral("&Laden (aktuelle Playlist wird geleert)..."), K("Ctrl+L"));
    MM_PL_Laden2 = AddItem(MM_Playlist, "MM_PL_Laden2",
                           QStringLiteral("L&aden (Audiodateien werden an aktuelle Playlist angehängt)..."),
                           K("Shift+L"));
    MM_PL_Speichern = AddItem(MM_Playlist, "MM_PL_Speichern", QStringLiteral("&Speichern"), K("F2"));
    MM_PL_SpeichernUnter =
        AddItem(MM_Playlist, "MM_PL_SpeichernUnter", QStringLiteral("Speichern &unter..."), K("Ctrl+U"));
    MM_PL_Aktualisieren = AddItem(
        MM_Playlist, "MM_PL_Aktualisieren",
        QStringLiteral("A&ktualisieren (fehlende Audiodateien werden mit der Mediathek aktualisiert)"),
        K("Ctrl+F5"));
    MM_PL_Aufraeumen = AddItem(MM_Playlist, "MM_PL_Aufraeumen",
                               QStringLiteral("Au&fräumen (fehlende Audiodateien entfernen)"), K("Ctrl+Del"));
    MM_PL_Leeren = AddItem(MM_Playlist, "MM_PL_Leeren", QStringLiteral("L&eere Playlist"));

    MM_Steuerung = top("MM_Steuerung", QStringLiteral("PL-&Steuerung"));
    // All eleven control rows, with shortcuts and the main captions.
    MM_S = AddSteuerungItems(MM_Steuerung, "MM_S_", true, false);

    MM_Effekte = top("MM_Effekte", QStringLiteral("Effekte"));
    MM_Effekte->addSeparator();
    MM_Ef_Zufall =
        AddItem(MM_Effekte, "MM_Ef_Zufall", QStringLiteral("&Zufälligen Effekt abspielen"), K("F8"));
    MM_Ef_Wiederholen = AddItem(MM_Effekte, "MM_Ef_Wiederholen",
                                QStringLiteral("Zuletzt abgespielten Effekt &wiederholen"), K("F9"));

    MM_Mikrofon = top("MM_Mikrofon", QStringLiteral("Mikrofon"));
    {
        // Mikro ein and Mikro aus exclude each other; Echo and Hall below stay independent
        // toggles.
        auto* group = new QActionGroup(MM_Mikrofon);
        group->addAction(
            MM_Mik_Ein = AddToggle(MM_Mikrofon, "MM_Mik_Ein", QStringLiteral("&Mikro ein"), K("Ctrl+PgUp")));
        group->addAction(MM_Mik_Aus = AddToggle(MM_Mikrofon, "MM_Mik_Aus", QStringLiteral("Mikro &aus"),
                                                K("Ctrl+PgDown")));
    }
    MM_Mik_Echo = AddToggle(MM_Mikrofon, "MM_Mik_Echo", QStringLiteral("&Echo"), K("F6"));
    MM_Mik_Hall = AddToggle(MM_Mikrofon, "MM_Mik_Hall", QStringLiteral("&Hall"), K("F7"));

    MM_Fenster = top("MM_Fenster", QStringLiteral("&Fenster"));
    {
        auto* group = new QActionGroup(MM_Fenster);
        // ExclusiveOptional allows at most one of the three window toggles to be checked, and also
        // none: triggering the checked one again clears it.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(MM_F_Titel =
                             AddToggle(MM_Fenster, "MM_F_Titel", QStringLiteral("&Titel"), K("Ctrl+1")));
        group->addAction(
            MM_F_Playlist = AddToggle(MM_Fenster, "MM_F_Playlist", QStringLiteral("&Playlist"), K("Ctrl+2")));
        group->addAction(MM_F_MedienBib = AddToggle(MM_Fenster, "MM_F_MedienBib",
                                                    QStringLiteral("&Mediathek"), K("Ctrl+3")));
    }
    MM_Fenster->addSeparator();
    MM_F_AktuellerTitel =
        AddItem(MM_Fenster, "MM_F_AktuellerTitel",
                QStringLiteral("Springe zum &aktuellen Titel in der Playlist"), K("Shift+1"));
    MM_F_NaechsterTitel =
        AddItem(MM_Fenster, "MM_F_NaechsterTitel",
                QStringLiteral("Springe zum &nächsten Titel in der Playlist"), K("Shift+2"));

    MM_Einstellungen = top("MM_Einstellungen", QStringLiteral("&Einstellungen"));
    // Like top, but the submenu hangs under Einstellungen; it stays empty until ClearDeviceMenus
    // or RebuildDeviceMenu fills it.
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
    MM_E_Zufall = AddToggle(MM_Einstellungen, "MM_E_Zufall", QStringLiteral("Zufällige Wiedergabe"));
    MM_E_Endlos = AddToggle(MM_Einstellungen, "MM_E_Endlos", QStringLiteral("Endlose Wiedergabe"));
    MM_E_StopAfterTitle = AddToggle(MM_Einstellungen, "MM_E_StopAfterTitle",
                                    QStringLiteral("Stoppe nach jeder Titelwiedergabe"));
    MM_E_Slidemodus = AddToggle(MM_Einstellungen, "MM_E_Slidemodus", QStringLiteral("Slidemodus"));
    MM_E_SavePlayingTime = AddToggle(MM_Einstellungen, "MM_E_SavePlayingTime",
                                     QStringLiteral("Abspielposition beim Beenden merken"));
    MM_Einstellungen->addSeparator();
    MM_E_AutoLoadPlaylist =
        AddToggle(MM_Einstellungen, "MM_E_AutoLoadPlaylist", QStringLiteral("Playlist automatisch laden"));
    MM_E_AutoLoadMedienBib =
        AddToggle(MM_Einstellungen, "MM_E_AutoLoadMedienBib", QStringLiteral("Mediathek automatisch laden"));
    MM_E_AutoSaveMedienBib = AddToggle(MM_Einstellungen, "MM_E_AutoSaveMedienBib",
                                       QStringLiteral("Mediathek automatisch speichern"));
    MM_E_AltGr = AddToggle(MM_Einstellungen, "MM_E_AltGr",
                           QStringLiteral("AltGr-&Taste für Mikrofoneingabe verwenden"));
    MM_E_SplashScreen =
        AddToggle(MM_Einstellungen, "MM_E_SplashScreen", QStringLiteral("Zeige SplashScreen beim Start"));
    MM_E_Ansagen = AddToggle(MM_Einstellungen, "MM_E_Ansagen", QStringLiteral("&Ansagen"));
    MM_E_HeadsetLauter =
        AddItem(MM_Einstellungen, "MM_E_HeadsetLauter", QStringLiteral("Headset l&auter"), K("Alt+Home"));
    MM_E_HeadsetLeiser =
        AddItem(MM_Einstellungen, "MM_E_HeadsetLeiser", QStringLiteral("Headset l&eiser"), K("Alt+End"));
    MM_Einstellungen->addSeparator();
    MM_E_Schriftart = AddItem(MM_Einstellungen, "MM_E_Schriftart", QStringLiteral("&Schriftart..."));
    MM_E_Hintergrund =
        AddItem(MM_Einstellungen, "MM_E_Hintergrund", QStringLiteral("Schrifthinter&grund..."));
    MM_Einstellungen->addSeparator();
    MM_E_Standardeinstellungen = AddItem(MM_Einstellungen, "MM_E_Standardeinstellungen",
                                         QStringLiteral("Standardeinstellungen wiederherstellen"));

    MM_Hilfe = top("MM_Hilfe", QStringLiteral("&Hilfe"));
    MM_H_Hilfe = AddItem(MM_Hilfe, "MM_H_Hilfe", QStringLiteral("&Hilfe..."), K("F1"));
    MM_H_Kurztasten = AddItem(MM_Hilfe, "MM_H_Kurztasten", QStringLiteral("&Kurztasten..."));
    MM_H_Info = AddItem(MM_Hilfe, "MM_H_Info", QStringLiteral("Programm-&Info"));
    MM_H_Homepage = AddItem(MM_Hilfe, "MM_H_Homepage", QStringLiteral("Programm-Home&page..."));
    MM_H_Aktualisierung =
        AddItem(MM_Hilfe, "MM_H_Aktualisierung", QStringLiteral("Programm-&Aktualisierung..."));
    MM_H_Aenderungen = AddItem(MM_Hilfe, "MM_H_Aenderungen", QStringLiteral("Programm-&Änderungen..."));
    MM_H_Mail = AddItem(MM_Hilfe, "MM_H_Mail", QStringLiteral("&Mail an den Programmierer..."));
    MM_H_Spenden = AddItem(MM_Hilfe, "MM_H_Spenden", QStringLiteral("&Spenden..."));
}

// The four popups are parented to the window and never put in the menu bar, so findChild still
// reaches their actions and they are deleted with the window.
void TMainMenus::BuildContextMenus(QMainWindow* window)
{
    const auto K = [](const char* s) { return QKeySequence(QString::fromLatin1(s)); };
    PM_MedienBib = new QMenu(window);
    PM_MedienBib->setObjectName(QStringLiteral("PM_MedienBib"));
    PM_MB_Anhaengen = AddItem(PM_MedienBib, "PM_MB_Anhaengen",
                              QStringLiteral("Ans Ende der Playlist an&hängen"), K("Ctrl+H"));
    PM_MB_HinterTitelEinfuegen =
        AddItem(PM_MedienBib, "PM_MB_HinterTitelEinfuegen",
                QStringLiteral("H&inter den aktuellen Titel einfügen"), K("Shift+H"));
    PM_MB_PlayHeadset = AddItem(PM_MedienBib, "PM_MB_PlayHeadset",
                                QStringLiteral("&Wiedergabe/Pausieren auf Headset"), K("Return"));
    PM_MB_StopHeadset = AddItem(PM_MedienBib, "PM_MB_StopHeadset",
                                QStringLiteral("Headsetwiedergabe &stoppen"), K("Shift+S"));
    PM_MB_HeadsetVorspulen = AddItem(PM_MedienBib, "PM_MB_HeadsetVorspulen",
                                     QStringLiteral("Headsetwiedergabe &vorspulen"), K("Shift+Up"));
    PM_MB_HeadsetRueckspulen = AddItem(PM_MedienBib, "PM_MB_HeadsetRueckspulen",
                                       QStringLiteral("Headsetwiedergabe &rückspulen"), K("Shift+Down"));
    PM_MedienBib->addSeparator();
    PM_MB_Kopieren = AddItem(PM_MedienBib, "PM_MB_Kopieren", QStringLiteral("&Kopieren"), K("Ctrl+C"));
    PM_MB_Entfernen = AddItem(PM_MedienBib, "PM_MB_Entfernen", QStringLiteral("&Entfernen"), K("Del"));
    PM_MB_Explorer = AddItem(PM_MedienBib, "PM_MB_Explorer", QStringLiteral("Im Datei&manager anzeigen..."));
    PM_MB_Eigenschaften = AddItem(PM_MedienBib, "PM_MB_Eigenschaften",
                                  QStringLiteral("Eigenschaften &bearbeiten..."), K("Alt+Return"));

    PM_Playlist = new QMenu(window);
    PM_Playlist->setObjectName(QStringLiteral("PM_Playlist"));
    PM_PL_HierAbspielen = AddItem(PM_Playlist, "PM_PL_HierAbspielen",
                                  QStringLiteral("Playlist ab &hier abspielen"), K("Shift+Return"));
    PM_PL_GeheEintragMedienBib = AddItem(PM_Playlist, "PM_PL_GeheEintragMedienBib",
                                         QStringLiteral("&Gehe zum Eintrag in der Mediathek"), K("Ctrl+G"));
    // Radiosender starts as an empty submenu, named like the others so that Find returns its menu
    // action.
    PM_PL_Radiosender = PM_Playlist->addMenu(QStringLiteral("Radiosender einfügen"));
    PM_PL_Radiosender->setObjectName(QStringLiteral("PM_PL_Radiosender"));
    PM_PL_Radiosender->menuAction()->setObjectName(QStringLiteral("PM_PL_Radiosender"));
    PM_PL_WindowsZwischenablage =
        AddItem(PM_Playlist, "PM_PL_WindowsZwischenablage",
                QStringLiteral("Audioda&teien aus Zwischenablage anhängen"), K("Shift+V"));
    PM_PL_PlayHeadset = AddItem(PM_Playlist, "PM_PL_PlayHeadset",
                                QStringLiteral("&Wiedergabe/Pausieren auf Headset"), K("Return"));
    PM_PL_StopHeadset =
        AddItem(PM_Playlist, "PM_PL_StopHeadset", QStringLiteral("Headsetwiedergabe &stoppen"), K("Shift+S"));
    PM_PL_HeadsetVorspulen = AddItem(PM_Playlist, "PM_PL_HeadsetVorspulen",
                                     QStringLiteral("Headsetwiedergabe &vorspulen"), K("Shift+Up"));
    PM_PL_HeadsetRueckspulen = AddItem(PM_Playlist, "PM_PL_HeadsetRueckspulen",
                                       QStringLiteral("Headsetwiedergabe &rückspulen"), K("Shift+Down"));
    PM_Playlist->addSeparator();
    PM_PL_NachOben =
        AddItem(PM_Playlist, "PM_PL_NachOben", QStringLiteral("Nach &oben verschieben"), K("Ctrl+Up"));
    PM_PL_NachUnten =
        AddItem(PM_Playlist, "PM_PL_NachUnten", QStringLiteral("Nach &unten verschieben"), K("Ctrl+Down"));
    PM_PL_Kopieren = AddItem(PM_Playlist, "PM_PL_Kopieren", QStringLiteral("&Kopieren"), K("Ctrl+C"));
    PM_PL_Ausschneiden =
        AddItem(PM_Playlist, "PM_PL_Ausschneiden", QStringLiteral("&Ausschneiden"), K("Ctrl+X"));
    PM_PL_Einfuegen = AddItem(PM_Playlist, "PM_PL_Einfuegen", QStringLiteral("E&infügen"), K("Ctrl+V"));
    PM_PL_Entfernen = AddItem(PM_Playlist, "PM_PL_Entfernen", QStringLiteral("&Entfernen"), K("Del"));
    PM_PL_Explorer = AddItem(PM_Playlist, "PM_PL_Explorer", QStringLiteral("Im Datei&manager anzeigen..."));
    PM_PL_Eigenschaften = AddItem(PM_Playlist, "PM_PL_Eigenschaften",
                                  QStringLiteral("Eigenschaften &bearbeiten..."), K("Alt+Return"));

    PM_Steuerung = new QMenu(window);
    PM_Steuerung->setObjectName(QStringLiteral("PM_Steuerung"));
    // The full control list again, with shortcuts; the "PM_S_" prefix selects the plain captions
    // for the two stop rows.
    PM_S = AddSteuerungItems(PM_Steuerung, "PM_S_", true, false);

    PM_Cti = new QMenu(window);
    PM_Cti->setObjectName(QStringLiteral("PM_Cti"));
    // The tray menu: the five InTray rows without shortcuts, then restore and quit.
    PM_Cti_S = AddSteuerungItems(PM_Cti, "PM_Cti_S_", false, true);
    PM_Cti->addSeparator();
    PM_Cti_Wiederherstellen =
        AddItem(PM_Cti, "PM_Cti_Wiederherstellen", QStringLiteral("&Fenster wiederherstellen"));
    PM_Cti_Beenden = AddItem(PM_Cti, "PM_Cti_Beenden", QStringLiteral("&Beenden"));
}

} // namespace sonavo::app

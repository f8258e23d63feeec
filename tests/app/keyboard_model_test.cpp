/*
 * Checks which menu item each key reaches depending on the focused control, using a fixture built
 * on WindowFixture. In that fixture every named action that does not open a submenu only records
 * its object name in Reached. A test focuses a control, sends one key with QTest::keyClick and
 * compares Reached with the expected name. The kKeys table drives the main check, and a null
 * Expected means no item may react. Further tests check that moving in a list evaluates no menu
 * rules and asks for no folder lookups, that disabled items let keys fall through, the captions
 * and shortcut texts, and NormalizedShortcutKey.
 */
#include "window_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

using namespace sonavo::app;

namespace {

// Records which menu item a key reached; the items' own effects (focus, volume, closing) stay out.
class KeyboardModel : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Unnamed actions and actions that open a submenu are skipped: only named leaf items count
        // as commands. Every existing triggered connection is removed first, so no real effect
        // runs while keys are sent.
        for (QAction* a : Window->findChildren<QAction*>()) {
            if (a->objectName().isEmpty() || a->menu()) continue;
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            // The window is the connection's context object, so the recorder is dropped together
            // with the window.
            QObject::connect(a, &QAction::triggered, Window.get(), [this, a] { Reached << a->objectName(); });
        }
    }

    // Returns nullptr when no child has that object name; callers assert on it before using the
    // widget.
    QWidget* Control(const char* name) { return Window->findChild<QWidget*>(QString::fromLatin1(name)); }

    // Object names of the items triggered since the last clear, in order. More than one entry
    // means one key reached several items.
    QStringList Reached;
};

// One row of a key table: the control to focus, the key and modifiers to send, and the object name
// of the single item expected to react.
struct TKeyCase
{
    const char* Focus;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    const char* Expected; // nullptr: the key reaches no menu item
};

// Short aliases keep each table row on one line.
constexpr auto C = Qt::ControlModifier;
constexpr auto S = Qt::ShiftModifier;
constexpr auto A = Qt::AltModifier;
constexpr auto CS = Qt::ControlModifier | Qt::ShiftModifier;
constexpr auto NoMod = Qt::NoModifier;

// The same key can reach different items depending on focus. Shift+S reaches PM_S_StopHeadset on
// Lbl_Titel and Btn_Steuerung but MM_S_StopHeadset on Tb_Playlist. Keypad Enter reaches the same
// item as Return, matching the normalisation test below.
const TKeyCase kKeys[] = {
    // the title line: PM_Steuerung first, then the main menu
    {"Lbl_Titel", Qt::Key_Space, NoMod, "PM_S_PlayPause"},
    {"Lbl_Titel", Qt::Key_N, C, "PM_S_NeuStarten"},
    {"Lbl_Titel", Qt::Key_S, C, "PM_S_Stop"},
    {"Lbl_Titel", Qt::Key_S, S, "PM_S_StopHeadset"},
    {"Lbl_Titel", Qt::Key_S, CS, "PM_S_AllesStoppen"},
    {"Lbl_Titel", Qt::Key_Right, C, "PM_S_Weiter"},
    {"Lbl_Titel", Qt::Key_Left, C, "PM_S_Zurueck"},
    {"Lbl_Titel", Qt::Key_Right, S, "PM_S_Vorspulen"},
    {"Lbl_Titel", Qt::Key_Left, S, "PM_S_Rueckspulen"},
    {"Lbl_Titel", Qt::Key_Right, A, "PM_S_Lauter"},
    {"Lbl_Titel", Qt::Key_Left, A, "PM_S_Leiser"},
    {"Lbl_Titel", Qt::Key_Return, NoMod, "MM_S_PlayPause"},
    {"Lbl_Titel", Qt::Key_Enter, Qt::KeypadModifier, "MM_S_PlayPause"},
    {"Lbl_Titel", Qt::Key_C, CS, "MM_MB_Computer"},
    {"Lbl_Titel", Qt::Key_F, C, "MM_MB_Suchen"},
    {"Lbl_Titel", Qt::Key_F3, NoMod, "MM_MB_SucheVor"},
    {"Lbl_Titel", Qt::Key_F3, S, "MM_MB_SucheRueck"},
    {"Lbl_Titel", Qt::Key_H, CS, "MM_MB_AddPlaylist2MedienBib"},
    {"Lbl_Titel", Qt::Key_L, CS, "MM_MB_Laden"},
    {"Lbl_Titel", Qt::Key_U, CS, "MM_MB_Speichern"},
    {"Lbl_Titel", Qt::Key_F5, CS, "MM_MB_Aktualisieren"},
    {"Lbl_Titel", Qt::Key_Delete, CS, "MM_MB_Aufraeumen"},
    {"Lbl_Titel", Qt::Key_F4, C, "MM_MB_Minimieren"},
    {"Lbl_Titel", Qt::Key_F4, A, "MM_MB_Beenden"},
    {"Lbl_Titel", Qt::Key_N, CS, "MM_PL_Neu"},
    {"Lbl_Titel", Qt::Key_Z, CS, "MM_PL_ZufallsPlaylist"},
    {"Lbl_Titel", Qt::Key_D, C, "MM_PL_Dateien"},
    {"Lbl_Titel", Qt::Key_O, C, "MM_PL_Ordner"},
    {"Lbl_Titel", Qt::Key_P, CS, "MM_PL_PlaylistKopieren"},
    {"Lbl_Titel", Qt::Key_L, C, "MM_PL_Laden"},
    {"Lbl_Titel", Qt::Key_L, S, "MM_PL_Laden2"},
    {"Lbl_Titel", Qt::Key_F2, NoMod, "MM_PL_Speichern"},
    {"Lbl_Titel", Qt::Key_U, C, "MM_PL_SpeichernUnter"},
    {"Lbl_Titel", Qt::Key_F5, C, "MM_PL_Aktualisieren"},
    {"Lbl_Titel", Qt::Key_Delete, C, "MM_PL_Aufraeumen"},
    {"Lbl_Titel", Qt::Key_F8, NoMod, "MM_Ef_Zufall"},
    {"Lbl_Titel", Qt::Key_F9, NoMod, "MM_Ef_Wiederholen"},
    {"Lbl_Titel", Qt::Key_PageUp, C, "MM_Mik_Ein"},
    {"Lbl_Titel", Qt::Key_PageDown, C, "MM_Mik_Aus"},
    {"Lbl_Titel", Qt::Key_F6, NoMod, "MM_Mik_Echo"},
    {"Lbl_Titel", Qt::Key_F7, NoMod, "MM_Mik_Hall"},
    {"Lbl_Titel", Qt::Key_1, C, "MM_F_Titel"},
    {"Lbl_Titel", Qt::Key_2, C, "MM_F_Playlist"},
    {"Lbl_Titel", Qt::Key_3, C, "MM_F_MedienBib"},
    {"Lbl_Titel", Qt::Key_1, S, "MM_F_AktuellerTitel"},
    {"Lbl_Titel", Qt::Key_2, S, "MM_F_NaechsterTitel"},
    {"Lbl_Titel", Qt::Key_Home, A, "MM_E_HeadsetLauter"},
    {"Lbl_Titel", Qt::Key_End, A, "MM_E_HeadsetLeiser"},
    {"Lbl_Titel", Qt::Key_F1, NoMod, "MM_H_Hilfe"},
    {"Lbl_Titel", Qt::Key_C, C, nullptr}, // the line itself copies
    // the playlist selector: PM_Playlist first
    {"CB_Playlist", Qt::Key_Return, NoMod, "PM_PL_PlayHeadset"},
    {"CB_Playlist", Qt::Key_Return, S, "PM_PL_HierAbspielen"},
    {"CB_Playlist", Qt::Key_G, C, "PM_PL_GeheEintragMedienBib"},
    {"CB_Playlist", Qt::Key_V, S, "PM_PL_WindowsZwischenablage"},
    {"CB_Playlist", Qt::Key_S, S, "PM_PL_StopHeadset"},
    {"CB_Playlist", Qt::Key_Up, S, "PM_PL_HeadsetVorspulen"},
    {"CB_Playlist", Qt::Key_Down, S, "PM_PL_HeadsetRueckspulen"},
    {"CB_Playlist", Qt::Key_Up, C, "PM_PL_NachOben"},
    {"CB_Playlist", Qt::Key_Down, C, "PM_PL_NachUnten"},
    {"CB_Playlist", Qt::Key_C, C, "PM_PL_Kopieren"},
    {"CB_Playlist", Qt::Key_X, C, "PM_PL_Ausschneiden"},
    {"CB_Playlist", Qt::Key_V, C, "PM_PL_Einfuegen"},
    {"CB_Playlist", Qt::Key_Delete, NoMod, "PM_PL_Entfernen"},
    {"CB_Playlist", Qt::Key_Return, A, "PM_PL_Eigenschaften"},
    {"CB_Playlist", Qt::Key_Space, NoMod, "MM_S_PlayPause"},
    {"CB_Playlist", Qt::Key_S, C, "MM_S_Stop"},
    {"CB_Playlist", Qt::Key_Down, NoMod, nullptr},
    // the library selector: PM_MedienBib first
    {"CB_MedienBib", Qt::Key_H, C, "PM_MB_Anhaengen"},
    {"CB_MedienBib", Qt::Key_H, S, "PM_MB_HinterTitelEinfuegen"},
    {"CB_MedienBib", Qt::Key_Return, NoMod, "PM_MB_PlayHeadset"},
    {"CB_MedienBib", Qt::Key_S, S, "PM_MB_StopHeadset"},
    {"CB_MedienBib", Qt::Key_Up, S, "PM_MB_HeadsetVorspulen"},
    {"CB_MedienBib", Qt::Key_Down, S, "PM_MB_HeadsetRueckspulen"},
    {"CB_MedienBib", Qt::Key_C, C, "PM_MB_Kopieren"},
    {"CB_MedienBib", Qt::Key_Delete, NoMod, "PM_MB_Entfernen"},
    {"CB_MedienBib", Qt::Key_Return, A, "PM_MB_Eigenschaften"},
    {"CB_MedienBib", Qt::Key_Space, NoMod, "MM_S_PlayPause"},
    {"CB_MedienBib", Qt::Key_Right, C, "MM_S_Weiter"},
    // the button shares the title line's menu; the track bars have none
    {"Btn_Steuerung", Qt::Key_S, S, "PM_S_StopHeadset"},
    {"Tb_Playlist", Qt::Key_S, S, "MM_S_StopHeadset"},
    {"Tb_Playlist", Qt::Key_Space, NoMod, "MM_S_PlayPause"},
    {"Tb_Headset", Qt::Key_Right, A, "MM_S_Lauter"},
    {"Tb_Headset", Qt::Key_Return, NoMod, nullptr},
};

} // namespace

TEST_F(KeyboardModel, EveryShortcutReachesItsCommand)
{
    // Reached is cleared after focusing, so anything focusing itself triggers is not counted. The
    // failure message names the control and the key so the failing row can be found.
    for (const TKeyCase& k : kKeys) {
        QWidget* w = Control(k.Focus);
        ASSERT_NE(w, nullptr) << k.Focus;
        Focus(w);
        Reached.clear();
        QTest::keyClick(w, k.Key, k.Mods);
        const QStringList expected =
            k.Expected ? QStringList{QString::fromLatin1(k.Expected)} : QStringList{};
        EXPECT_EQ(Reached, expected) << k.Focus << " key "
                                     << QKeySequence(k.Key | k.Mods).toString().toStdString();
    }
}

// Moving in a list is no shortcut: it evaluates no rule and asks the disk nothing. A shortcut evaluates
// the rules once; only an opened menu looks at the disk again.
TEST_F(KeyboardModel, OnlyAShortcutEvaluatesTheRules)
{
    // Counts emissions of MenuStatesApplied. The tests take each emission as one evaluation of the
    // rules.
    QSignalSpy rules(Window.get(), &TForm1_SNV::MenuStatesApplied);
    struct TCase
    {
        const char* Focus;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Rules;
        const char* Reached;
    };
    const TCase cases[] = {
        {"CB_Playlist", Qt::Key_Down, NoMod, 0, nullptr},
        {"CB_Playlist", Qt::Key_Up, NoMod, 0, nullptr},
        {"CB_MedienBib", Qt::Key_Down, NoMod, 0, nullptr},
        {"CB_MedienBib", Qt::Key_End, NoMod, 0, nullptr},
        {"CB_MedienBib", Qt::Key_H, C, 1, "PM_MB_Anhaengen"},
        {"CB_Playlist", Qt::Key_Up, C, 1, "PM_PL_NachOben"},
    };
    for (const TCase& c : cases) {
        auto* list = qobject_cast<TListSelector*>(Control(c.Focus));
        ASSERT_NE(list, nullptr) << c.Focus;
        Focus(list);
        // The row before the key lets a plain arrow key prove that the list itself moved.
        const int row = list->SelectedIndex();
        rules.clear();
        Reached.clear();
        // Reset for each case, so every key must leave the folder-lookup count at zero.
        FolderLookups = 0;
        QTest::keyClick(list, c.Key, c.Mods);
        // A plain arrow or End key must emit no rule evaluation; a shortcut such as Ctrl+H must
        // emit exactly one.
        EXPECT_EQ(rules.count(), c.Rules) << c.Focus << " " << c.Key;
        EXPECT_EQ(FolderLookups, 0) << c.Focus << " " << c.Key;
        if (c.Reached)
            EXPECT_EQ(Reached, QStringList{QString::fromLatin1(c.Reached)}) << c.Focus << " " << c.Key;
        else
            EXPECT_NE(list->SelectedIndex(), row) << c.Focus << " " << c.Key; // the list moved
    }
    // Emitting aboutToShow stands for opening the popup. Only then may the disk be asked, and
    // PM_PL_Explorer ends up enabled.
    emit Window->Menus().PM_Playlist->aboutToShow();
    EXPECT_EQ(FolderLookups, 2); // the selected playlist and library entries
    EXPECT_TRUE(Action("PM_PL_Explorer")->isEnabled());
}

TEST_F(KeyboardModel, DisabledItemsFallThroughOrDoNothing)
{
    // Zero and false put the fixture's state into idle headset, empty playlist and nothing
    // playing, which disables the items these keys would otherwise reach.
    State.HeadsetStatus = 0;
    State.PlaylistCount = 0;
    State.PlaylistStatus = 0;
    State.EffectsPlaying = false;
    // Shift+S on CB_MedienBib reaches neither the popup nor the main-menu item. Return on
    // CB_MedienBib still reaches PM_MB_PlayHeadset, which does not depend on this state.
    const TKeyCase cases[] = {
        {"CB_MedienBib", Qt::Key_S, S, nullptr},      // headset idle: neither menu
        {"Lbl_Titel", Qt::Key_Space, NoMod, nullptr}, // empty playlist
        {"Lbl_Titel", Qt::Key_Return, NoMod, nullptr},
        {"Lbl_Titel", Qt::Key_S, C, nullptr},
        {"CB_MedienBib", Qt::Key_Return, NoMod, "PM_MB_PlayHeadset"},
    };
    for (const TKeyCase& k : cases) {
        QWidget* w = Control(k.Focus);
        Focus(w);
        Reached.clear();
        QTest::keyClick(w, k.Key, k.Mods);
        const QStringList expected =
            k.Expected ? QStringList{QString::fromLatin1(k.Expected)} : QStringList{};
        EXPECT_EQ(Reached, expected) << k.Focus << " "
                                     << QKeySequence(k.Key | k.Mods).toString().toStdString();
    }
    // Enter on the title line is swallowed even when nothing can play.
    Focus(Window->Lbl_Titel);
    // With no returnPressed signal, the window's key handling consumed the key before QLineEdit
    // could act on it.
    QSignalSpy returned(Window->Lbl_Titel, &QLineEdit::returnPressed);
    QTest::keyClick(Window->Lbl_Titel, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 0);
}

TEST_F(KeyboardModel, MenusShowCaptionsAndShortcuts)
{
    struct TItem
    {
        const char *Name, *Caption, *Shortcut;
    };
    // Expected shortcut texts are QKeySequence::toString output, for example "Ctrl+PgDown". An
    // empty string means the item has no shortcut.
    const TItem items[] = {
        {"MM_PL_Speichern", "&Speichern", "F2"},
        {"MM_S_PlayPause", "Abspielen/&Pausieren", "Space"},
        {"PM_S_StopHeadset", "Headsetwiedergabe stoppen", "Shift+S"},
        {"MM_S_StopHeadset", "&Headsetwiedergabe stoppen", "Shift+S"},
        {"PM_S_AllesStoppen", "Alle Wiedergaben stoppen", "Ctrl+Shift+S"},
        {"PM_Cti_S_Weiter", "&Weiter", ""},
        {"PM_Cti_Wiederherstellen", "&Fenster wiederherstellen", ""},
        {"MM_F_NaechsterTitel", "Springe zum &nächsten Titel in der Playlist", "Shift+2"},
        {"MM_Mik_Aus", "Mikro &aus", "Ctrl+PgDown"},
        {"PM_MB_Eigenschaften", "Eigenschaften &bearbeiten...", "Alt+Return"},
        {"PM_PL_Explorer", "Im Datei&manager anzeigen...", ""},
        {"MM_E_AltGr", "AltGr-&Taste für Mikrofoneingabe verwenden", ""},
    };
    for (const TItem& i : items) {
        QAction* a = Action(i.Name);
        ASSERT_NE(a, nullptr) << i.Name;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.Caption)) << i.Name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(i.Shortcut)) << i.Name;
    }
    // The count pins the number of items in PM_Steuerung, including any separators it holds.
    EXPECT_EQ(Window->Menus().PM_Steuerung->actions().size(), 11);
    const QStringList top = {"&Mediathek", "&Playlist", "PL-&Steuerung",  "Effekte",
                             "Mikrofon",   "&Fenster",  "&Einstellungen", "&Hilfe"};
    QStringList shown;
    // The order of the menu bar's actions is the order of the top-level menus as shown.
    for (QAction* a : Window->menuBar()->actions())
        shown << a->text();
    EXPECT_EQ(shown, top);
}

TEST(ShortcutKeys, Normalisation)
{
    // Shift with "!" comes back as Shift+1. Both '"' and '@' with the same third argument 11 come
    // back as Shift+2, so the third argument, not the symbol alone, picks the key.
    EXPECT_EQ(NormalizedShortcutKey(Qt::Key_Exclam, Qt::ShiftModifier, 10),
              QKeyCombination(Qt::ShiftModifier, Qt::Key_1));
    EXPECT_EQ(NormalizedShortcutKey(Qt::Key_QuoteDbl, Qt::ShiftModifier, 11),
              QKeyCombination(Qt::ShiftModifier, Qt::Key_2));
    EXPECT_EQ(NormalizedShortcutKey(Qt::Key_At, Qt::ShiftModifier, 11),
              QKeyCombination(Qt::ShiftModifier, Qt::Key_2));
    // Keypad Enter becomes plain Return with the keypad modifier dropped. Shift+L, already a plain
    // key, stays unchanged.
    EXPECT_EQ(NormalizedShortcutKey(Qt::Key_Enter, Qt::KeypadModifier, 104), QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(NormalizedShortcutKey(Qt::Key_L, Qt::ShiftModifier, 46),
              QKeyCombination(Qt::ShiftModifier, Qt::Key_L));
}

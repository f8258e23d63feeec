/*
 * Tests the main window through a fixture whose State and sources feed it data. They cover the
 * focus keys, the tab order, the volume keys, the title line, the list and status bar labels, the
 * microphone and AltGr, the device menus, the caption and accessible names, menu item lookup, and
 * keyboard context menus. Most tests change State and then call a refresh method such as
 * FillMedienBibAnzeige or StatusBarAktualisieren to have the window show it. Keys are sent to the
 * widget that has the focus, so the order of steps within a test matters.
 */
#include "qt_wait.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

using namespace sonavo::app;

using MainWindow = WindowFixture;

namespace {
// QTest has no text for AltGr, so the events are built here.
void AltGr(QWidget* w, QEvent::Type type)
{
    // The press carries GroupSwitchModifier and the release carries none. sendEvent delivers the
    // event synchronously.
    QKeyEvent e(type, Qt::Key_AltGr, type == QEvent::KeyPress ? Qt::GroupSwitchModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST_F(MainWindow, FocusModel)
{
    struct TCase
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        QWidget* Expected;
        int PlaylistRow; // -1: unchanged
    };
    // The cases run in order, each key going to whatever the previous one focused. Ctrl+2, Ctrl+3
    // and Ctrl+1 switch between playlist, library and title line. Shift+2 and Shift+1 focus the
    // playlist and move its selection from 2 to 3 and back.
    const TCase cases[] = {
        {Qt::Key_2, Qt::ControlModifier, Window->CB_Playlist, 2},
        {Qt::Key_3, Qt::ControlModifier, Window->CB_MedienBib, -1},
        {Qt::Key_1, Qt::ControlModifier, Window->Lbl_Titel, -1},
        {Qt::Key_2, Qt::ShiftModifier, Window->CB_Playlist, 3},
        {Qt::Key_1, Qt::ShiftModifier, Window->CB_Playlist, 2},
    };
    // Starting on the headset slider makes the first key come from a control outside the three
    // areas.
    Focus(Window->Tb_Headset);
    for (const TCase& c : cases) {
        QTest::keyClick(QApplication::focusWidget(), c.Key, c.Mods);
        EXPECT_EQ(QApplication::focusWidget(), c.Expected)
            << QKeySequence(c.Key | c.Mods).toString().toStdString();
        if (c.PlaylistRow >= 0) {
            EXPECT_EQ(Window->CB_Playlist->SelectedIndex(), c.PlaylistRow);
        }
    }
    // The window menu marks the focused area, none for other controls.
    Focus(Window->CB_MedienBib);
    // Emitting aboutToShow runs the menu's check update without actually opening it.
    emit Window->Menus().MM_Fenster->aboutToShow();
    EXPECT_TRUE(Action("MM_F_MedienBib")->isChecked());
    EXPECT_FALSE(Action("MM_F_Titel")->isChecked());
    Focus(Window->Tb_Playlist);
    emit Window->Menus().MM_Fenster->aboutToShow();
    EXPECT_FALSE(Action("MM_F_MedienBib")->isChecked() || Action("MM_F_Playlist")->isChecked() ||
                 Action("MM_F_Titel")->isChecked());
    // Shift+2 on the last title does nothing.
    State.CurrentIndex = 4;
    Focus(Window->Lbl_Titel);
    QTest::keyClick(Window->Lbl_Titel, Qt::Key_2, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Window->Lbl_Titel);
}

TEST_F(MainWindow, TabOrderAndInitialFocus)
{
    // A separately built window on Folder starts with its own initial focus. Six Tab presses go
    // through every control and wrap back to Lbl_Titel.
    sonavo::app::TForm1_SNV fresh(Folder.path());
    fresh.show();
    fresh.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
    EXPECT_EQ(QApplication::focusWidget(), fresh.Lbl_Titel);
    const QList<QWidget*> order = {static_cast<QWidget*>(fresh.CB_Playlist),
                                   fresh.Btn_Steuerung,
                                   fresh.CB_MedienBib,
                                   fresh.Tb_Playlist,
                                   fresh.Tb_Headset,
                                   fresh.Lbl_Titel};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(MainWindow, VolumeKeysMoveTrackBarsWithinRange)
{
    QSignalSpy volume(Window.get(), &TForm1_SNV::VolumeChanged);
    // Starting values near the ends test clamping. Each signal carries an output number and the
    // new value, e.g. (2, 0) after Alt+End set the headset to 0.
    Window->Tb_Playlist->setValue(99);
    Window->Tb_Headset->setValue(1);
    volume.clear();
    Focus(Window->Lbl_Titel);
    QTest::keyClick(Window->Lbl_Titel, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(Window->Lbl_Titel, Qt::Key_End, Qt::AltModifier);
    QTest::keyClick(Window->Lbl_Titel, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Window->Tb_Playlist->value(), 98);
    EXPECT_EQ(Window->Tb_Headset->value(), 0);
    ASSERT_EQ(volume.count(), 3);
    EXPECT_EQ(volume.at(1), (QList<QVariant>{2, 0}));
    EXPECT_EQ(volume.at(2), (QList<QVariant>{1, 98}));
}

TEST_F(MainWindow, TitleLineIsReplacedOnlyWhenItDiffers)
{
    // A length of 100 s shows as "1:40m", position 0 as "0:00m" and index 0 of 3 as "1/3".
    TTitleLineInput in;
    in.Count = 3;
    in.CurrentIndex = 0;
    in.HasEntry = true;
    in.Entry.Artist = QStringLiteral("A");
    in.Entry.Title = QStringLiteral("B");
    in.Entry.LengthSeconds = 100;
    in.Status = plsPlay;
    TWindowSources sources;
    sources.State = [this] { return State; };
    sources.TitleLine = [&in] { return in; };
    Window->SetSources(sources);
    // The spy starts after SetSources, so calls with unchanged input emit nothing. Moving the
    // position to 1 s changes the text once. The 200 ms timer runs only while playing.
    QSignalSpy changed(Window->Lbl_Titel, &QLineEdit::textChanged);
    Window->PlayingLblTitelAnzeigen();
    Window->PlayingLblTitelAnzeigen();
    EXPECT_EQ(changed.count(), 0); // SetSources already showed it
    EXPECT_EQ(Window->Lbl_Titel->text(), QStringLiteral("A | B | (0:00m/1:40m - 1/3 - Spielt ab)"));
    EXPECT_TRUE(Window->TimerLblTitel.isActive());
    EXPECT_EQ(Window->TimerLblTitel.interval(), 200);
    in.PositionSeconds = 1;
    Window->PlayingLblTitelAnzeigen();
    EXPECT_EQ(changed.count(), 1);
    in.Status = plsStop;
    Window->PlayingLblTitelAnzeigen();
    EXPECT_FALSE(Window->TimerLblTitel.isActive());
    EXPECT_TRUE(Window->Lbl_Titel->isReadOnly());
}

TEST_F(MainWindow, ListStatusLabelsFollowTheSelection)
{
    // The fixture's state selects playlist row 3 and library row 2 of five (1-based).
    EXPECT_EQ(Window->Lbl_PlaylistStatus->text(), QStringLiteral("Playlist-Eintrag: 3/5 (0:00m)"));
    EXPECT_EQ(Window->Lbl_MedienBibStatus->text(), QStringLiteral("Mediathek-Eintrag: 2/5"));
    Focus(Window->CB_MedienBib);
    QTest::keyClick(Window->CB_MedienBib, Qt::Key_End);
    EXPECT_EQ(Window->Lbl_MedienBibStatus->text(), QStringLiteral("Mediathek-Eintrag: 5/5"));
    // A refill with no entries leaves no selection (-1) and shows "0/0".
    State.LibraryCount = 0;
    Window->FillMedienBibAnzeige(0);
    EXPECT_EQ(Window->CB_MedienBib->SelectedIndex(), -1);
    EXPECT_EQ(Window->Lbl_MedienBibStatus->text(), QStringLiteral("Mediathek-Eintrag: 0/0"));
    // Keys on an empty list are harmless.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home})
        QTest::keyClick(Window->CB_MedienBib, k);
    EXPECT_EQ(Window->CB_MedienBib->SelectedIndex(), -1);
}

TEST_F(MainWindow, SelectorRefillsAMillionRowsWithOneReset)
{
    // The million-row refill must emit one modelReset and one selection change. The status groups
    // thousands with dots, and row 999999 reads "Eintrag 1000000".
    QSignalSpy resets(Window->CB_MedienBib->model(), &QAbstractItemModel::modelReset);
    QSignalSpy selected(Window->CB_MedienBib, &TListSelector::SelectedIndexChanged);
    State.LibraryCount = 1000000;
    Window->FillMedienBibAnzeige(999999);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(Window->CB_MedienBib->Count(), 1000000);
    EXPECT_EQ(Window->Lbl_MedienBibStatus->text(), QStringLiteral("Mediathek-Eintrag: 1.000.000/1.000.000"));
    EXPECT_EQ(Window->CB_MedienBib->model()->index(999999, 0).data().toString(),
              QStringLiteral("Eintrag 1000000"));
}

TEST_F(MainWindow, StatusBarPanelsAndMicrophone)
{
    Window->Tb_Playlist->setValue(80);
    Window->Tb_Headset->setValue(40);
    State.Slidemodus = true;
    State.Echo = true;
    Window->CBox_Mikrofon->setChecked(true);
    Window->StatusBarAktualisieren();
    EXPECT_EQ(Window->StatusPanel[0]->text(), QStringLiteral("Playlist: 80% | Headset: 40%"));
    EXPECT_EQ(Window->StatusPanel[1]->text(),
              QStringLiteral("Zuf.: Aus | Endl.: Aus | Slide: An | Autostopp: Aus"));
    EXPECT_EQ(Window->StatusPanel[2]->text(), QStringLiteral("Mikro: An+Echo"));
    EXPECT_EQ(Window->StatusPanel[3]->text(), QStringLiteral("Speichern (F2)"));
    EXPECT_TRUE(Window->TimerStatusBar.isActive());
    // The recording device went away: microphone off, box and menu disabled.
    State.RecordingDeviceExists = false;
    // Losing the recording device unticks and disables the microphone box and its menu, while the
    // echo flag stays in the panel.
    Window->StatusBarAktualisieren();
    EXPECT_FALSE(Window->CBox_Mikrofon->isChecked());
    EXPECT_FALSE(Window->CBox_Mikrofon->isEnabled());
    EXPECT_FALSE(Window->Menus().MM_Mikrofon->menuAction()->isEnabled());
    EXPECT_EQ(Window->StatusPanel[2]->text(), QStringLiteral("Mikro: Aus+Echo"));
}

TEST_F(MainWindow, AltGrHoldsTheMicrophone)
{
    QSignalSpy mic(Window.get(), &TForm1_SNV::MicrophoneSwitched);
    Focus(Window->CB_Playlist);
    AltGr(Window->CB_Playlist, QEvent::KeyPress);
    EXPECT_TRUE(Window->CBox_Mikrofon->isChecked());
    EXPECT_TRUE(Window->AltCtrlMikrofon());
    // Press ticks and release unticks the box, giving two MicrophoneSwitched signals.
    AltGr(Window->CB_Playlist, QEvent::KeyRelease);
    EXPECT_FALSE(Window->CBox_Mikrofon->isChecked());
    EXPECT_EQ(mic.count(), 2);
    // Ticked by the menu: releasing AltGr leaves it on.
    Action("MM_Mik_Ein")->trigger();
    AltGr(Window->CB_Playlist, QEvent::KeyPress);
    AltGr(Window->CB_Playlist, QEvent::KeyRelease);
    EXPECT_TRUE(Window->CBox_Mikrofon->isChecked());
    Action("MM_Mik_Aus")->trigger();
    // Not allowed: nothing happens.
    Window->SetAltGrEnabled(false);
    EXPECT_EQ(Window->CBox_Mikrofon->text(), QStringLiteral("Mikro"));
    AltGr(Window->CB_Playlist, QEvent::KeyPress);
    EXPECT_FALSE(Window->CBox_Mikrofon->isChecked());
    AltGr(Window->CB_Playlist, QEvent::KeyRelease);
}

TEST_F(MainWindow, DeviceMenus)
{
    QSignalSpy chosen(Window.get(), &TForm1_SNV::DeviceChosen);
    // The items are numbered from &1, and index 1 is checked. Choosing item 0 emits (2, 0) for the
    // headset menu, and an empty device list yields one disabled "(Keine)" item.
    Window->RebuildDeviceMenu(TOutputPath::Headset,
                              {QStringLiteral("Lautsprecher"), QStringLiteral("Kopfhörer")}, 1);
    const QList<QAction*> items = Window->Menus().MM_E_Headsetausgabe->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&1 Lautsprecher"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("&2 Kopfhörer"));
    EXPECT_TRUE(items[1]->isChecked());
    items[0]->trigger();
    EXPECT_TRUE(items[0]->isChecked());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0), (QList<QVariant>{2, 0}));
    Window->RebuildDeviceMenu(TOutputPath::Microphone, {}, -1);
    ASSERT_EQ(Window->Menus().MM_E_Mikrofoneingabe->actions().size(), 1);
    EXPECT_EQ(Window->Menus().MM_E_Mikrofoneingabe->actions()[0]->text(), QStringLiteral("(Keine)"));
    EXPECT_FALSE(Window->Menus().MM_E_Mikrofoneingabe->actions()[0]->isEnabled());
}

TEST_F(MainWindow, CaptionAndAccessibleNames)
{
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("KeinName - Sonavo V1.02"));
    // Without a playlist, the file name is the folder with a trailing slash and the caption reads
    // "KeinName". With a file, only the file name is shown.
    EXPECT_EQ(Window->PlaylistFilename(), Folder.path() + QLatin1Char('/'));
    Window->SetPlaylistFilename(QStringLiteral("/home/u/party.m3u"));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("party.m3u - Sonavo V1.02"));
    // Only focusable, visible, direct children of the central widget that are not menus are
    // checked. The accessible name is used, otherwise the "text" property.
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(Window.get()) || qobject_cast<QMenu*>(w) ||
            w->parentWidget() != Window->centralWidget())
            continue;
        const QString name =
            w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(MainWindow, TrayModeWithoutNotificationAreaMinimises)
{
    // The offscreen platform has no notification area: the window must stay reachable.
    Action("MM_MB_Minimieren")->trigger();
    EXPECT_FALSE(Window->InTray());
    EXPECT_TRUE(Window->isVisible());
}

TEST_F(MainWindow, EveryRuleNamesARealItem)
{
    // A rule for a name no item has would silently never apply.
    QStringList names;
    for (const auto& f : EnabledItemFields())
        names << QString::fromLatin1(f.Name);
    for (const auto& f : CheckedItemFields())
        names << QString::fromLatin1(f.Name);
    for (const auto& f : VisibleItemFields())
        names << QString::fromLatin1(f.Name);
    for (const QString& name : names)
        EXPECT_NE(Window->Action(name), nullptr) << name.toStdString();
    // And every item of the menus is a typed member found under its name.
    for (QAction* a : {Window->Menus().MM_S.PlayPause, Window->Menus().PM_Cti_S.Weiter,
                       Window->Menus().MM_MB_Sort[5], Window->Menus().MM_PL_Sort[3]})
        EXPECT_EQ(Window->Action(a->objectName()), a);
    EXPECT_EQ(Window->Menus().PM_Cti_S.Vorspulen, nullptr); // the tray menu has no winding
}

TEST_F(MainWindow, EnterOnTheControlButtonOpensItsMenu)
{
    QMenu* menu = Window->Menus().PM_Steuerung;
    // The key runs the menu copy of the control it is pressed on.
    QSignalSpy playPause(Window->Menus().PM_S.PlayPause, &QAction::triggered);
    int shown = 0;
    // Each opening is counted, and the menu is closed on the next event loop turn, so the keyClick
    // returns.
    const auto opened = QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        ++shown;
        QTimer::singleShot(0, menu, &QMenu::close);
    });
    struct TCase
    {
        Qt::Key Key;
        int Opens, PlayPause;
    };
    // Enter opens the menu under the button; Space stays play/pause.
    for (const TCase c :
         {TCase{Qt::Key_Space, 0, 1}, TCase{Qt::Key_Return, 1, 0}, TCase{Qt::Key_Enter, 1, 0}}) {
        shown = 0;
        playPause.clear();
        Window->activateWindow();
        Window->Btn_Steuerung->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(Window->Btn_Steuerung, c.Key);
        EXPECT_EQ(shown, c.Opens) << c.Key;
        EXPECT_EQ(playPause.count(), c.PlayPause) << c.Key;
    }
    QObject::disconnect(opened);
}

// The Menu key (a keyboard context menu event) and Shift+F10 open the focused control's context menu
// with its first usable item active, and the focus comes back to the control.
TEST_F(MainWindow, ContextMenusOpenFromTheKeyboardWithTheFirstItemActive)
{
    TMainMenus& m = Window->Menus();
    const struct
    {
        QWidget* Control;
        QMenu* Menu;
    } controls[] = {{Window->CB_Playlist, m.PM_Playlist},
                    {Window->CB_MedienBib, m.PM_MedienBib},
                    {Window->Lbl_Titel, m.PM_Steuerung}};
    for (const auto& c : controls) {
        for (const bool menuKey : {true, false}) {
            SCOPED_TRACE(c.Menu->objectName().toStdString() + (menuKey ? " Menu key" : " Shift+F10"));
            ASSERT_NO_FATAL_FAILURE(Focus(c.Control));
            QAction* active = nullptr;
            bool shown = false;
            const auto opened = QObject::connect(c.Menu, &QMenu::aboutToShow, c.Menu, [&] {
                shown = true;
                // After the menu is up and had its chance to choose its item.
                QTimer::singleShot(0, c.Menu, [&] {
                    active = c.Menu->activeAction();
                    c.Menu->close();
                });
            });
            if (menuKey) {
                QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                    c.Control->mapToGlobal(QPoint(1, 1)));
                QApplication::sendEvent(c.Control, &e);
            } else {
                QTest::keyClick(c.Control, Qt::Key_F10, Qt::ShiftModifier);
            }
            // Disconnected before the next iteration, because the lambdas capture shown and active
            // by reference and those end with the iteration.
            QObject::disconnect(opened);
            EXPECT_TRUE(shown);
            ASSERT_NE(active, nullptr);
            EXPECT_EQ(active, TMainMenus::FirstEnabledItem(c.Menu));
            // With every item enabled, the first usable item is simply the first one.
            EXPECT_EQ(active, c.Menu->actions().first()); // with everything enabled
            // The window becomes active again after the menu: the focus follows.
            EXPECT_TRUE(
                sonavo::test::WaitUntil([&] { return QApplication::focusWidget() == c.Control; }, 10000));
        }
    }
}

TEST(ContextMenu, FirstEnabledItemSkipsSeparatorsHiddenAndDisabledItems)
{
    QMenu menu;
    menu.addSeparator();
    menu.addAction(QStringLiteral("aus"))->setEnabled(false);
    menu.addAction(QStringLiteral("versteckt"))->setVisible(false);
    QAction* usable = menu.addAction(QStringLiteral("erste"));
    menu.addAction(QStringLiteral("zweite"));
    // The separator, the disabled item and the hidden item are skipped. With "erste" disabled,
    // "zweite" is chosen, and a menu of only a separator yields nullptr.
    EXPECT_EQ(TMainMenus::FirstEnabledItem(&menu), usable);
    usable->setEnabled(false);
    EXPECT_EQ(TMainMenus::FirstEnabledItem(&menu)->text(), QStringLiteral("zweite"));
    QMenu empty;
    empty.addSeparator();
    EXPECT_EQ(TMainMenus::FirstEnabledItem(&empty), nullptr);
}

/*
 * Tests that fill a QMenu with entries from a THistoryMenuList and check where the entries and
 * their separator land, their captions and data, their enabled state, and what a click does. The
 * layout helper turns a menu into a list of captions so whole menus can be compared at once, and
 * mediathekMenu builds a small four-item menu to insert into. Several tests call FillHistoryMenu
 * twice on one menu to show that a refill replaces the earlier entries. Clearing the list and
 * refilling removes the entries together with their separator.
 */
#include "history_menu.h"
#include "menus/main_menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <algorithm>
#include <gtest/gtest.h>

using namespace sonavo::app;
using sonavo::settings::THistoryMenuList;

namespace {

// The menu as captions; separators as "-", history actions marked with their object name.
QStringList layout(const QMenu& menu)
{
    QStringList items;
    for (const QAction* a : menu.actions()) {
        QString item = a->isSeparator() ? QStringLiteral("-") : a->text();
        // History actions and their separator carry object names starting with "thistory"; the
        // suffix tells them apart from the menu's own items, which have no such name.
        if (a->objectName().startsWith("thistory")) item += " [" + a->objectName() + "]";
        items.append(item);
    }
    return items;
}

// The caller owns the returned menu, which has no parent; the tests wrap it in a unique_ptr.
QMenu* mediathekMenu()
{
    auto* menu = new QMenu("&Mediathek");
    menu->addAction("&Neue Mediathek");
    menu->addSeparator();
    menu->addAction("In Symbolablage &minimieren");
    menu->addAction("&Beenden");
    return menu;
}

TEST(HistoryMenu, LibraryEntriesGoBeforeTheLastTwoItemsWithTheirSeparator)
{
    std::unique_ptr<QMenu> menu(mediathekMenu());
    THistoryMenuList list;
    list.AddString("/b.mbk");
    list.AddString("/Rock & Pop.mbk");
    // A Mediathek menu gets the entries plus a trailing separator named "thistory" before its last
    // two items. Entries are numbered from &1, newest first, because AddString puts the latest
    // path on top. The "&" in "/Rock & Pop.mbk" is doubled so it shows literally instead of
    // marking a mnemonic.
    FillHistoryMenu(menu.get(), list, THistoryMenuKind::Mediathek, true, {});
    FillHistoryMenu(menu.get(), list, THistoryMenuKind::Mediathek, true, {}); // rebuilt, not doubled
    EXPECT_EQ(layout(*menu),
              (QStringList{"&Neue Mediathek", "-", "&1 /Rock && Pop.mbk [thistory0]", "&2 /b.mbk [thistory1]",
                           "- [thistory]", "In Symbolablage &minimieren", "&Beenden"}));
    // Each entry's data is its index in the list, 0 for the newest, so a click can find the entry
    // again after the list changes.
    EXPECT_EQ(menu->actions()[2]->data().toInt(), 0);
    EXPECT_EQ(menu->actions()[3]->data().toInt(), 1);

    list.Clear();
    FillHistoryMenu(menu.get(), list, THistoryMenuKind::Mediathek, true, {});
    EXPECT_EQ(layout(*menu),
              (QStringList{"&Neue Mediathek", "-", "In Symbolablage &minimieren", "&Beenden"}));
}

// The fourth argument false disables only Mediathek entries; Playlist entries stay enabled.
// Playlist entries go at the end of the menu, after their own separator.
TEST(HistoryMenu, LibraryEntriesFollowTheJobRulePlaylistEntriesStayEnabled)
{
    std::unique_ptr<QMenu> library(mediathekMenu());
    QMenu playlist("&Playlist");
    playlist.addAction("&Laden...");
    playlist.addSeparator();
    THistoryMenuList list;
    list.AddString("/1");
    list.AddString("/2");

    FillHistoryMenu(library.get(), list, THistoryMenuKind::Mediathek, false, {});
    FillHistoryMenu(&playlist, list, THistoryMenuKind::Playlist, false, {});
    EXPECT_EQ(layout(playlist),
              (QStringList{"&Laden...", "-", "- [thistory]", "&1 /2 [thistory0]", "&2 /1 [thistory1]"}));
    EXPECT_FALSE(library->actions()[2]->isEnabled());
    EXPECT_TRUE(playlist.actions()[3]->isEnabled());
    EXPECT_TRUE(playlist.actions()[4]->isEnabled());

    SetHistoryItemsEnabled(library.get(), true);
    EXPECT_TRUE(library->actions()[2]->isEnabled());
    EXPECT_TRUE(library->actions()[3]->isEnabled());
    // Index 0 is the menu's own first item, which SetHistoryItemsEnabled must leave enabled.
    EXPECT_TRUE(library->actions()[0]->isEnabled());
}

// The callback refills the menu from inside the triggered handler of one of the actions being
// replaced. The test shows the new actions still respond.
TEST(HistoryMenu, ClickOpensTheEntryAndTheMenuCanBeRebuiltFromTheClick)
{
    QMenu menu("&Playlist");
    THistoryMenuList list;
    list.AddString("/gone.m3u");
    list.AddString("/a.m3u");
    QStringList opened;
    std::function<void(const QString&)> open;
    open = [&](const QString& file) {
        opened.append(file);
        // What the window does after a successful load: to the top, menu rebuilt.
        list.AddString(file);
        FillHistoryMenu(&menu, list, THistoryMenuKind::Playlist, true, open);
    };
    FillHistoryMenu(&menu, list, THistoryMenuKind::Playlist, true, open);
    // At first "/a.m3u" is &1 at index 1 and "/gone.m3u" is &2 at index 2. Opening "/gone.m3u"
    // moves it to the top without a duplicate, so index 2 then holds "/a.m3u".
    menu.actions()[2]->trigger();
    EXPECT_EQ(opened, QStringList{"/gone.m3u"});
    EXPECT_EQ(layout(menu),
              (QStringList{"- [thistory]", "&1 /gone.m3u [thistory0]", "&2 /a.m3u [thistory1]"}));
    menu.actions()[2]->trigger();
    EXPECT_EQ(opened, (QStringList{"/gone.m3u", "/a.m3u"}));
}

// In the program's own menus the entries of both histories stand after a separator, and an empty
// history leaves no separator behind.
TEST(HistoryMenu, BothMenusSetTheirEntriesApartWithASeparator)
{
    QMainWindow window;
    TMainMenus menus(&window);
    THistoryMenuList list;
    list.AddString("/a");
    const struct
    {
        QMenu* Menu;
        THistoryMenuKind Kind;
        QAction* Before; // the program's item the separator follows
    } cases[] = {{menus.MM_MedienBib, THistoryMenuKind::Mediathek, menus.MM_MB_Leeren},
                 {menus.MM_Playlist, THistoryMenuKind::Playlist, menus.MM_PL_Leeren}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Menu->title().toStdString());
        // The count taken before filling lets the test check that a cleared list restores the menu
        // exactly.
        const qsizetype itemsBefore = c.Menu->actions().size();
        FillHistoryMenu(c.Menu, list, c.Kind, true, {});
        FillHistoryMenu(c.Menu, list, c.Kind, true, {}); // rebuilt, not doubled
        const QList<QAction*> actions = c.Menu->actions();
        const auto first = std::find_if(actions.cbegin(), actions.cend(),
                                        [](const QAction* a) { return a->objectName() == "thistory0"; });
        const qsizetype entry = first - actions.cbegin();
        ASSERT_GE(entry, 2);
        EXPECT_TRUE(actions[entry - 1]->isSeparator());
        EXPECT_EQ(actions[entry - 2], c.Before);
        list.Clear();
        FillHistoryMenu(c.Menu, list, c.Kind, true, {});
        EXPECT_EQ(c.Menu->actions().size(), itemsBefore);
        // The list was cleared for the previous case, so the entry is added again for the next
        // menu.
        list.AddString("/a");
    }
}

TEST(HistoryMenu, MenuItemOutsideTheListHasNoCaption)
{
    THistoryMenuList list;
    list.AddString("/a");
    QObject parent;
    int clicks = 0;
    QAction* inside = HistoryMenuItem(list, 0, &parent, [&] { ++clicks; });
    // Index 3 is past the end of a one-entry list. The item gets an empty caption but still stores
    // 3 as its data, and its empty callback makes triggering it do nothing, so clicks counts only
    // the inside item.
    QAction* outside = HistoryMenuItem(list, 3, &parent, {});
    EXPECT_EQ(inside->text(), "&1 /a");
    EXPECT_TRUE(outside->text().isEmpty());
    EXPECT_EQ(outside->data().toInt(), 3);
    inside->trigger();
    outside->trigger();
    EXPECT_EQ(clicks, 1);
}

TEST(HistoryList, MissingFileMessages)
{
    EXPECT_EQ(MediathekExistiertNichtText("/m/a.mbk"), "Die Mediathek-Datei \"/m/a.mbk\" existiert nicht!");
    EXPECT_EQ(PlaylistExistiertNichtText("/m/a.m3u"), "Die Playlist-Datei \"/m/a.m3u\" existiert nicht!");
}

} // namespace

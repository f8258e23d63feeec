#include "history_menu.h"

#include <QAction>
#include <QMenu>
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
        if (a->objectName().startsWith("thistory")) item += " [" + a->objectName() + "]";
        items.append(item);
    }
    return items;
}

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
    FillHistoryMenu(menu.get(), list, THistoryMenuKind::Mediathek, true, {});
    FillHistoryMenu(menu.get(), list, THistoryMenuKind::Mediathek, true, {}); // rebuilt, not doubled
    EXPECT_EQ(layout(*menu),
              (QStringList{"&Neue Mediathek", "-", "&1 /Rock && Pop.mbk [thistory0]", "&2 /b.mbk [thistory1]",
                           "- [thistory]", "In Symbolablage &minimieren", "&Beenden"}));
    EXPECT_EQ(menu->actions()[2]->data().toInt(), 0);
    EXPECT_EQ(menu->actions()[3]->data().toInt(), 1);

    list.Clear();
    FillHistoryMenu(menu.get(), list, THistoryMenuKind::Mediathek, true, {});
    EXPECT_EQ(layout(*menu),
              (QStringList{"&Neue Mediathek", "-", "In Symbolablage &minimieren", "&Beenden"}));
}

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
    EXPECT_EQ(layout(playlist), (QStringList{"&Laden...", "-", "&1 /2 [thistory0]", "&2 /1 [thistory1]"}));
    EXPECT_FALSE(library->actions()[2]->isEnabled());
    EXPECT_TRUE(playlist.actions()[2]->isEnabled());
    EXPECT_TRUE(playlist.actions()[3]->isEnabled());

    SetHistoryItemsEnabled(library.get(), true);
    EXPECT_TRUE(library->actions()[2]->isEnabled());
    EXPECT_TRUE(library->actions()[3]->isEnabled());
    EXPECT_TRUE(library->actions()[0]->isEnabled());
}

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
    menu.actions()[1]->trigger();
    EXPECT_EQ(opened, QStringList{"/gone.m3u"});
    EXPECT_EQ(layout(menu), (QStringList{"&1 /gone.m3u [thistory0]", "&2 /a.m3u [thistory1]"}));
    menu.actions()[1]->trigger();
    EXPECT_EQ(opened, (QStringList{"/gone.m3u", "/a.m3u"}));
}

TEST(HistoryMenu, MenuItemOutsideTheListHasNoCaption)
{
    THistoryMenuList list;
    list.AddString("/a");
    QObject parent;
    int clicks = 0;
    QAction* inside = HistoryMenuItem(list, 0, &parent, [&] { ++clicks; });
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

#pragma once
// The history entries at the end of the "&Mediathek" and "&Playlist" menus.
#include "settings/history_list.h"

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;

namespace sonavo::app {

// The name that marks the history actions (and their separator) of a menu.
inline constexpr const char* HistoryItemName = "thistory";

// Which of the two menus a history belongs to.
enum class THistoryMenuKind
{
    Mediathek, // entries before the menu's last two items, followed by a separator of their own
    Playlist   // a separator and the entries appended at the end of the menu
};

// A new action for entry `index`: caption "&<n> <file name>", data = index, `onClick` run on a
// click. An index outside the list gives an action without caption.
QAction* HistoryMenuItem(const settings::THistoryList& list, int index, QObject* parent,
                         const std::function<void()>& onClick);

// Rebuilds the history entries of `menu`: removes every action named "thistory..." and adds one per
// entry of `list`. A click hands the entry's file name (as listed at the moment of the click) to
// `onOpen`. `enabled`: the library menu's entries are disabled while a library job runs. `list` must
// live as long as the menu's actions (the window owns both).
void FillHistoryMenu(QMenu* menu, const settings::THistoryList& list, THistoryMenuKind kind, bool enabled,
                     const std::function<void(const QString& fileName)>& onOpen);
// Enables or disables every history action of `menu` (the library menu when it opens).
void SetHistoryItemsEnabled(QMenu* menu, bool enabled);

// The messages of a click on an entry whose file no longer exists.
QString MediathekExistiertNichtText(const QString& fileName);
QString PlaylistExistiertNichtText(const QString& fileName);

} // namespace sonavo::app

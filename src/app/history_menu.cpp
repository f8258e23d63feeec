#include "history_menu.h"

#include <QAction>
#include <QMenu>

namespace sonavo::app {

QAction* HistoryMenuItem(const settings::THistoryList& list, int Index, QObject* parent,
                         const std::function<void()>& OnClickProc)
{
    auto* action = new QAction(parent);
    if (const auto entry = list.Entry(Index)) {
        // A '&' in a file name is shown as it stands, not taken as an accelerator.
        QString name = *entry;
        name.replace(QLatin1Char('&'), QLatin1String("&&"));
        action->setText(QStringLiteral("&%1 %2").arg(Index + 1).arg(name));
    }
    action->setData(Index);
    if (OnClickProc) QObject::connect(action, &QAction::triggered, action, [OnClickProc] { OnClickProc(); });
    return action;
}

namespace {
bool isHistoryAction(const QAction* action)
{
    return action->objectName().startsWith(QLatin1String(HistoryItemName));
}
} // namespace

void FillHistoryMenu(QMenu* menu, const settings::THistoryList& list, THistoryMenuKind kind, bool enabled,
                     const std::function<void(const QString& fileName)>& onOpen)
{
    for (QAction* action : menu->actions()) {
        if (!isHistoryAction(action)) continue;
        menu->removeAction(action);
        // Later: the action being deleted may be the one whose click led here.
        if (action->parent() == menu) action->deleteLater();
    }

    const auto insertAt = [&](QAction* action) {
        const QList<QAction*> actions = menu->actions();
        if (kind == THistoryMenuKind::Mediathek && actions.size() >= 2)
            menu->insertAction(actions[actions.size() - 2], action);
        else
            menu->addAction(action);
    };

    // The playlist menu's entries follow a separator of their own, as the library menu's do.
    if (kind == THistoryMenuKind::Playlist && list.Count() > 0) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setObjectName(QLatin1String(HistoryItemName));
        menu->addAction(separator);
    }
    for (int i = 0; i < list.Count(); ++i) {
        QAction* action = HistoryMenuItem(list, i, menu, [&list, i, onOpen] {
            // The list is asked at the moment of the click: it may have changed since the rebuild.
            if (const auto entry = list.Entry(i); entry && onOpen) onOpen(*entry);
        });
        action->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(HistoryItemName)).arg(i));
        action->setEnabled(kind == THistoryMenuKind::Playlist || enabled);
        insertAt(action);
    }
    if (kind == THistoryMenuKind::Mediathek && list.Count() > 0) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setObjectName(QLatin1String(HistoryItemName));
        insertAt(separator);
    }
}

void SetHistoryItemsEnabled(QMenu* menu, bool enabled)
{
    for (QAction* action : menu->actions())
        if (isHistoryAction(action) && !action->isSeparator()) action->setEnabled(enabled);
}

QString MediathekExistiertNichtText(const QString& fileName)
{
    return QStringLiteral("Die Mediathek-Datei \"") + fileName + QStringLiteral("\" existiert nicht!");
}

QString PlaylistExistiertNichtText(const QString& fileName)
{
    return QStringLiteral("Die Playlist-Datei \"") + fileName + QStringLiteral("\" existiert nicht!");
}

} // namespace sonavo::app

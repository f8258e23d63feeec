#include "settings/history_list.h"

#include "settings/ini_file.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>

namespace sonavo::settings {

THistoryList::THistoryList(int maxLen)
{
    SetMaxLen(maxLen);
}

void THistoryList::AddString(const QString& AString)
{
    const QString text = trimBlanks(AString);
    if (text.isEmpty()) return;
    FItems.removeAll(text);
    FItems.prepend(text);
    while (FItems.size() > FMaxLen)
        FItems.removeLast();
}

void THistoryList::SetMaxLen(int Value)
{
    if (Value <= 0) return;
    FMaxLen = Value;
    while (FItems.size() > FMaxLen)
        FItems.removeLast();
}

std::optional<QString> THistoryList::Entry(int index) const
{
    if (index < 0 || index >= FItems.size()) return std::nullopt;
    return FItems[index];
}

void THistoryList::SaveToStream(IniFile& Ini, const QString& IniSection, bool ClearS) const
{
    for (int i = 0; i < FItems.size(); ++i)
        Ini.writeString(IniSection, QStringLiteral("History%1").arg(i + 1), FItems[i]);
    if (!ClearS) return;
    // Every numbered key past the list goes, also behind a gap: none of them would ever be read again.
    static const QRegularExpression numbered(QStringLiteral("^history([0-9]+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const QString& key : Ini.keys(IniSection)) {
        const auto match = numbered.match(key);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qlonglong n = match.captured(1).toLongLong(&ok);
        const bool written = ok && n >= 1 && n <= FItems.size() && match.captured(1) == QString::number(n);
        if (!written) Ini.deleteKey(IniSection, key);
    }
}

void THistoryList::LoadFromStream(const IniFile& Ini, const QString& IniSection)
{
    for (int n = FMaxLen; n >= 1; --n) {
        const QString value = Ini.readString(IniSection, QStringLiteral("History%1").arg(n), QString());
        if (!value.isEmpty()) AddString(value);
    }
}

QAction* THistoryMenuList::GetMenuItem(int Index, QObject* parent,
                                       const std::function<void()>& OnClickProc) const
{
    auto* action = new QAction(parent);
    if (const auto entry = Entry(Index)) {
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

void FillHistoryMenu(QMenu* menu, const THistoryMenuList& list, THistoryMenuKind kind, bool enabled,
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

    for (int i = 0; i < list.Count(); ++i) {
        QAction* action = list.GetMenuItem(i, menu, [&list, i, onOpen] {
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

} // namespace sonavo::settings

#include "list_selector.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPointer>

namespace sonavo::app {

TSelectorModel::TSelectorModel(QObject* parent) : QAbstractListModel(parent)
{
}

void TSelectorModel::SetRows(int count, TRowText rowText)
{
    beginResetModel();
    FOwnRows.clear();
    FCount = rowText ? std::max(0, count) : 0;
    FRowText = std::move(rowText);
    endResetModel();
}

void TSelectorModel::SetRows(QStringList rows)
{
    beginResetModel();
    FOwnRows = std::move(rows);
    FCount = int(FOwnRows.size());
    FRowText = [this](int row) { return FOwnRows.at(row); };
    endResetModel();
}

int TSelectorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

QVariant TSelectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The hidden header still reaches the screen reader; it carries the list's name, not a number.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return FTitle;
    return {};
}

QVariant TSelectorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FCount || index.column() != 0) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return FRowText(index.row());
    return {};
}

TListSelector::TListSelector(const QString& accessibleName, QWidget* parent)
    : QTreeView(parent), FModel(new TSelectorModel(this))
{
    setAccessibleName(accessibleName);
    FModel->SetTitle(accessibleName);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setModel(FModel);
    header()->setStretchLastSection(true);
}

int TListSelector::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TListSelector::SetSelectedIndex(int row)
{
    if (row < 0 || row >= Count()) {
        selectionModel()->clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex i = FModel->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void TListSelector::Refill(int count, TSelectorModel::TRowText rowText, int selectRow)
{
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    FModel->SetRows(count, std::move(rowText));
    {
        // The reset already told the screen reader everything; the selection follows silently.
        const QSignalBlocker block(this);
        SetSelectedIndex(selectRow);
    }
    setUpdatesEnabled(updates);
    emit SelectedIndexChanged(SelectedIndex());
    if (hasFocus()) AnnounceCurrentRow();
}

void TListSelector::ReportFocus()
{
    if (!hasFocus() || !QAccessible::isActive()) return;
    QAccessibleEvent ev(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&ev);
    AnnounceCurrentRow();
}

void TListSelector::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // After Qt's own focus event for the view, so the row is what the screen reader reads last.
    QPointer<TListSelector> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->hasFocus()) self->AnnounceCurrentRow();
        },
        Qt::QueuedConnection);
}

void TListSelector::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Qt's tree view reports its new row to the screen reader as focused even when another control
    // has the focus, and Orca then reads this list instead of the focused one: without the focus the
    // row changes silently (the item view base does the rest; every column shows its own focus).
    if (hasFocus())
        QTreeView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
    if (!signalsBlocked()) emit SelectedIndexChanged(current.isValid() ? current.row() : -1);
}

void TListSelector::AnnounceCurrentRow()
{
    if (!QAccessible::isActive()) return;
    const int row = SelectedIndex();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this);
    if (row < 0 || !view || !view->tableInterface())
        return; // an empty list has no row to read; Qt's focus event named the list
    if (QAccessibleInterface* cell = view->tableInterface()->cellAt(row, 0)) {
        QAccessibleEvent ev(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&ev);
    }
}

} // namespace sonavo::app

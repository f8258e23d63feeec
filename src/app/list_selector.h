#pragma once
// The playlist and library selectors: a flat, single-selection tree view over a light row model.
// Screen readers read the focused row with its position; refilling resets the model once, so even
// a million rows reach the screen reader as one change.
#include <QAbstractListModel>
#include <QTreeView>
#include <functional>

namespace sonavo::app {

class TSelectorModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using TRowText = std::function<QString(int)>;
    explicit TSelectorModel(QObject* parent = nullptr);

    // Replaces all rows at once; rowText is asked for row texts only when a row is shown or read.
    void SetRows(int count, TRowText rowText);
    void SetRows(QStringList rows);
    void Clear() { SetRows(0, {}); }

    void SetTitle(const QString& title) { FTitle = title; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int FCount = 0;
    TRowText FRowText;
    QStringList FOwnRows;
    QString FTitle;
};

class TListSelector : public QTreeView
{
    Q_OBJECT
public:
    TListSelector(const QString& accessibleName, QWidget* parent = nullptr);

    TSelectorModel* RowModel() const { return FModel; }
    int Count() const { return FModel->rowCount(); }
    int SelectedIndex() const; // -1 when nothing is selected
    void SetSelectedIndex(int row);
    // Refill and select a row (-1: none); the screen reader hears the selected row once.
    void Refill(int count, TSelectorModel::TRowText rowText, int selectRow);
    // Tells the screen reader once more that the list and its row have the focus (after a popup
    // gave the focus back without a word).
    void ReportFocus();

signals:
    void SelectedIndexChanged(int row);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void AnnounceCurrentRow();

    TSelectorModel* FModel;
};

} // namespace sonavo::app

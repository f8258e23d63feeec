#include "dialogs/file_dialogs.h"

#include "speech/srd_manager.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace sonavo::app {

TFileDialog::TFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                         FileMode mode)
    : QFileDialog(parent, title, folder, filter)
{
    setFileMode(mode);
    if (mode == Directory) setOption(ShowDirsOnly);
    // Qt remembers the last view in its own settings; the detail view is read row by row with
    // every column and each folder as "collapsed".
    setViewMode(List);
    // "Playlisten" instead of "Playlisten (*.m3u *.m3u8)".
    setOption(HideNameFilterDetails);
    if (mode == Directory) setLabelText(Accept, QStringLiteral("Diesen Ordner wählen"));

    // The rest concerns Qt's own dialog; a desktop chooser has none of these children.
    if (nameFilters().size() <= 1) {
        // One type is no choice; its label would be read as a stray "Dateien des Typs:".
        if (auto* label = findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) label->hide();
        if (auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) combo->hide();
    } else {
        setLabelText(FileType, QStringLiteral("Dateityp:"));
    }
    for (const char* name : {"listView", "treeView"})
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name))) view->installEventFilter(this);
    // The hidden detail view shares the list's selection and reported each new entry to the screen
    // reader as focused, with every column ("home collapsed", "Verzeichnis", its date): it gets a
    // selection of its own, and its button goes.
    if (auto* tree = findChild<QAbstractItemView*>(QStringLiteral("treeView")); tree && tree->model())
        tree->setSelectionModel(new QItemSelectionModel(tree->model(), tree));
    for (const char* name : {"detailModeButton", "listModeButton"})
        if (auto* button = findChild<QWidget*>(QLatin1String(name))) button->hide();
    // Qt's file list tells the screen reader nothing when its current entry changes: Down and Enter
    // were silent. The entry is reported as the list view in the program's own lists does.
    if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        list && list->selectionModel()) {
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [list] { ReportCurrentEntry(list); });
    }
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textEdited, this, [this] { FTyped = true; });
}

void TFileDialog::ForgetListCells(QAbstractItemView* view)
{
    if (!QAccessible::isActive()) return;
    // The list's accessible cells are kept by position; the folder model sorts its entries after it
    // read them without telling the accessibility layer, so a kept cell named another entry.
    QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

void TFileDialog::ReportCurrentEntry(QAbstractItemView* view)
{
    if (!view->hasFocus() || !QAccessible::isActive()) return;
    const QModelIndex current = view->currentIndex();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    if (!current.isValid() || !list || !list->tableInterface()) return;
    ForgetListCells(view);
    if (QAccessibleInterface* cell = list->tableInterface()->cellAt(current.row(), 0)) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

bool TFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched->objectName() == QLatin1String("listView")) {
        // After Qt's own focus event for the list, so that its entry is read last; a list without a
        // current entry starts at its first one.
        QPointer<QAbstractItemView> view = static_cast<QAbstractItemView*>(watched);
        QTimer::singleShot(0, this, [view] {
            if (!view || !view->hasFocus()) return;
            if (!view->currentIndex().isValid() && view->model() &&
                view->model()->rowCount(view->rootIndex()) > 0)
                view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
            else
                ReportCurrentEntry(view);
        });
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            const QString path = view->currentIndex().data(QFileSystemModel::FilePathRole).toString();
            // Enter on a folder opens it; on a file it chooses the file as before.
            if (!path.isEmpty() && QFileInfo(path).isDir()) {
                EnterFolder(path);
                return true;
            }
        }
        // Backspace goes up with the folder it came from as the current entry, so that the list
        // reads where the user is instead of nothing.
        if (view && key == Qt::Key_Backspace &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            const QString from = directory().absolutePath();
            QDir up(from);
            if (up.cdUp()) EnterFolder(up.absolutePath(), from);
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

void TFileDialog::EnterFolder(const QString& path, const QString& current)
{
    setDirectory(path);
    FTyped = false;
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); edit && fileMode() == Directory)
        edit->clear();
    // The new folder's first entry becomes current once it is read, so that the screen reader has a
    // line to read and Down starts at the top.
    auto* model = findChild<QFileSystemModel*>();
    if (!model) return;
    const QModelIndex root = model->index(path);
    // The entries settle (the model sorts them after it read them, and a folder read before is read
    // again) before one is reported: a reported entry replaced right after is gone before the screen
    // reader asks for it, and nothing is read.
    auto show = [this, path, current] {
        QTimer::singleShot(kFolderSettleMs, this, [this, path, current] { FolderShown(path, current); });
    };
    if (model->rowCount(root) > 0) {
        show();
        return;
    }
    // The model reads the folder on its own thread; a folder it read before may not report again.
    auto done = std::make_shared<bool>(false);
    auto shown = [show, done] {
        if (*done) return;
        *done = true;
        show();
    };
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(model, &QFileSystemModel::directoryLoaded, this,
                    [model, root, once, shown](const QString& loaded) {
                        if (model->index(loaded) != root) return;
                        QObject::disconnect(*once);
                        shown();
                    });
    QTimer::singleShot(kFolderReadMs, this, shown);
}

void TFileDialog::FolderShown(const QString& path, const QString& current)
{
    auto* model = findChild<QFileSystemModel*>();
    auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!model || !view) return;
    const QModelIndex root = model->index(path);
    if (view->rootIndex() != root) return; // the user went on meanwhile
    if (model->rowCount(root) > 0) {
        const QModelIndex entry = current.isEmpty() ? QModelIndex() : model->index(current);
        view->setCurrentIndex(entry.isValid() && entry.parent() == root ? entry : model->index(0, 0, root));
        return;
    }
    // An empty list reads nothing: the user would not know that Enter did anything. The list itself
    // becomes the screen reader's focus again (its entry left with the folder), then it is said.
    if (view->hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent focus(view, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    if (FSpeech) FSpeech->Output(QStringLiteral("Leerer Ordner"), false);
}

void TFileDialog::accept()
{
    // The folder dialog chooses the folder shown, unless a name was typed: the list's selection
    // only passed over a subfolder.
    if (fileMode() == Directory && !FTyped) {
        auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (view && edit) {
            view->selectionModel()->clear();
            edit->clear();
        }
    }
    QFileDialog::accept();
}

QStringList RunFileDialog(QWidget* parent, QFileDialog::FileMode mode, const QString& title,
                          const QString& folder, const QString& filter, speech::TSrdManager* speech)
{
    TFileDialog dialog(parent, title, folder, filter, mode);
    dialog.SetSpeech(speech);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace sonavo::app

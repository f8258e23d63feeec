#include "dialogs/file_dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace sonavo::app {

TFileDialog::TFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                         FileMode mode)
    : QFileDialog(parent, title, folder, filter)
{
    setFileMode(mode);
    if (mode == Directory) setOption(ShowDirsOnly);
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
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textEdited, this, [this] { FTyped = true; });
}

bool TFileDialog::eventFilter(QObject* watched, QEvent* event)
{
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
    }
    return QFileDialog::eventFilter(watched, event);
}

void TFileDialog::EnterFolder(const QString& path)
{
    setDirectory(path);
    FTyped = false;
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); edit && fileMode() == Directory)
        edit->clear();
    // The new folder's first entry becomes current once it is read, so that the screen reader has a
    // line to read and Down starts at the top.
    auto* model = findChild<QFileSystemModel*>();
    auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!model || !view) return;
    const QModelIndex root = model->index(path);
    if (model->rowCount(root) > 0) {
        view->setCurrentIndex(model->index(0, 0, root));
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(model, &QFileSystemModel::directoryLoaded, view,
                    [model, view, root, once](const QString& loaded) {
                        if (model->index(loaded) != root) return;
                        QObject::disconnect(*once);
                        if (view->rootIndex() == root && model->rowCount(root) > 0)
                            view->setCurrentIndex(model->index(0, 0, root));
                    });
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
                          const QString& folder, const QString& filter)
{
    TFileDialog dialog(parent, title, folder, filter, mode);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace sonavo::app

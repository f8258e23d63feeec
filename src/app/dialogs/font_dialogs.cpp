#include "dialogs/font_dialogs.h"

#include "window_texts.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace sonavo::app {

int StoredFontColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

void NameFontDialogControls(QFontDialog& dialog)
{
    // Orca does not read a list's buddy label: each list gets its label's text as name. The family
    // and style labels point to their lists; the size label points to the size field, which stands
    // over the one list no label points to (the writing-system label belongs to its combo box).
    const QList<QListView*> lists = dialog.findChildren<QListView*>();
    QList<QListView*> unlabelled = lists;
    QString sizeName;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        const QString text = QString(label->text()).remove(QLatin1Char('&'));
        if (text.isEmpty() || !label->buddy()) continue;
        if (auto* list = qobject_cast<QListView*>(label->buddy()); list && lists.contains(list)) {
            if (list->accessibleName().isEmpty()) list->setAccessibleName(text);
            unlabelled.removeAll(list);
        } else if (qobject_cast<QLineEdit*>(label->buddy())) {
            sizeName = text;
        }
    }
    if (unlabelled.size() == 1 && !sizeName.isEmpty() && unlabelled.constFirst()->accessibleName().isEmpty())
        unlabelled.constFirst()->setAccessibleName(sizeName);
}

std::optional<QFont> ChooseProgramFont(QWidget* parent, const QFont& current)
{
    QFontDialog dialog(current, parent);
    dialog.setWindowTitle(texts::Schriftart);
    // Qt's own dialog: the same on every desktop, and its controls can be named.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    NameFontDialogControls(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFont();
}

std::optional<QColor> ChooseFontColor(QWidget* parent, const QColor& current)
{
    QColorDialog dialog(current, parent);
    dialog.setWindowTitle(texts::SchriftfarbeWaehlen);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.currentColor();
}

} // namespace sonavo::app

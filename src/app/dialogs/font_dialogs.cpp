#include "dialogs/font_dialogs.h"

#include "window_texts.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QListView>

namespace sonavo::app {

int StoredFontColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

void NameFontDialogControls(QFontDialog& dialog)
{
    const QList<QListView*> lists = dialog.findChildren<QListView*>();
    // The label of the size field stands over the size list as well: it names the list no label
    // points to.
    QString unclaimed;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() && !lists.contains(label->buddy()) && !label->text().isEmpty())
            unclaimed = QString(label->text()).remove(QLatin1Char('&'));
    for (QListView* list : lists) {
        bool named = !list->accessibleName().isEmpty();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            named = named || label->buddy() == list;
        if (!named && !unclaimed.isEmpty()) list->setAccessibleName(unclaimed);
    }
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

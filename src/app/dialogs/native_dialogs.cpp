#include "dialogs/native_dialogs.h"

#include "dialogs/file_dialogs.h"

#include "platform/paths.h"
#include "status_texts.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace sonavo::app {

QString DefaultSuffixOf(const QString& filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = firstPattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

TWindowDialogs NativeWindowDialogs(QWidget* parent)
{
    TWindowDialogs d;
    d.OpenFile = [parent](const QString& title, const QString& filter, const QString& start) {
        return RunFileDialog(parent, QFileDialog::ExistingFile, title, platform::dialogStartFolder(start),
                             filter)
            .value(0);
    };
    d.SaveFile = [parent](const QString& title, const QString& filter, const QString& start) {
        TFileDialog dialog(parent, title, platform::dialogStartFolder(start), filter, QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The filter's first extension is added to a bare name before the overwrite question looks at it.
        dialog.setDefaultSuffix(DefaultSuffixOf(filter));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    d.ChooseFolder = [parent](const QString& title, const QString& start) {
        return RunFileDialog(parent, QFileDialog::Directory, title,
                             platform::dialogStartFolder(platform::withTrailingSlash(start)))
            .value(0);
    };
    d.Message = [parent](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, kProgramName, text, buttons, parent);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    return d;
}

} // namespace sonavo::app

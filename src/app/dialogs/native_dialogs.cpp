/*
 * Turns the program's filter strings of the form "Name|patterns|Name|patterns" into Qt name
 * filters and derives a default file extension from them. NativeWindowDialogs builds a
 * TWindowDialogs set of callbacks, for opening one or several files, saving, choosing a folder and
 * message boxes. Each callback captures the parent widget and the speech manager. The file
 * callbacks resolve their start folder through platform::dialogStartFolder and run the file
 * dialogs with the converted filter.
 */
#include "dialogs/native_dialogs.h"

#include "dialogs/file_dialogs.h"

#include "platform/paths.h"
#include "status_texts.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace sonavo::app {

QString QtNameFilters(const QString& filter)
{
    // A filter without bars is taken as already in Qt's form and passed through unchanged.
    if (!filter.contains(QLatin1Char('|'))) return filter;
    QStringList parts = filter.split(QLatin1Char('|'));
    // A stray bar in front ("|Name|*.x") leaves an odd count of parts.
    if (parts.size() % 2 == 1 && parts.constFirst().trimmed().isEmpty()) parts.removeFirst();
    // A name that lists its patterns already ("FLAC (*.flac;*.fla)") shows them once, Qt's way.
    static const QRegularExpression listedPatterns(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
    QStringList lines;
    // Parts are read as name/pattern pairs. A trailing name without patterns fails the i + 1 check
    // and is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty()) continue;
            // "*.*" becomes "*" so files without an extension are listed too.
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty()) continue;
        QString name = parts[i].trimmed();
        // For example "Audio (*.mp3;*.flac)|*.mp3;*.flac|Alle|*.*" becomes the two lines "Audio
        // (*.mp3 *.flac)" and "Alle (*)".
        name.remove(listedPatterns);
        // An empty name is replaced by its patterns, so the line still shows something to choose.
        if (name.isEmpty()) name = patterns.join(QLatin1Char(' '));
        lines << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return lines.join(QLatin1Char('\n'));
}

QString DefaultSuffixOf(const QString& filter)
{
    // Only an extension of letters and digits counts, so "*.*" is skipped. "Playlist|*.m3u" gives
    // "m3u", and "Alle|*.*" gives an empty suffix.
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = firstPattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

TWindowDialogs NativeWindowDialogs(QWidget* parent, speech::TSrdManager* speech)
{
    TWindowDialogs d;
    d.OpenFile = [parent, speech](const QString& title, const QString& filter, const QString& start) {
        return RunFileDialog(parent, QFileDialog::ExistingFile, title, platform::dialogStartFolder(start),
                             QtNameFilters(filter), speech)
            .value(0);
    };
    d.OpenFiles = [parent, speech](const QString& title, const QString& filter, const QString& start) {
        return RunFileDialog(parent, QFileDialog::ExistingFiles, title, platform::dialogStartFolder(start),
                             QtNameFilters(filter), speech);
    };
    d.SaveFile = [parent, speech](const QString& title, const QString& filter, const QString& start) {
        TFileDialog dialog(parent, title, platform::dialogStartFolder(start), QtNameFilters(filter),
                           QFileDialog::AnyFile);
        dialog.SetSpeech(speech);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The filter's first extension is added to a bare name before the overwrite question looks at it.
        dialog.setDefaultSuffix(DefaultSuffixOf(filter));
        // Cancel or an empty selection both give an empty string.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    d.ChooseFolder = [parent, speech](const QString& title, const QString& start) {
        // A trailing slash is added before the start folder is resolved, so the start path is
        // treated as a folder.
        return RunFileDialog(parent, QFileDialog::Directory, title,
                             platform::dialogStartFolder(platform::withTrailingSlash(start)), QString(),
                             speech)
            .value(0);
    };
    d.Message = [parent](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, kProgramName, text, buttons, parent);
        // exec returns the clicked standard button, which is handed back to the caller as its enum
        // value.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    return d;
}

} // namespace sonavo::app

#pragma once
// Qt's own file and folder dialogs made for the keyboard and the screen reader: Enter on a folder in
// the list opens it, the folder dialog's button chooses the folder shown (not the one the selection
// passed over), type names come without their patterns, and a single type is not offered at all.
// Where the desktop provides its own chooser through the platform theme, that one is used as it is.
#include <QFileDialog>

namespace sonavo::app {

class TFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    // FILTER in Qt's form ("Playlisten (*.m3u *.m3u8);;Alle Dateien (*)"); MODE Directory makes it
    // a folder dialog.
    TFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                FileMode mode);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnterFolder(const QString& path);

    bool FTyped = false; // the name field holds what the user typed, not what the list put there
};

// The chosen names, or none when cancelled.
QStringList RunFileDialog(QWidget* parent, QFileDialog::FileMode mode, const QString& title,
                          const QString& folder, const QString& filter = QString());

} // namespace sonavo::app

#pragma once
// Qt's own file and folder dialogs made for the keyboard and the screen reader: Enter on a folder in
// the list opens it, the folder dialog's button chooses the folder shown (not the one the selection
// passed over), type names come without their patterns, and a single type is not offered at all.
// The list shows names only: the detail view read each folder as "collapsed" with its date.
// Where the desktop provides its own chooser through the platform theme, that one is used as it is.
#include <QFileDialog>

class QAbstractItemView;

namespace sonavo::speech {
class TSrdManager;
}

namespace sonavo::app {

class TFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    // FILTER in Qt's form ("Playlisten (*.m3u *.m3u8);;Alle Dateien (*)"); MODE Directory makes it
    // a folder dialog.
    TFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                FileMode mode);

    // Where the list stays silent (a folder entered that is empty), the manager says so.
    void SetSpeech(speech::TSrdManager* manager) { FSpeech = manager; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows PATH with CURRENT (a path in it) or else its first entry as the current entry.
    void EnterFolder(const QString& path, const QString& current = QString());

    void FolderShown(const QString& path, const QString& current = QString());
    static void ReportCurrentEntry(QAbstractItemView* view);
    static void ForgetListCells(QAbstractItemView* view);
    // How long a folder's entries may take to arrive before it is taken as empty.
    static constexpr int kFolderReadMs = 1500;
    static constexpr int kFolderSettleMs = 150;

    bool FTyped = false; // the name field holds what the user typed, not what the list put there
    speech::TSrdManager* FSpeech = nullptr;
};

// The chosen names, or none when cancelled.
QStringList RunFileDialog(QWidget* parent, QFileDialog::FileMode mode, const QString& title,
                          const QString& folder, const QString& filter = QString(),
                          speech::TSrdManager* speech = nullptr);

} // namespace sonavo::app

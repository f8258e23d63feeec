#pragma once
// The dialog of "Aktuelle Playlist in einen Ordner kopieren...": target folder, renaming rule and
// options, start and stop of the copy job, and its progress as a status text.
#include "settings/dialog_settings.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sonavo::platform {
struct Volume;
}

namespace sonavo::playlist {
class TPlaylist;
class TCopyEx;
} // namespace sonavo::playlist

namespace sonavo::app {

// The root of the first USB volume (in the order of their roots), else the music folder.
QString DefaultCopyTarget(const std::vector<sonavo::platform::Volume>& volumes, const QString& musicFolder);

class TPlaylistCopyDlg : public QDialog
{
    Q_OBJECT
public:
    // The playlist whose file entries are copied, and the job that copies them; the job outlives
    // the dialog (a run cancelled by closing ends on its own).
    TPlaylistCopyDlg(QWidget* owner, const sonavo::playlist::TPlaylist* APlaylist,
                     sonavo::playlist::TCopyEx* ACopyEx);
    ~TPlaylistCopyDlg() override;

    void SetCopyExSettings(const sonavo::settings::TCopyExSettings& ACopyExSettings);
    void GetCopyExSettings(sonavo::settings::TCopyExSettings& ret) const;
    sonavo::settings::TCopyExSettings GetCopyExSettings() const;
    void SetStatus(const QString& Value);

    void CaptionZuweisen();
    void SchriftartZuweisen(const QFont& font);
    void SchalterEinrichten();
    void FensterEinrichten();

    // The boxes (icon, text, buttons; the answer), the folder browser (prompt, start folder; the
    // chosen folder or empty) and the default target; tests put their own in.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        Box;
    std::function<QString(const QString&, const QString&)> ChooseFolder;
    std::function<QString()> DefaultTarget;
    // A copy ended (true: cancelled) where the user would not hear it by the focus moving onto the
    // status: on the status already, or with the window closing.
    std::function<void(bool)> CopyEnded;

    QLabel* LblOrdner = nullptr;
    QLineEdit* LeOrdner = nullptr;
    QPushButton* BtnOrdner = nullptr;
    QComboBox* CBoxRename = nullptr;
    QCheckBox* CbSpaceReplace = nullptr;
    QCheckBox* CbCreateM3u = nullptr;
    QCheckBox* CbCloseWindow = nullptr;
    QPushButton* BtnStartStop = nullptr;
    QLabel* StStatus = nullptr;

    // 0: "&Starten", 1: "&Stoppen".
    int StartStopTag() const { return FTag; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BtnOrdnerClick();
    void BtnStartStopClick();
    void Start();
    void SetTag(int tag);
    void ConnectJob();
    void CopyFinished(bool ACancelled);
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons);
    void FocusFolder();

    const sonavo::playlist::TPlaylist* FPlaylist;
    QPointer<sonavo::playlist::TCopyEx> FCopyEx;
    int FTag = 0;
};

} // namespace sonavo::app

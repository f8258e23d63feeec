/*
 * The dialog collects a target folder, a renaming choice and three options, checks the folder, and
 * hands the playlist's file list with those settings to the copy job. It then mirrors the job's
 * events as status text and questions. Three replaceable functions carry every outside effect: Box
 * for each question, ChooseFolder for the browser, and DefaultTarget for the first folder. FTag
 * records whether the single button starts (0) or stops (1) a run, and SetTag keeps the caption in
 * step with it. The job's event handlers are bound at construction and again before each run, and
 * the destructor clears them.
 */
#include "dialogs/playlist_copy_dlg.h"

#include "dialogs/file_dialogs.h"
#include "layout.h"
#include "platform/paths.h"
#include "platform/volumes.h"
#include "playlist/playlist.h"
#include "playlist/playlist_copy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace sonavo::app {

using sonavo::playlist::TCopyEx;
using sonavo::settings::TCopyExSettings;

namespace {
// Appended to each question a failing file raises; the handlers below turn an answer of Ok into
// true (go on) and anything else into false.
const QString kGoOnOrAbort = QStringLiteral("\n\"OK\" setzt fort; \"Abbrechen\" bricht ab");
}

// Sorting the roots by text makes the choice independent of the order the platform lists volumes
// in: given "/media/b" and "/media/a" it returns "/media/a". With no USB volume the music folder
// comes back as it is, even when it is empty.
QString DefaultCopyTarget(const std::vector<sonavo::platform::Volume>& volumes, const QString& musicFolder)
{
    QStringList usb = sonavo::platform::usbVolumeRoots(volumes);
    if (usb.isEmpty()) return musicFolder;
    std::sort(usb.begin(), usb.end());
    return usb.first();
}

// FCopyEx is a QPointer, so if the job object is destroyed first, every later check of FCopyEx in
// this class sees null rather than a dangling pointer.
TPlaylistCopyDlg::TPlaylistCopyDlg(QWidget* owner, const sonavo::playlist::TPlaylist* APlaylist,
                                   TCopyEx* ACopyEx)
    : QDialog(owner), FPlaylist(APlaylist), FCopyEx(ACopyEx)
{
    setObjectName(QStringLiteral("PlaylistCopyDlg"));
    // CustomizeWindowHint limits the frame to the hints listed: title, system menu and close, with
    // no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    LeOrdner = new QLineEdit(this);
    LeOrdner->setObjectName(QStringLiteral("LeOrdner"));
    LeOrdner->setAlignment(Qt::AlignCenter);
    LblOrdner = new QLabel(this);
    LblOrdner->setObjectName(QStringLiteral("LblOrdner"));
    LblOrdner->setBuddy(LeOrdner);
    BtnOrdner = new QPushButton(this);
    BtnOrdner->setObjectName(QStringLiteral("BtnOrdner"));
    CBoxRename = new QComboBox(this);
    CBoxRename->setObjectName(QStringLiteral("CBoxRename"));
    CbSpaceReplace = new QCheckBox(this);
    CbSpaceReplace->setObjectName(QStringLiteral("CbSpaceReplace"));
    CbCreateM3u = new QCheckBox(this);
    CbCreateM3u->setObjectName(QStringLiteral("CbCreateM3u"));
    CbCloseWindow = new QCheckBox(this);
    CbCloseWindow->setObjectName(QStringLiteral("CbCloseWindow"));
    BtnStartStop = new QPushButton(this);
    BtnStartStop->setObjectName(QStringLiteral("BtnStartStop"));
    StStatus = new QLabel(this);
    StStatus->setObjectName(QStringLiteral("StStatus"));
    StStatus->setBuddy(StStatus); // Alt+T reaches the status
    // StrongFocus lets the status label take keyboard focus, which CopyFinished needs to move the
    // focus there so the screen reader reads the result.
    StStatus->setFocusPolicy(Qt::StrongFocus);

    // Tab follows the visual rows from the folder field to the status label, which comes last.
    setTabOrder(LeOrdner, BtnOrdner);
    setTabOrder(BtnOrdner, CBoxRename);
    setTabOrder(CBoxRename, CbSpaceReplace);
    setTabOrder(CbSpaceReplace, CbCreateM3u);
    setTabOrder(CbCreateM3u, CbCloseWindow);
    setTabOrder(CbCloseWindow, BtnStartStop);
    setTabOrder(BtnStartStop, StStatus);

    // The edit's filter turns Return into a folder-browser click; the label's filter turns a mouse
    // press into focus on the edit (see eventFilter).
    LeOrdner->installEventFilter(this);
    LblOrdner->installEventFilter(this);
    connect(BtnOrdner, &QPushButton::clicked, this, &TPlaylistCopyDlg::BtnOrdnerClick);
    connect(BtnStartStop, &QPushButton::clicked, this, &TPlaylistCopyDlg::BtnStartStopClick);

    // The default box is modal and parented to the dialog; with standard buttons, exec returns the
    // pressed button's value, which is cast back.
    Box = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QStringLiteral("Sonavo"), text, buttons, this);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    // RunFileDialog yields a list; value(0) gives an empty string when it is empty, which
    // BtnOrdnerClick takes as no choice.
    ChooseFolder = [this](const QString& prompt, const QString& start) {
        // A target that does not exist yet would open the browser in the working folder.
        return RunFileDialog(this, QFileDialog::Directory, prompt,
                             sonavo::platform::dialogStartFolder(sonavo::platform::withTrailingSlash(start)))
            .value(0);
    };
    // Runs only when the dialog is shown with an empty folder field, so volumes are read at that
    // moment. When connectedVolumes yields nothing, the empty list makes DefaultCopyTarget fall
    // back to the music folder.
    DefaultTarget = [] {
        const auto volumes = sonavo::platform::connectedVolumes();
        return DefaultCopyTarget(volumes ? *volumes : std::vector<sonavo::platform::Volume>{},
                                 QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    };

    CaptionZuweisen();
    SetStatus(QStringLiteral("Bereit"));
    // Binds the job's events to this dialog from construction on; Start binds them again before
    // each run.
    ConnectJob();
}

// FCopyEx is null here when the job was destroyed before the dialog.
TPlaylistCopyDlg::~TPlaylistCopyDlg()
{
    // A run that goes on after the dialog is gone gets "Abbrechen" for its questions.
    if (FCopyEx) FCopyEx->Events = {};
}

void TPlaylistCopyDlg::CaptionZuweisen()
{
    setWindowTitle(QStringLiteral("Playlist kopieren"));
    LblOrdner->setText(QStringLiteral("Ziel&ordner:"));
    BtnOrdner->setText(QStringLiteral("..."));
    // Keeps the renaming choice across the refill: the index is taken before clear(), with -1 (no
    // entry) clamped to 0, and set back afterwards.
    const int index = std::max(0, CBoxRename->currentIndex());
    CBoxRename->clear();
    CBoxRename->addItems({QStringLiteral("Dateinamen belassen"),
                          QStringLiteral("Dateiname: <Nr.> - <Alter Dateiname>"),
                          QStringLiteral("Dateiname: <Interpret> - <Titel>"),
                          QStringLiteral("Dateiname: <Nr.> - <Interpret> - <Titel>")});
    CBoxRename->setCurrentIndex(index);
    CbSpaceReplace->setText(QStringLiteral("&Leerzeichen durch \"_\" ersetzen"));
    CbCreateM3u->setText(QStringLiteral("&Playlist-Datei im Zielordner erstellen"));
    CbCloseWindow->setText(QStringLiteral("&Fenster nach Kopieren schließen"));
    // Same caption rule as SetTag, so a caption refresh during a run still shows "Stoppen".
    BtnStartStop->setText(FTag == 0 ? QStringLiteral("&Starten") : QStringLiteral("&Stoppen"));
    // The names the screen reader says when the field is entered.
    LeOrdner->setAccessibleName(QStringLiteral("Zielordner"));
    LblOrdner->setAccessibleName(LeOrdner->accessibleName()); // one text: Orca says both when they differ
    CBoxRename->setAccessibleName(QStringLiteral("Dateiname umbenennen"));
    BtnOrdner->setAccessibleName(QStringLiteral("Zielordner auswählen"));
}

// The font is set before the layout, because every control size below is measured from font().
void TPlaylistCopyDlg::SchriftartZuweisen(const QFont& font)
{
    setFont(font);
    SchalterEinrichten();
}

// Lays out three rows by hand. The width is 9/10 of the screen (900 without a screen), and heights
// come from font metrics. Example: a 1920-pixel screen gives clientW 1728. With labelW 80,
// editLeft is 95, the folder button is 135/2 = 67 wide, the edit is 1728-95-67-20 = 1546 wide, and
// the button ends 10 pixels before the right edge.
void TPlaylistCopyDlg::SchalterEinrichten()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int clientW = s ? s->geometry().width() * 9 / 10 : 900;
    const QFont& f = font();
    const int buttonH = ControlHeightForFont(f, TControlKind::Button);
    const int editH = ControlHeightForFont(f, TControlKind::Edit);
    const int checkH = ControlHeightForFont(f, TControlKind::CheckBox);
    const int labelW = TextWidthForFont(f, QStringLiteral("Zielordner:"));
    const int labelH = LabelHeight(f);

    BtnOrdner->setFixedSize(135 / 2, buttonH);
    BtnStartStop->setFixedSize(135, buttonH);
    const int editLeft = labelW + 5 + 10;
    // Centres the label vertically on the edit's height.
    LblOrdner->setGeometry(10, 10 + (editH - labelH) / 2, labelW, labelH);
    // The 20 is the 10-pixel gap before the button plus the 10-pixel right margin; the edit never
    // gets narrower than 50.
    LeOrdner->setGeometry(editLeft, 10, std::max(50, clientW - editLeft - BtnOrdner->width() - 20), editH);
    BtnOrdner->move(LeOrdner->geometry().right() + 1 + 10, 10);

    const int row2 = LeOrdner->geometry().bottom() + 1 + 40;
    CBoxRename->setGeometry(10, row2, 4 * labelW, editH);
    auto placeCheck = [&](QCheckBox* c, int left, int top) {
        // The width is the text without its '&' mnemonic marker, plus "MM" as slack, plus one
        // checkbox height.
        c->setGeometry(left, top, TextWidthForFont(f, c->text().remove(u'&') + QStringLiteral("MM")) + checkH,
                       checkH);
    };
    placeCheck(CbSpaceReplace, CBoxRename->geometry().right() + 1 + 50, row2);
    placeCheck(CbCreateM3u, CbSpaceReplace->geometry().right() + 1 + 50, row2);

    const int row3 = CBoxRename->geometry().bottom() + 1 + 40;
    placeCheck(CbCloseWindow, 10, row3);
    BtnStartStop->move(CbCloseWindow->geometry().right() + 1 + 50, row3);
    const int statusLeft = BtnStartStop->geometry().right() + 1 + 50;
    // The status fills the rest of row 3 up to 10 pixels before the edge and is centred on the
    // button's height.
    StStatus->setGeometry(statusLeft, row3 + (buttonH - labelH) / 2, std::max(50, clientW - statusLeft - 10),
                          labelH);
    // The height ends 10 pixels below the start button, the lowest control; a fixed size keeps the
    // hand layout from being stretched.
    setFixedSize(clientW, BtnStartStop->geometry().bottom() + 1 + 10);
}

void TPlaylistCopyDlg::FensterEinrichten()
{
    // Centres by the frame geometry, so the title bar is counted.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.topLeft() + CentredTopLeft(g.size(), frameGeometry().size()));
    }
}

void TPlaylistCopyDlg::SetCopyExSettings(const TCopyExSettings& ACopyExSettings)
{
    LeOrdner->setText(ACopyExSettings.Ordner);
    const int index = ACopyExSettings.ReplacePattern;
    // A stored index outside the list, such as 7 with four entries or -1, selects entry 0.
    CBoxRename->setCurrentIndex(index >= 0 && index < CBoxRename->count() ? index : 0);
    CbSpaceReplace->setChecked(ACopyExSettings.SpaceReplace);
    CbCreateM3u->setChecked(ACopyExSettings.CreateM3u);
    CbCloseWindow->setChecked(ACopyExSettings.CloseWindow);
}

void TPlaylistCopyDlg::GetCopyExSettings(TCopyExSettings& ret) const
{
    // The text is trimmed, so a field holding only spaces counts as empty in Start.
    ret.Ordner = LeOrdner->text().trimmed();
    ret.ReplacePattern = std::max(0, CBoxRename->currentIndex());
    ret.SpaceReplace = CbSpaceReplace->isChecked();
    ret.CreateM3u = CbCreateM3u->isChecked();
    ret.CloseWindow = CbCloseWindow->isChecked();
}

TCopyExSettings TPlaylistCopyDlg::GetCopyExSettings() const
{
    TCopyExSettings r;
    GetCopyExSettings(r);
    return r;
}

void TPlaylistCopyDlg::SetStatus(const QString& Value)
{
    const QString text = QStringLiteral("S&tatus: %1").arg(Value);
    // Skips an equal text, so repeated Progress calls with the same text cause no update.
    if (StStatus->text() != text) StStatus->setText(text);
}

QMessageBox::StandardButton TPlaylistCopyDlg::Ask(QMessageBox::Icon icon, const QString& text,
                                                  QMessageBox::StandardButtons buttons)
{
    // Without Box every question answers Cancel: the job handlers then return false, and Start
    // takes the folder question as No.
    return Box ? Box(icon, text, buttons) : QMessageBox::Cancel;
}

void TPlaylistCopyDlg::FocusFolder()
{
    LeOrdner->setFocus(Qt::OtherFocusReason);
    // Puts the caret at the start, so a long path shows its beginning.
    LeOrdner->setCursorPosition(0);
}

void TPlaylistCopyDlg::SetTag(int tag)
{
    FTag = tag;
    BtnStartStop->setText(tag == 0 ? QStringLiteral("&Starten") : QStringLiteral("&Stoppen"));
}

// Each showing resets the dialog: layout, centring, "Bereit", the button back to "Starten" and
// enabled again (CopyFinished disables it before closing). The default target only fills an empty
// field, so a folder from the settings takes precedence.
void TPlaylistCopyDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SchalterEinrichten();
    FensterEinrichten();
    SetStatus(QStringLiteral("Bereit"));
    SetTag(0);
    BtnStartStop->setEnabled(true);
    if (LeOrdner->text().trimmed().isEmpty() && DefaultTarget) LeOrdner->setText(DefaultTarget());
    FocusFolder();
    // Once more when the window is active: activation places the caret anew.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) FocusFolder();
    });
}

bool TPlaylistCopyDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LeOrdner && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (BtnOrdner->isEnabled()) BtnOrdner->click();
            // The key is swallowed even when the button is disabled, so the dialog's own Enter
            // handling never sees it.
            return true;
        }
    } else if (watched == LblOrdner && event->type() == QEvent::MouseButtonPress) {
        // The press is not consumed, so the label still gets it after the focus moves.
        LeOrdner->setFocus(Qt::MouseFocusReason);
    }
    return QDialog::eventFilter(watched, event);
}

// The browser starts at the current field text; an empty answer leaves the field unchanged.
void TPlaylistCopyDlg::BtnOrdnerClick()
{
    if (!ChooseFolder) return;
    const QString chosen =
        ChooseFolder(QStringLiteral("Bitte Zielverzeichnis auswählen"), LeOrdner->text().trimmed());
    if (chosen.isEmpty()) return;
    LeOrdner->setText(chosen);
    FocusFolder();
}

void TPlaylistCopyDlg::BtnStartStopClick()
{
    if (FTag == 0) {
        Start();
        return;
    }
    // Stopping cancels the job and shows "Starten" at once, without waiting for the job to report
    // its end.
    if (FCopyEx) FCopyEx->Cancel();
    SetTag(0);
}

// The checks run in order: a job exists and no run is active (Running is asked of the class), the
// folder is not empty, and the folder exists or mkpath creates it with all its parents. Then
// SetJob, a non-empty file list, the events, the tag and the start. Each failed check returns with
// the button still on "Starten".
void TPlaylistCopyDlg::Start()
{
    if (!FCopyEx || TCopyEx::Running()) return;
    const TCopyExSettings s = GetCopyExSettings();
    if (s.Ordner.isEmpty()) {
        Ask(QMessageBox::Warning, QStringLiteral("Es ist noch kein Zielordner ausgewählt!"), QMessageBox::Ok);
        FocusFolder();
        return;
    }
    if (!QFileInfo(s.Ordner).isDir()) {
        if (Ask(QMessageBox::Question,
                QStringLiteral("Der Zielordner existiert nicht! Soll er angelegt werden?"),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        if (!QDir().mkpath(s.Ordner)) {
            Ask(QMessageBox::Critical, QStringLiteral("Der Zielordner konnte nicht angelegt werden!"),
                QMessageBox::Ok);
            return;
        }
    }
    // An empty list that lives as long as the program stands in when there is no playlist.
    static const std::vector<std::unique_ptr<sonavo::library::TAudioFile>> kNone;
    FCopyEx->SetJob(FPlaylist ? FPlaylist->GetPlaylistListe() : kNone, s);
    // SourceFiles is filled by SetJob; when it is empty there is nothing to copy.
    if (FCopyEx->SourceFiles.empty()) {
        Ask(QMessageBox::Warning, QStringLiteral("Es wurden keine Audiodateien gefunden!"), QMessageBox::Ok);
        return;
    }
    ConnectJob();
    // The tag is set before Start, so the button reads "Stoppen" while the run begins; a false
    // return puts it back.
    SetTag(1);
    if (!FCopyEx->Start()) SetTag(0);
}

// Every question the job raises goes through Ask, and a handler returning true means go on.
void TPlaylistCopyDlg::ConnectJob()
{
    if (!FCopyEx) return;
    auto& e = FCopyEx->Events;
    e.Cancelled = [this] { SetStatus(QStringLiteral("Abgebrochen")); };
    e.NotFound = [this](const QString& source) {
        return Ask(QMessageBox::Warning,
                   QStringLiteral("Die Audiodatei \"%1\" wurde nicht gefunden!").arg(source) + kGoOnOrAbort,
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    e.CopyOverItself = [this](const QString& source) {
        return Ask(QMessageBox::Warning,
                   QStringLiteral("Die Audiodatei \"%1\" kann nicht über sich selbst kopiert werden!")
                           .arg(source) +
                       kGoOnOrAbort,
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    e.Progress = [this](int index, const QString&) {
        // The index is zero-based: index 0 of 12 reads "Kopiere 1 von 12". With the job gone, the
        // total shows 0.
        SetStatus(QStringLiteral("Kopiere %1 von %2").arg(index + 1).arg(FCopyEx ? FCopyEx->Total() : 0));
    };
    e.Finished = [this](bool cancelled) { CopyFinished(cancelled); };
    e.PlaylistFileError = [this](const QString& error) {
        Ask(QMessageBox::Warning,
            QStringLiteral("Die Playlist-Datei \"%1\" konnte nicht erstellt werden!").arg(error),
            QMessageBox::Ok);
    };
    e.CopyError = [this](int code) {
        // CopyErrorText turns the job's error code into the message; Ok continues, Cancel stops.
        return Ask(QMessageBox::Critical, sonavo::playlist::CopyErrorText(code),
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
}

void TPlaylistCopyDlg::CopyFinished(bool ACancelled)
{
    SetStatus(ACancelled ? QStringLiteral("Abgebrochen") : QStringLiteral("Fertig"));
    SetTag(0);
    // Orca does not read a new text of the focused status: the end is said, wherever the focus is.
    // Where the focus moves onto the status, Orca reads it there.
    const bool statusRead =
        isVisible() && !StStatus->hasFocus() && !(!ACancelled && CbCloseWindow->isChecked());
    if (CopyEnded && !statusRead) CopyEnded(ACancelled);
    if (!ACancelled && CbCloseWindow->isChecked()) {
        BtnStartStop->setEnabled(false);
        // The base reject skips this class's question about a running copy; FTag is already 0
        // here.
        QDialog::reject();
        return;
    }
    // Moves the focus onto the status only when it is not there already.
    if (!StStatus->hasFocus()) StStatus->setFocus(Qt::OtherFocusReason);
}

// Closing (Escape or the close button) during a run asks first: No keeps the dialog open, Yes
// cancels the job and closes. With no run active it closes at once.
void TPlaylistCopyDlg::reject()
{
    if (FTag == 1 && TCopyEx::Running()) {
        if (Ask(QMessageBox::Warning, QStringLiteral("Soll der Kopiervorgang abgebrochen werden?"),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        if (FCopyEx) FCopyEx->Cancel();
    }
    QDialog::reject();
}

} // namespace sonavo::app

// The playlist copy dialog offscreen, driving a real copy job into temporary folders.
#include <gtest/gtest.h>

#include "dialogs/playlist_copy_dlg.h"
#include "platform/volumes.h"
#include "playlist/playlist.h"
#include "playlist/playlist_copy.h"
#include "qt_wait.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace sonavo::app;
using sonavo::library::TAudioFile;
using sonavo::playlist::TCopyEx;
using sonavo::playlist::TPlaylist;
using sonavo::settings::TCopyExSettings;

namespace {

// Reads the name through the accessibility interface, which is what a screen reader receives, and
// not the widget property. It returns an empty string when the widget has no interface.
QString accessibleName(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

// Holds one recorded message-box call: its icon and text. The buttons offered are not kept.
struct Box
{
    QMessageBox::Icon icon;
    QString text;
};

class CopyDlgTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    TPlaylist playlist{nullptr};
    TCopyEx job;
    // Members are destroyed in reverse order of declaration, so the dialog goes before the job and
    // the playlist it points to, and before the temporary folder.
    std::unique_ptr<TPlaylistCopyDlg> dlg;
    QList<Box> boxes;
    // The DefaultTarget hook returns this value. The first test expects it in the folder field
    // when the settings give no folder.
    QString defaultTarget = QStringLiteral("/nonexistent/stick/");
    // Answers by the start of the box text; Ok when none matches.
    std::vector<std::pair<QString, std::function<QMessageBox::StandardButton()>>> answers;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dlg = std::make_unique<TPlaylistCopyDlg>(nullptr, &playlist, &job);
        // Replaces real message boxes. Each call is recorded, the answers are tried in order, and
        // the first one whose start matches the text wins.
        dlg->Box = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
            boxes << Box{icon, text};
            for (const auto& [start, answer] : answers)
                if (text.startsWith(start)) return answer();
            return QMessageBox::Ok;
        };
        // Reads the member at call time, so a test can change defaultTarget after SetUp.
        dlg->DefaultTarget = [this] { return defaultTarget; };
    }
    void TearDown() override
    {
        // dlg is null when a test has already freed the dialog.
        if (dlg) dlg->close();
        // Waits for the copy worker to finish before the playlist, the job and the temporary
        // folder are destroyed. Running is static, so it covers any job.
        ASSERT_TRUE(sonavo::test::WaitUntil([] { return !TCopyEx::Running(); }));
    }
    // Settings go in before show so the controls hold them when shown. The activation wait makes
    // the focus checks see real keyboard focus.
    void showWith(const TCopyExSettings& s)
    {
        dlg->SetCopyExSettings(s);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    // Writes a small file under src/ (one byte "x" by default) and appends a file record for it.
    // If the file cannot be opened, the entry is still added, but without a file on disk.
    QString addFile(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = tmp.filePath(QStringLiteral("src/") + name);
        QDir().mkpath(tmp.filePath(QStringLiteral("src")));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        auto e = std::make_unique<TAudioFile>();
        e->SetAudioType(sonavo::library::at_File);
        e->SetPfad(path);
        e->UpdateAudioDataString();
        playlist.Add(std::move(e));
        return path;
    }
    TCopyExSettings settingsFor(const QString& folder) const
    {
        TCopyExSettings s;
        s.Ordner = folder;
        // With the M3U file off, the target folder holds only the copied files, so the exact
        // entryList checks stay true.
        s.CreateM3u = false;
        return s;
    }
    // Polls until the status label reads "S&tatus: " followed by value, passing 20000 as the wait
    // limit because a run copies real files.
    bool waitStatus(const QString& value)
    {
        return sonavo::test::WaitUntil(
            [&] { return dlg->StStatus->text() == QStringLiteral("S&tatus: ") + value; }, 20000);
    }
};

} // namespace

TEST_F(CopyDlgTest, ControlsNamesTabOrderAndTheDefaultTarget)
{
    // The folder is empty, so the default target fills the field. The cursor stays at 0, showing
    // the start of the path.
    showWith(settingsFor(QString()));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Playlist kopieren"));
    EXPECT_EQ(dlg->LeOrdner->text(), QStringLiteral("/nonexistent/stick/"));
    EXPECT_EQ(dlg->LeOrdner->cursorPosition(), 0);
    EXPECT_EQ(dlg->StStatus->text(), QStringLiteral("S&tatus: Bereit"));
    EXPECT_EQ(dlg->BtnStartStop->text(), QStringLiteral("&Starten"));
    EXPECT_EQ(dlg->CBoxRename->count(), 4);
    EXPECT_EQ(dlg->CBoxRename->itemText(3), QStringLiteral("Dateiname: <Nr.> - <Interpret> - <Titel>"));
    const std::vector<std::pair<QWidget*, QString>> order = {
        {dlg->LeOrdner, QStringLiteral("Zielordner")},
        {dlg->BtnOrdner, QStringLiteral("Zielordner auswählen")},
        {dlg->CBoxRename, QStringLiteral("Dateiname umbenennen")},
        {dlg->CbSpaceReplace, QStringLiteral("Leerzeichen durch \"_\" ersetzen")},
        {dlg->CbCreateM3u, QStringLiteral("Playlist-Datei im Zielordner erstellen")},
        {dlg->CbCloseWindow, QStringLiteral("Fenster nach Kopieren schließen")},
        {dlg->BtnStartStop, QStringLiteral("Starten")},
        {dlg->StStatus, QStringLiteral("Status: Bereit")},
    };
    // Each step checks which widget has focus and its name, then presses Tab. After eight Tabs,
    // focus has wrapped back to the folder field.
    for (const auto& [w, name] : order) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QApplication::focusWidget(), w);
        // A combo box's own name does not reach the accessibility bus on Unix (it shows its item);
        // the speech layer says it when the combo is entered.
        EXPECT_EQ(w == dlg->CBoxRename ? w->accessibleName() : accessibleName(w), name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), dlg->LeOrdner);
    // Row layout: the status to the right of the button, everything inside the window.
    EXPECT_GT(dlg->StStatus->x(), dlg->BtnStartStop->geometry().right());
    EXPECT_EQ(dlg->height(), dlg->BtnStartStop->geometry().bottom() + 1 + 10);

    // The two USB roots are listed B before A, yet A is chosen, so the pick is not simply the
    // first one listed.
    QStringList usb{QStringLiteral("/media/u/B/"), QStringLiteral("/media/u/A/")};
    std::vector<sonavo::platform::Volume> volumes(3);
    volumes[0].root = QStringLiteral("/");
    volumes[1].root = usb[0];
    volumes[1].usb = true;
    volumes[2].root = usb[1];
    volumes[2].usb = true;
    EXPECT_EQ(DefaultCopyTarget(volumes, QStringLiteral("/home/u/Musik")), QStringLiteral("/media/u/A/"));
    // With only the root volume left, the second argument is returned as the target.
    volumes.resize(1);
    EXPECT_EQ(DefaultCopyTarget(volumes, QStringLiteral("/home/u/Musik")), QStringLiteral("/home/u/Musik"));
}

TEST_F(CopyDlgTest, SettingsGoInAndComeBackTrimmed)
{
    // The fields are given by position. Only the folder comes back changed: its surrounding blanks
    // are cut.
    TCopyExSettings s{QStringLiteral("  /x/y  "), 3, true, false, true};
    dlg->SetCopyExSettings(s);
    TCopyExSettings r;
    dlg->GetCopyExSettings(r);
    EXPECT_EQ(r, (TCopyExSettings{QStringLiteral("/x/y"), 3, true, false, true}));
    // The combo box has four items (indices 0 to 3), so pattern 9 falls outside it and comes back
    // as 0, while 3 above is kept.
    dlg->SetCopyExSettings(TCopyExSettings{QStringLiteral("/z"), 9, false, true, false});
    EXPECT_EQ(dlg->GetCopyExSettings().ReplacePattern, 0);
}

TEST_F(CopyDlgTest, EnterInTheFolderFieldOpensTheFolderBrowser)
{
    QStringList asked;
    // Records the prompt and the start folder it receives. The start folder is the text of the
    // folder field, "/start" here.
    dlg->ChooseFolder = [&](const QString& prompt, const QString& start) {
        asked << prompt << start;
        return QStringLiteral("/chosen/folder");
    };
    showWith(settingsFor(QStringLiteral("/start")));
    QTest::keyClick(dlg->LeOrdner, Qt::Key_Return);
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Bitte Zielverzeichnis auswählen"), QStringLiteral("/start")}));
    EXPECT_EQ(dlg->LeOrdner->text(), QStringLiteral("/chosen/folder"));
    EXPECT_EQ(QApplication::focusWidget(), dlg->LeOrdner);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(CopyDlgTest, StartChecksTheFolderAndTheEntries)
{
    struct Case
    {
        const char* what;
        QString folder;
        QMessageBox::StandardButton createAnswer;
        bool stationOnly;
        QStringList wantBoxes;
        bool folderMade;
    };
    const QString missing = tmp.filePath(QStringLiteral("neu/a/b"));
    // Cleared so that the blank folder in the first case stays empty instead of being filled with
    // the default target.
    defaultTarget.clear();
    const Case cases[] = {
        {"no folder",
         QStringLiteral("   "),
         QMessageBox::Yes,
         false,
         {"Es ist noch kein Zielordner ausgewählt!"},
         false},
        {"missing, not made",
         missing,
         QMessageBox::No,
         false,
         {"Der Zielordner existiert nicht! Soll er angelegt werden?"},
         false},
        {"missing, made; only stations",
         missing,
         QMessageBox::Yes,
         true,
         {"Der Zielordner existiert nicht! Soll er angelegt werden?",
          "Es wurden keine Audiodateien gefunden!"},
         true},
    };
    // The order of the cases matters. The "missing" folder must not exist in the first two cases,
    // and only the last case creates it, with its parents "neu/a".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        playlist.Clear();
        auto station = std::make_unique<TAudioFile>();
        // A station entry made from a URL is not an audio file. In the last case the playlist
        // holds only this, so the check after creating the folder finds nothing to copy.
        station->GetAudioData(QStringLiteral("http://127.0.0.1:1/s"), QStringLiteral("Sender"));
        playlist.Add(std::move(station));
        if (!c.stationOnly) addFile(QStringLiteral("a.mp3"));
        // The answer captures c by reference, which stays valid for the whole iteration it is used
        // in.
        answers = {{QStringLiteral("Der Zielordner existiert nicht"), [&] { return c.createAnswer; }}};
        showWith(settingsFor(c.folder));
        dlg->BtnStartStop->click();
        QStringList texts;
        for (const Box& b : boxes)
            texts << b.text;
        EXPECT_EQ(texts, c.wantBoxes);
        EXPECT_EQ(QFileInfo(missing).isDir(), c.folderMade);
        // After every refusal the button's tag is back at 0 and no job has started.
        EXPECT_EQ(dlg->StartStopTag(), 0);
        EXPECT_FALSE(TCopyEx::Running());
        // The dialog is hidden rather than closed, so the same dialog is shown again for the next
        // case.
        dlg->hide();
    }
}

TEST_F(CopyDlgTest, ARunCopiesShowsProgressAndEndsWithTheStatusFocused)
{
    for (int i = 0; i < 3; ++i)
        addFile(QStringLiteral("%1.mp3").arg(i));
    const QString target = tmp.filePath(QStringLiteral("ziel"));
    QDir().mkpath(target);
    showWith(settingsFor(target));
    dlg->BtnStartStop->setFocus();
    // Return on the focused start button starts the run, and its caption changes to "&Stoppen"
    // before any file is copied.
    QTest::keyClick(dlg->BtnStartStop, Qt::Key_Return);
    EXPECT_EQ(dlg->BtnStartStop->text(), QStringLiteral("&Stoppen"));
    ASSERT_TRUE(waitStatus(QStringLiteral("Fertig")));
    EXPECT_EQ(dlg->BtnStartStop->text(), QStringLiteral("&Starten"));
    // When the run ends, focus moves to the status label, so its text is read.
    EXPECT_EQ(QApplication::focusWidget(), dlg->StStatus);
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(dlg->isVisible());

    // With "close after copying" the dialog closes itself.
    dlg->CbCloseWindow->setChecked(true);
    dlg->BtnStartStop->click();
    ASSERT_TRUE(sonavo::test::WaitUntil([&] { return !dlg->isVisible(); }));
    EXPECT_FALSE(dlg->BtnStartStop->isEnabled());
}

TEST_F(CopyDlgTest, QuestionsOfTheRunStopAndClosingWhileRunning)
{
    addFile(QStringLiteral("a.mp3"));
    auto gone = std::make_unique<TAudioFile>();
    gone->SetAudioType(sonavo::library::at_File);
    // This entry has a path but no file on disk, so the run stops at it and asks a question.
    gone->SetPfad(tmp.filePath(QStringLiteral("src/gone.mp3")));
    playlist.Add(std::move(gone));
    addFile(QStringLiteral("c.mp3"));
    const QString target = tmp.filePath(QStringLiteral("ziel"));
    QDir().mkpath(target);

    // OK goes on past the missing file.
    showWith(settingsFor(target));
    // Box returns Ok when no answer matches, so the run goes past the missing file and copies both
    // neighbours.
    dlg->BtnStartStop->click();
    ASSERT_TRUE(waitStatus(QStringLiteral("Fertig")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Audiodatei \"%1\" wurde nicht gefunden!\n\"OK\" setzt fort; "
                                            "\"Abbrechen\" bricht ab")
                                 .arg(tmp.filePath(QStringLiteral("src/gone.mp3"))));
    EXPECT_EQ(QDir(target).entryList(QDir::Files), (QStringList{"a.mp3", "c.mp3"}));

    // "&Stoppen" while the run waits at its question: the run ends cancelled.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    boxes.clear();
    // The answer clicks Stop while the question is open, and the caption changes back at once.
    // Only a.mp3, the file before the missing one, gets copied.
    answers = {{QStringLiteral("Die Audiodatei"), [&] {
                    EXPECT_EQ(dlg->BtnStartStop->text(), QStringLiteral("&Stoppen"));
                    dlg->BtnStartStop->click();
                    EXPECT_EQ(dlg->BtnStartStop->text(), QStringLiteral("&Starten"));
                    return QMessageBox::Ok;
                }}};
    dlg->BtnStartStop->click();
    ASSERT_TRUE(waitStatus(QStringLiteral("Abgebrochen")));
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"a.mp3"});

    // Closing while running asks; No keeps the dialog, Yes closes it and cancels the run.
    boxes.clear();
    int closeAsked = 0;
    // The first close asks the close question and the answer No keeps the dialog visible; the
    // second close gets Yes and hides it. closeAsked counts both questions.
    answers = {{QStringLiteral("Die Audiodatei"),
                [&] {
                    dlg->close();
                    EXPECT_TRUE(dlg->isVisible());
                    dlg->close();
                    EXPECT_FALSE(dlg->isVisible());
                    return QMessageBox::Ok;
                }},
               {QStringLiteral("Soll der Kopiervorgang abgebrochen werden?"),
                [&] { return ++closeAsked == 1 ? QMessageBox::No : QMessageBox::Yes; }}};
    dlg->BtnStartStop->click();
    ASSERT_TRUE(sonavo::test::WaitUntil([] { return !TCopyEx::Running(); }));
    EXPECT_EQ(closeAsked, 2);
    // Closing with Yes has set the job's cancel request.
    EXPECT_TRUE(job.CancelRequested());
}

TEST_F(CopyDlgTest, AQuestionAfterTheDialogIsGoneCountsAsAbbrechen)
{
    addFile(QStringLiteral("a.mp3"));
    auto gone = std::make_unique<TAudioFile>();
    gone->SetAudioType(sonavo::library::at_File);
    gone->SetPfad(tmp.filePath(QStringLiteral("src/gone.mp3")));
    playlist.Add(std::move(gone));
    addFile(QStringLiteral("c.mp3"));
    const QString target = tmp.filePath(QStringLiteral("ziel"));
    QDir().mkpath(target);
    // Fails the test if the question is ever shown, because after the dialog is freed the question
    // must not reach Box.
    answers = {{QStringLiteral("Die Audiodatei"), [&] {
                    ADD_FAILURE() << "asked after the dialog was freed";
                    return QMessageBox::Ok;
                }}};
    showWith(settingsFor(target));
    dlg->BtnStartStop->click();
    // The worker waits for this thread to take its first report: the dialog is freed before.
    dlg.reset();
    ASSERT_TRUE(sonavo::test::WaitUntil([] { return !TCopyEx::Running(); }));
    // Only a.mp3 arrives, so the run ended at the missing file as if the answer had been
    // Abbrechen.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"a.mp3"});
}

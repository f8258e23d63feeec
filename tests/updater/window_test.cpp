// The updater window offscreen: its controls, what it hands to the screen reader, and its keys.
#include "updater/handover.h"
#include "updater/renovo_window.h"

#include "qt_wait.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sonavo::updater;

namespace {
// Builds a TForm1 over a throwaway work folder and records what it would say or show instead of
// using a screen reader or dialogs; the form keeps pointers into this object through the lambdas,
// so it must outlive the form.
struct WindowRun
{
    QTemporaryDir temp;
    QStringList infos;
    QStringList spoken;
    std::unique_ptr<TForm1> form;

    explicit WindowRun(const QStringList& arguments)
    {
        // One runtime folder is shared by every WindowRun in the process, made private (0700) and
        // put into XDG_RUNTIME_DIR before the form is built.
        static QTemporaryDir runtime;
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        TRunEnvironment env;
        env.arguments = arguments;
        env.updaterExecutable = temp.filePath(QStringLiteral("Renovo"));
        env.workFolder = temp.path();
        // Each spoken text is recorded in order; any call that asks to interrupt current speech
        // fails the test.
        form = std::make_unique<TForm1>(env, [this](const QString& text, bool interrupt) {
            EXPECT_FALSE(interrupt);
            spoken.append(text);
        });
        form->showInfo = [this](const QString& t) { infos.append(t); };
        // Every yes/no question is answered with no, so a run never waits on a dialog.
        form->askYesNo = [](const QString&) { return false; };
    }
};
} // namespace

TEST(RenovoWindow, ControlsAreNamedAndTheStatusLineIsSpokenOnce)
{
    WindowRun w({QStringLiteral("Sonavo.cfg")});
    TForm1& form = *w.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sonavo - Renovo V1.44"));
    auto buttons = form.findChildren<QPushButton*>();
    // Exactly two buttons; their captions are sorted before comparing, so the order findChildren
    // returns does not matter.
    ASSERT_EQ(buttons.size(), 2);
    QStringList captions;
    for (auto* b : buttons)
        captions.append(b->text());
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Abbrechen"), QStringLiteral("&Minimieren")}));
    auto* status = form.findChild<QLineEdit*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->accessibleName(), QStringLiteral("Status"));
    EXPECT_EQ(status->text(), QStringLiteral("Lade Konfigurationsdatei..."));
    EXPECT_NE(form.findChild<QProgressBar*>(), nullptr);

    form.show();
    form.activateWindow();
    // The form is made active first, so the status changes below can be spoken.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.SetStatusText(QStringLiteral("  Verbinde mit Update-Server...  "));
    form.SetStatusText(QStringLiteral("Verbinde mit Update-Server..."));
    form.SetStatusText(QString());
    // Of the three calls, only one text is spoken: the padded text is spoken trimmed, the same
    // text again is not repeated, and the empty text is not spoken, though it still clears the
    // line.
    EXPECT_EQ(w.spoken, QStringList{QStringLiteral("Verbinde mit Update-Server...")});
    EXPECT_EQ(form.StatusText(), QString());

    form.HideToTray();
    // Which outcome is expected depends on whether the desktop offers a system tray.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // In the tray nothing is spoken.
        form.SetStatusText(QStringLiteral("Erstelle Downloadliste..."));
        EXPECT_EQ(w.spoken.size(), 1);
        EXPECT_FALSE(form.isVisible());
    } else {
        // Without a tray the window stays reachable, minimised.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.isMinimized());
    }
}

TEST(RenovoWindow, WithoutHandOverFileTheRunEndsWithItsMessageAndEscapeCloses)
{
    WindowRun w({QStringLiteral("Fehlt.cfg")});
    w.form->StartRun();
    // Polls for up to 10000 ms until the run has hidden the form; "Fehlt.cfg" has no hand-over
    // file, so the run fails while loading it.
    ASSERT_TRUE(sonavo::test::WaitUntil([&] { return !w.form->isVisible(); }, 10000));
    EXPECT_EQ(w.infos, QStringList{QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!")});
    EXPECT_EQ(w.form->Run().Status, TRunStatus::Error);

    WindowRun idle({QStringLiteral("Sonavo.cfg")});
    idle.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(idle.form.get()));
    // Escape on a form that was never started marks the run as cancelled and hides the window.
    QTest::keyClick(idle.form.get(), Qt::Key_Escape);
    EXPECT_TRUE(idle.form->Run().CancelS);
    EXPECT_FALSE(idle.form->isVisible());
}

TEST(RenovoProgram, SecondStartForTheSameProgramEndsAtOnce)
{
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // TMPDIR and XDG_RUNTIME_DIR both point at the throwaway folder, so the instance file and any
    // temporary files of both processes stay there.
    env.insert(QStringLiteral("TMPDIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = QStringLiteral(SONAVO_PROGRAM_DIR "/Renovo");
    // The first one stays with its message box: the hand-over file is missing.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {QStringLiteral("Sonavo.cfg")});
    ASSERT_TRUE(first.waitForStarted());
    // The first process counts as registered once a file appears under Sonavo/instances.
    ASSERT_TRUE(sonavo::test::WaitUntil([&] {
        return QDir(runtime.path() + QStringLiteral("/Sonavo/instances")).entryList(QDir::Files).size() > 0;
    }));
    QProcess second;
    second.setProcessEnvironment(env);
    // The second start names the same configuration file; it must end on its own with exit code 0
    // while the first keeps running.
    second.start(program, {QStringLiteral("Sonavo.cfg"), QStringLiteral("/M")});
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first process would otherwise wait on its message box, so it is killed.
    first.kill();
    first.waitForFinished();
}

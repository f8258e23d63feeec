// Whole updater runs against update servers this test starts on 127.0.0.1 (FTP listing, HTTPS
// downloads with a test certificate authority), with a signed update tree and an installation folder
// of its own. The main program is stood in for by a registered window and its named mutex, closed
// through the same messages.
#include "platform/named_mutex.h"
#include "platform/program_instance.h"
#include "platform/registry_store.h"
#include "updater/handover.h"
#include "updater/text_lines.h"
#include "updater/update_run.h"

#include "qt_wait.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

using namespace sonavo;
using namespace sonavo::updater;
using namespace sonavo::updater::test;

namespace {

// The main program's named mutex. A NamedMutex with this name makes a run see the main program as
// running, and the same name is the first field of every hand-over file these tests write.
const QString Mutex = QStringLiteral("Sonavo V1.02");
// Caption of the registered main window in UpdatesTheInstallationAndClosesTheRunningProgram, and
// the second field of the hand-over file.
const QString Caption = QStringLiteral("party.m3u - Sonavo V1.02");

// Starts command[0] with the rest as its arguments, optionally in `dir`, and waits up to 60 s. It
// returns true only for a normal exit with code 0, so a timeout, a crash or a failing tool all
// count as failure. `command` must not be empty.
bool run(const QStringList& command, const QString& dir = {})
{
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(command[0], command.mid(1));
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What the window would show, recorded; questions are answered from `answers` (default: yes).
struct Recorder
{
    QStringList statusLines;
    QStringList infos;
    QStringList questions;
    // Consumed front to back by askYesNo; once it is empty, every further question gets yes.
    QList<bool> answers;
    // Program and arguments of each startProgram call. Nothing is launched; the callback only
    // records and reports success.
    QList<QPair<QString, QStringList>> started;
    // Set by closeWindow. RunUpdater waits for it, so a run that never closes its window fails the
    // wait after 240 s.
    bool closed = false;
};

} // namespace

// Each test gets a fresh temporary root holding an installation (inst), a server tree (srv), a
// shared temporary folder (temp) and a private work folder (priv). Loop tests reset it per case by
// calling TearDown and then SetUp.
class UpdateRunTest : public ::testing::Test
{
public:
    // Runs once for the whole suite. The QTemporaryDir is static, so the folder lives until the
    // program ends and stays valid for every test, and it is narrowed to owner-only access.
    static void SetUpTestSuite()
    {
        // Locks and window registrations of this test stay in a private folder of its own.
        static QTemporaryDir runtime(QStringLiteral(SONAVO_TEST_TMP "/updater-runtime-XXXXXX"));
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        // Both variables point at the same folder and are set before any test creates a NamedMutex
        // or ProgramInstance.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("SONAVO_SYSTEM_DIR", QFile::encodeName(runtime.path()));
    }

    // All folder paths end in '/', so plain concatenation such as inst + "Sonavo" yields a file
    // inside them.
    void SetUp() override
    {
        // QTemporaryDir fails when its parent folder is missing, so SONAVO_TEST_TMP is created
        // first.
        QDir().mkpath(QStringLiteral(SONAVO_TEST_TMP));
        // Replacing the unique_ptr destroys the previous QTemporaryDir, which removes the previous
        // case's whole tree when a loop calls SetUp again.
        root = std::make_unique<QTemporaryDir>(QStringLiteral(SONAVO_TEST_TMP "/updater-XXXXXX"));
        // An ASSERT in a void function only returns from SetUp, so the path assignments below are
        // skipped when the folder could not be made.
        ASSERT_TRUE(root->isValid());
        inst = root->filePath(QStringLiteral("opt/sonavo/"));
        srv = root->filePath(QStringLiteral("srv/"));
        temp = root->filePath(QStringLiteral("tmp/"));
        priv = root->filePath(QStringLiteral("private/"));
        QDir().mkpath(temp);
        // priv plays the user's private work folder and is narrowed to 0700 on the next line. temp
        // keeps its default mode and plays the shared temporary folder that
        // HandOverFilesThatAreNotOursAreRefused plants files in.
        QDir().mkpath(priv);
        ::chmod(QFile::encodeName(priv).constData(), 0700);

        // The installation as installed: programs, data, the update key and the server settings.
        WriteFile(inst + QStringLiteral("Sonavo"), "old program 1.0");
        ::chmod(QFile::encodeName(inst + QStringLiteral("Sonavo")).constData(), 0755);
        // Only a text file. RunUpdater passes this path as updaterExecutable, and
        // NewUpdaterHandsOverToTheSecondExecutable expects "updater 1" to survive the first run.
        WriteFile(inst + QStringLiteral("Renovo"), "updater 1");
        // Identical to the server's copy, so this file is one the update leaves as it is.
        WriteFile(inst + QStringLiteral("Effekte/Tusch.ogg"), "tusch");
        // Exists only in the installation. The job file's "s Plugins\" line is expected to remove
        // it on success, and ExpectOldInstallation checks that it survives every refused run.
        WriteFile(inst + QStringLiteral("Plugins/alt.so"), "old plugin");
        // A new Ed25519 key pair per SetUp, so a reset case never inherits an earlier key. The
        // private half stays in the root, outside the installation.
        ASSERT_TRUE(run({QStringLiteral("openssl"), QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                         QStringLiteral("ed25519"), QStringLiteral("-out"),
                         root->filePath(QStringLiteral("key.pem"))}));
        // The public half goes into the installation as update-key.pub; this is the key the test
        // expects signatures to be checked against.
        ASSERT_TRUE(run({QStringLiteral("openssl"), QStringLiteral("pkey"), QStringLiteral("-in"),
                         root->filePath(QStringLiteral("key.pem")), QStringLiteral("-pubout"),
                         QStringLiteral("-out"), inst + QStringLiteral("update-key.pub")}));

        // The update on the server.
        WriteFile(srv + QStringLiteral("Sonavo/Sonavo"), "new program");
        WriteFile(srv + QStringLiteral("Sonavo/Effekte/Tusch.ogg"), "tusch");
        // A name containing blanks, which the first test also looks up in Renovo.dat.
        WriteFile(srv + QStringLiteral("Sonavo/Effekte/Neu mit Blank.ogg"), "neu");
        // One job line with a backslash path and a CRLF ending. After a completed run neither the
        // job file nor the old Plugins contents remain in the installation.
        WriteFile(srv + QStringLiteral("Sonavo/Renovo.job"), "s Plugins\\\r\n");
        WriteFile(srv + QStringLiteral("Sonavo/Plugins/neu.so"), "new plugin");
        WriteFile(srv + QStringLiteral("Sonavo/Sonavo.version"),
                  "FileVersion=1.0.2.0\nLegalCopyright=Sonavo\n");
        // An empty second signed tree. Sign always lists it, and
        // NewUpdaterHandsOverToTheSecondExecutable fills it with new updater files.
        QDir().mkpath(srv + QStringLiteral("Renovo"));
    }

    // Also called by hand before SetUp in the loop tests. StopServers returns at once when no
    // server runs.
    void TearDown() override { StopServers(); }

    // Runs sign-update with `options` first, then the key (key.pem when `key` is empty), the
    // output manifest path and the two trees. The signature ends up in Sonavo.manifest.sig, which
    // tests remove or copy. Files written after this call are outside the signature, and the
    // refusal cases rely on that.
    void Sign(const QString& key = {}, const QStringList& options = {})
    {
        ASSERT_TRUE(run(QStringList{QStringLiteral(SONAVO_SOURCE_DIR "/scripts/sign-update")} + options +
                        QStringList{key.isEmpty() ? root->filePath(QStringLiteral("key.pem")) : key,
                                    srv + QStringLiteral("Sonavo.manifest"), srv + QStringLiteral("Renovo"),
                                    srv + QStringLiteral("Sonavo")}));
    }

    // Explicit FTPS and HTTPS, as installations use them; `plain`: an FTP server without TLS.
    void StartServers(bool plain = false)
    {
        // The server script prints one JSON line on stdout with "ftp", "https" and "ca".
        // Everything below waits for that line and reads from it.
        servers = std::make_unique<QProcess>();
        QDir().mkpath(root->filePath(QStringLiteral("certs")));
        QStringList arguments{QStringLiteral(SONAVO_SOURCE_DIR "/tests/updater/update_servers.py"),
                              QStringLiteral("--root"), srv, QStringLiteral("--certs"),
                              root->filePath(QStringLiteral("certs"))};
        if (plain) arguments.append(QStringLiteral("--plain"));
        // A fixed interpreter path, so these tests need python3 at /usr/bin.
        servers->start(QStringLiteral("/usr/bin/python3"), arguments);
        ASSERT_TRUE(servers->waitForStarted());
        // Waits up to 60 s for a complete line. On timeout the script's stderr is attached to the
        // failure message.
        ASSERT_TRUE(sonavo::test::WaitUntil([&] { return servers->canReadLine(); }, 60000))
            << servers->readAllStandardError().toStdString();
        const QJsonObject ports = QJsonDocument::fromJson(servers->readLine()).object();
        ftpPort = ports[QStringLiteral("ftp")].toInt();
        httpsPort = ports[QStringLiteral("https")].toInt();
        caFile = ports[QStringLiteral("ca")].toString();
        // The ports start at 1; a missing or non-numeric "ftp" value gives 0 and stops the test
        // here.
        ASSERT_GT(ftpPort, 0);
        // A plain server gets settings that allow plain connections.
        // UnencryptedServersOnlyWhenTheSettingsAllowThem rewrites them afterwards with
        // AllowPlain=0.
        WriteSettings(QStringLiteral("geheim"), {}, plain);
    }

    // Closing the script's standard input is the first request to end. If the script has not
    // finished within 5 s it is killed and waited for again. reset() makes a second call return
    // early.
    void StopServers()
    {
        if (!servers) return;
        servers->closeWriteChannel();
        if (!servers->waitForFinished(5000)) servers->kill();
        servers->waitForFinished(5000);
        servers.reset();
    }

    void WriteSettings(const QString& password = QStringLiteral("geheim"), const QString& fallback = {},
                       bool allowPlain = true)
    {
        // The file holds the FTP password, so it is narrowed to 0600 after writing.
        // UnattendedRunsReportThroughExitCodes checks that the password "geheim" never reaches the
        // output.
        const QString conf = inst + QStringLiteral("Renovo.conf");
        WriteFile(conf,
                  QStringLiteral("FtpUrl=ftp://127.0.0.1:%1\nFtpUser=renovo\nFtpPassword=%2\n"
                                 "HttpUrl=https://127.0.0.1:%3\nFallbackUrl=%4\nCaFile=%5\nAllowPlain=%6\n"
                                 "WebUrl=https://sonavo.invalid/\n")
                      .arg(ftpPort)
                      .arg(password)
                      .arg(httpsPort)
                      .arg(fallback, caFile)
                      .arg(allowPlain ? 1 : 0)
                      .toUtf8());
        ::chmod(QFile::encodeName(conf).constData(), 0600);
    }

    // Writes Sonavo.cfg into the work folder with the main program's mutex, caption, program path
    // and folder name. A run that removes Sonavo.cfg needs another HandOver before the next run.
    void HandOver()
    {
        SonavoCfgData data{Mutex,
                           Caption,
                           inst + QStringLiteral("Sonavo"),
                           QStringLiteral("Sonavo"),
                           12,
                           QStringLiteral("DejaVu Sans")};
        ASSERT_EQ(WriteSonavoCfg(data, priv), WriteCfgResult::Ok);
    }

    // One updater run to its end, as `exe` ("Renovo" or "Renovo2") with these arguments.
    void RunUpdater(const QStringList& arguments = {QStringLiteral("Sonavo.cfg")},
                    const QString& exe = QStringLiteral("Renovo"))
    {
        // The answers a test sets before calling are saved across the reset of the recorder, so
        // they reach this run's askYesNo.
        const QList<bool> answers = rec.answers; // set by the test before the run
        rec = Recorder{};
        rec.answers = answers;
        TRunEnvironment env;
        env.arguments = arguments;
        env.updaterExecutable = inst + exe;
        env.workFolder = priv;
        // A short pause keeps runs fast. The download deadline is set only when a test gave one;
        // otherwise the run keeps its own default.
        env.pauseMs = 5;
        if (deadlineMs > 0) env.downloadDeadlineMs = deadlineMs;
        TUpdaterUi ui;
        ui.setStatusText = [this](const QString& t) { rec.statusLines.append(t); };
        ui.showInfo = [this](const QString& t) { rec.infos.append(t); };
        ui.askYesNo = [this](const QString& t) {
            rec.questions.append(t);
            // swapHook fires inside the close-the-main-program question, before the answer is
            // returned, which is the point where FilesChangedAfterTheirCheckAreNotInstalled swaps
            // a downloaded file.
            if (swapHook && t.contains(QLatin1String("muss beendet werden"))) swapHook();
            return rec.answers.isEmpty() ? true : rec.answers.takeFirst();
        };
        // Lets queued Qt events, such as the main window's messages, be delivered while the run
        // waits.
        ui.processEvents = [] { QCoreApplication::processEvents(); };
        ui.startProgram = [this](const QString& p, const QStringList& a) {
            rec.started.append({p, a});
            return true;
        };
        // closeWindow has to be built before the TUpdateRun exists. It therefore reaches the
        // runner through this local pointer, which is filled in right after construction and
        // before Start.
        TUpdateRun* runner = nullptr;
        ui.closeWindow = [this, &runner] {
            runner->Close(false);
            rec.closed = true;
        };
        // Replacing updateRun destroys the previous run. Tests read Status and StartUpdater2S from
        // the new one after the wait.
        updateRun = std::make_unique<TUpdateRun>(env, ui);
        runner = updateRun.get();
        updateRun->Start();
        // The run ends by calling closeWindow, so `closed` is the only sign that the run has
        // finished.
        ASSERT_TRUE(sonavo::test::WaitUntil([this] { return rec.closed; }, 240000));
    }

    // Paths of all regular and hidden files below `folder`, relative to it and sorted. Folders
    // themselves are not listed.
    QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // Checks that the old program and old plugin are intact and the new file is absent. It also
    // checks that no ".renovo-new" or ".part" leftover exists anywhere below the installation.
    void ExpectOldInstallation()
    {
        EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "old program 1.0");
        EXPECT_EQ(ReadFile(inst + QStringLiteral("Plugins/alt.so")), "old plugin");
        EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Effekte/Neu mit Blank.ogg")));
        for (const QString& f : FilesBelow(inst))
            EXPECT_FALSE(f.contains(QLatin1String(".renovo-new")) || f.endsWith(QLatin1String(".part")))
                << f.toStdString();
    }

    std::unique_ptr<QTemporaryDir> root;
    // Folder paths are set per test in SetUp. caFile comes from the server script and stays empty
    // when no server runs.
    QString inst, srv, temp, priv, caFile;
    // Port 1 is the value before StartServers.
    int ftpPort = 1, httpsPort = 1;
    std::unique_ptr<QProcess> servers;
    std::unique_ptr<TUpdateRun> updateRun;
    Recorder rec;
    std::function<void()> swapHook; // runs when the run asks to close the main program
    qint64 deadlineMs = 0;          // all downloads of a run together; 0: the program's own
};

// The full success path: signed tree, FTPS/HTTPS servers, a hand-over file, and a running main
// window that must be closed before files are replaced.
TEST_F(UpdateRunTest, UpdatesTheInstallationAndClosesTheRunningProgram)
{
    Sign();
    StartServers();
    HandOver();
    // The running main program: its mutex and its window, which closes on message 1124.
    auto mutex = std::make_unique<platform::NamedMutex>(Mutex);
    platform::ProgramInstance mainWindow;
    ASSERT_TRUE(mainWindow.start(Caption));
    QList<int> received;
    // Records every message number in order. On WM_PROGRAM_CLOSE the window stops and the mutex is
    // released.
    QObject::connect(&mainWindow, &platform::ProgramInstance::messageReceived,
                     [&](int message, qint64, qint64, qint64*) {
                         received.append(message);
                         if (message == platform::WM_PROGRAM_CLOSE) {
                             mainWindow.stop();
                             mutex.reset();
                         }
                     });

    // The installer's uninstall entry, and one of another installation that stays as it is.
    platform::RegistryStore hklm(platform::RegistryHive::LocalMachine);
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sonavo_is1");
    const QString other =
        QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sonavo_is1");
    // Both keys are cleared first, so values from an earlier test or run cannot affect what the
    // update rewrites.
    hklm.deleteKey(key);
    hklm.deleteKey(other);
    // InstallLocation ties this uninstall entry to the test installation. The three values below
    // hold the old release and are expected to become "Sonavo V1.02", "1.02" and 2.
    hklm.writeString(key, QStringLiteral("InstallLocation"), inst);
    hklm.writeString(key, QStringLiteral("DisplayName"), QStringLiteral("Sonavo V1.01"));
    hklm.writeString(key, QStringLiteral("DisplayVersion"), QStringLiteral("1.01"));
    hklm.writeInteger(key, QStringLiteral("MinorVersion"), 1);

    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(hklm.readString(key, QStringLiteral("DisplayName")), QStringLiteral("Sonavo V1.02"));
    EXPECT_EQ(hklm.readString(key, QStringLiteral("DisplayVersion")), QStringLiteral("1.02"));
    EXPECT_EQ(hklm.readInteger(key, QStringLiteral("MinorVersion")), 2);
    // Publisher is never written, so the update must not create values that did not exist.
    EXPECT_FALSE(hklm.readString(key, QStringLiteral("Publisher")).has_value())
        << "only values that exist change";
    // The window is first brought to the front and then told to close, in that order.
    EXPECT_EQ(received, (QList<int>{platform::WM_PROGRAM_SETFOCUS, platform::WM_PROGRAM_CLOSE}));
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
    EXPECT_TRUE(QFileInfo(inst + QStringLiteral("Sonavo")).isExecutable()) << "the program stays executable";
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Effekte/Neu mit Blank.ogg")), "neu");
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Plugins/neu.so")), "new plugin");
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Plugins/alt.so"))) << "the job file cleans Plugins";
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Renovo.job")));
    EXPECT_FALSE(QDir(priv + QStringLiteral("Sonavo")).exists()) << "the download folder is removed";
    EXPECT_FALSE(QFile::exists(priv + QStringLiteral("Sonavo.cfg")));
    // Exactly two questions: closing the main program, then starting it after success. Both are
    // answered yes by default.
    ASSERT_EQ(rec.questions.size(), 2);
    EXPECT_TRUE(rec.questions[0].startsWith(QStringLiteral("\"Sonavo V1.02\" muss beendet werden")));
    EXPECT_EQ(rec.questions[1], QStringLiteral("Die Aktualisierung von \"Sonavo\" wurde erfolgreich "
                                               "abgeschlossen!\nSoll das Programm gestartet werden?"));
    ASSERT_EQ(rec.started.size(), 1);
    EXPECT_EQ(rec.started[0].first, inst + QStringLiteral("Sonavo"));
    EXPECT_TRUE(rec.statusLines.contains(QStringLiteral("Beende Hauptprogramm...")));
    EXPECT_TRUE(rec.statusLines.contains(QStringLiteral("Neue Daten werden kopiert...")));
    // Renovo.dat lists full paths of installed files. The new file with blanks must appear there.
    const QStringList uninstall = *readLineFile(inst + QStringLiteral("Renovo.dat"));
    EXPECT_TRUE(uninstall.contains(inst + QStringLiteral("Effekte/Neu mit Blank.ogg")));

    // A second run finds nothing new: the installed files carry the server's times.
    HandOver();
    // Second run on the same installation with the servers still up. It ends as UpToDate and only
    // offers to start the program.
    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::UpToDate);
    ASSERT_EQ(rec.questions.size(), 1);
    EXPECT_EQ(rec.questions[0],
              QStringLiteral("\"Sonavo\" ist bereits aktuell!\nSoll das Programm gestartet werden?"));
}

// Each case damages an otherwise valid update after signing, or signs something that must still be
// refused, and expects an error with the installation unchanged.
TEST_F(UpdateRunTest, RefusedUpdatesInstallNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(UpdateRunTest*)> spoil;
        // Cases without a message only require some error text.
        const char* message = nullptr; // the error shown, when it is a particular one
    } cases[] = {
        {"a file changed after signing",
         [](UpdateRunTest* t) { WriteFile(t->srv + QStringLiteral("Sonavo/Sonavo"), "evil program"); }},
        {"a file added after signing",
         [](UpdateRunTest* t) { WriteFile(t->srv + QStringLiteral("Sonavo/libevil.so"), "evil"); }},
        {"no signature",
         [](UpdateRunTest* t) { QFile::remove(t->srv + QStringLiteral("Sonavo.manifest.sig")); }},
        {"signed with another key",
         [](UpdateRunTest* t) {
             const QString other = t->root->filePath(QStringLiteral("other.pem"));
             run({QStringLiteral("openssl"), QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                  QStringLiteral("ed25519"), QStringLiteral("-out"), other});
             // The tree is re-signed with a key that is not the installed update-key.pub.
             t->Sign(other);
         }},
        {"a release older than the installed one (a replayed manifest)",
         [](UpdateRunTest* t) {
             WriteFile(t->inst + QStringLiteral("Sonavo.version"), "FileVersion=2.0.0.0\n");
         },
         "Die Aktualisierung auf dem Server ist älter als die installierte Version!"},
        {"an expired manifest",
         [](UpdateRunTest* t) {
             // A validity of 0 days makes the manifest expired when it is checked.
             t->Sign({}, {QStringLiteral("--days"), QStringLiteral("0")});
         },
         "Die Aktualisierung auf dem Server ist abgelaufen!"},
        {"the manifest of another program",
         [](UpdateRunTest* t) {
             t->Sign({}, {QStringLiteral("--product"), QStringLiteral("Anders")});
         }},
        {"a listed file the server withholds",
         [](UpdateRunTest* t) { QFile::remove(t->srv + QStringLiteral("Sonavo/Plugins/neu.so")); },
         "Die Aktualisierung auf dem Server ist unvollständig!"},
        {"a signed archive with ../ inside",
         [](UpdateRunTest* t) {
             // The archive is added after the first Sign, so Sign is called again. The signature
             // is valid, and only the "../../Sonavo" entry must cause the refusal.
             MakeZip(t->srv + QStringLiteral("Sonavo/Daten.zip"),
                     {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("../../Sonavo"), "evil"}});
             t->Sign();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the fixture per case: servers stopped, a new root, a new key pair and a fresh
        // server tree.
        TearDown();
        SetUp();
        // Signing happens before spoil, so damage done in spoil is not covered by the signature
        // unless the case signs again.
        Sign();
        c.spoil(this);
        StartServers();
        HandOver();
        RunUpdater();
        EXPECT_EQ(updateRun->Status, TRunStatus::Error);
        ASSERT_FALSE(rec.infos.isEmpty());
        if (c.message) {
            EXPECT_EQ(rec.infos[0], QString::fromUtf8(c.message));
        }
        ExpectOldInstallation();
        // Whatever fails, the last question is the error question. The only program that may be
        // started afterwards is the old main program.
        EXPECT_TRUE(
            rec.questions.last().startsWith(QStringLiteral("Ein Fehler trat bei der Aktualisierung von "
                                                           "\"Sonavo\" auf!")));
        EXPECT_TRUE(rec.started.isEmpty() || rec.started[0].first == inst + QStringLiteral("Sonavo"));
    }
}

TEST_F(UpdateRunTest, ServerGoneMidDownloadLeavesNoPartialFiles)
{
    // 300000 bytes, large enough to be cut off in the middle of the transfer.
    WriteFile(srv + QStringLiteral("Sonavo/Gross.bin"), QByteArray(300000, 'g'));
    Sign();
    // Written after signing and outside both signed trees, so it is not in the manifest. Its
    // content names the download path of Gross.bin.
    WriteFile(srv + QStringLiteral(".cut"), "/updates/Sonavo/Gross.bin");
    StartServers();
    HandOver();
    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_TRUE(rec.infos.contains(
        QStringLiteral("Es ist ein Fehler beim Herunterladen der Aktualisierung aufgetreten!")));
    ExpectOldInstallation();
    // No partial Gross.bin may remain in the download folder.
    for (const QString& f : FilesBelow(priv + QStringLiteral("Sonavo")))
        EXPECT_FALSE(f.contains(QLatin1String("Gross"))) << f.toStdString();
}

// Each control file makes the server misbehave on Gross.bin. `says` is the only info expected for
// that case.
TEST_F(UpdateRunTest, MisbehavingDownloadsEndWithAClearError)
{
    struct Case
    {
        const char* control;
        const char* says;
    } cases[] = {
        {".endless", "Eine Datei der Aktualisierung ist größer als angegeben!"},
        {".trickle", "Der Download der Aktualisierung hat zu lange gedauert!"},
        {".redirect",
         "Der Server hat den Download auf eine andere Adresse umgeleitet! Umleitungen werden nicht "
         "befolgt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        TearDown();
        SetUp();
        WriteFile(srv + QStringLiteral("Sonavo/Gross.bin"), QByteArray(300000, 'g'));
        Sign();
        WriteFile(srv + QString::fromLatin1(c.control), "/updates/Sonavo/Gross.bin");
        StartServers();
        HandOver();
        // A short overall download deadline, so the ".trickle" case ends within seconds instead of
        // waiting for the default.
        deadlineMs = 8000;
        RunUpdater();
        EXPECT_EQ(updateRun->Status, TRunStatus::Error);
        // Exactly one info, so a follow-up error message would also fail the case.
        EXPECT_EQ(rec.infos, QStringList{QString::fromUtf8(c.says)});
        ExpectOldInstallation();
        for (const QString& f : FilesBelow(priv + QStringLiteral("Sonavo")))
            EXPECT_FALSE(f.contains(QLatin1String("Gross"))) << f.toStdString();
    }
}

TEST_F(UpdateRunTest, ListingWalkHasLimits)
{
    QString deep = srv + QStringLiteral("Sonavo/");
    // With k = MaxListingDepth, tief.txt sits k + 2 folders below Sonavo/. It is signed, so the
    // refusal comes from the listing limit and not from the signature.
    for (int i = 0; i < MaxListingDepth + 2; ++i)
        deep += QStringLiteral("t/");
    WriteFile(deep + QStringLiteral("tief.txt"), "deep");
    Sign();
    StartServers();
    HandOver();
    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_EQ(rec.infos,
              QStringList{QStringLiteral("Es ist ein Fehler beim Durchsuchen des Servers aufgetreten!")});
    ExpectOldInstallation();
}

// Each case leaves something from an earlier run, and the update must still complete.
TEST_F(UpdateRunTest, LeftoversOfEarlierRunsNeverBlockAnUpdate)
{
    struct Case
    {
        const char* what;
        std::function<void(UpdateRunTest*)> leave;
    } cases[] = {
        {"a stale checked list naming an installed file with another hash",
         [](UpdateRunTest* t) {
             // A checked list from an older unpack that pairs Sonavo with a hash the current files
             // do not have.
             WriteFile(t->priv + QStringLiteral("Sonavo-update.checked"),
                       ManifestFor({{QStringLiteral("Sonavo"), "an old unpacked program"}}));
         }},
        {"a refused archive in the download folder",
         [](UpdateRunTest* t) {
             // The download folder exists with owner-only access, as a run would leave it, and
             // already holds an archive with a "../" entry.
             QDir().mkpath(t->priv + QStringLiteral("Sonavo"));
             ::chmod(QFile::encodeName(t->priv + QStringLiteral("Sonavo")).constData(), 0700);
             MakeZip(t->priv + QStringLiteral("Sonavo/Alt.zip"), {{QStringLiteral("../../evil"), "evil"}});
         }},
        {"an archive whose entries carry no file type (Python's zipfile)",
         [](UpdateRunTest* t) {
             // An archive entry with raw mode 0644 and no file-type bits, signed again so the
             // archive is covered.
             MakeZip(t->srv + QStringLiteral("Sonavo/Daten.zip"),
                     {{QStringLiteral("Hilfe/liesmich.txt"), "help", false, false, false, 0644}});
             t->Sign();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Sign();
        c.leave(this);
        StartServers();
        HandOver();
        RunUpdater();
        EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
    }
    // Outside the loop only the last case's tree remains, so this checks the untyped archive entry
    // of the third case.
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Hilfe/liesmich.txt")), "help");
}

// No server is started, so the ports are still 1 and the fallback also points at port 1.
TEST_F(UpdateRunTest, NoServerAndInstallOnlyEndWithTheConnectionMessage)
{
    // Nothing listens on the ports: the FTP login fails; with /U the fallback is not tried.
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo2"), "updater 2");
    HandOver();
    WriteSettings(QStringLiteral("geheim"), QStringLiteral("https://127.0.0.1:1"));
    RunUpdater({QStringLiteral("Sonavo.cfg"), QStringLiteral("/U")});
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_EQ(rec.infos,
              QStringList{QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden!")});
    // The second updater on the server is never fetched.
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Renovo2")));
}

TEST_F(UpdateRunTest, SelfDownloadFallbackFetchesTheSecondUpdater)
{
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo2"), "updater 2");
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo"), "updater 3");
    // The velk/Renovo tree gets its own manifest, signed with the installation's key at version
    // 1.0.2.0.
    ASSERT_TRUE(
        run({QStringLiteral(SONAVO_SOURCE_DIR "/scripts/sign-update"), QStringLiteral("--version"),
             QStringLiteral("1.0.2.0"), root->filePath(QStringLiteral("key.pem")),
             srv + QStringLiteral("velk/Renovo/Renovo.manifest"), srv + QStringLiteral("velk/Renovo")}));
    StartServers();
    HandOver();
    // A wrong FTP password: the login fails and the second web host is asked.
    WriteSettings(QStringLiteral("falsch"), QStringLiteral("https://127.0.0.1:%1").arg(httpsPort));
    RunUpdater({QStringLiteral("Sonavo.cfg"), QStringLiteral("/M")});
    EXPECT_TRUE(updateRun->StartUpdater2S);
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Renovo2")), "updater 2");
    EXPECT_TRUE(QFileInfo(inst + QStringLiteral("Renovo2")).isExecutable());
    // The new main updater is left in the download folder, while Renovo2 is installed and started
    // with the hand-over file name.
    EXPECT_EQ(ReadFile(priv + QStringLiteral("Sonavo/Renovo")), "updater 3");
    ASSERT_EQ(rec.started.size(), 1);
    EXPECT_EQ(rec.started[0].first, inst + QStringLiteral("Renovo2"));
    EXPECT_EQ(rec.started[0].second, QStringList{QStringLiteral("Sonavo.cfg")});
    EXPECT_TRUE(rec.infos.isEmpty());
    // Sonavo.cfg stays for Renovo2, which is started with it as its argument.
    EXPECT_TRUE(QFile::exists(priv + QStringLiteral("Sonavo.cfg"))) << "kept for the second updater";
}

TEST_F(UpdateRunTest, FallbackWithATamperedUpdaterIsRefused)
{
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo2"), "updater 2");
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo"), "updater 3");
    ASSERT_TRUE(
        run({QStringLiteral(SONAVO_SOURCE_DIR "/scripts/sign-update"), QStringLiteral("--version"),
             QStringLiteral("1.0.2.0"), root->filePath(QStringLiteral("key.pem")),
             srv + QStringLiteral("velk/Renovo/Renovo.manifest"), srv + QStringLiteral("velk/Renovo")}));
    // Changed after signing, so the fallback download fails the check, and Renovo2 must not be
    // installed or started.
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo2"), "evil updater");
    StartServers();
    HandOver();
    WriteSettings(QStringLiteral("falsch"), QStringLiteral("https://127.0.0.1:%1").arg(httpsPort));
    RunUpdater();
    EXPECT_FALSE(updateRun->StartUpdater2S);
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Renovo2")));
    EXPECT_TRUE(rec.started.isEmpty() || rec.started[0].first == inst + QStringLiteral("Sonavo"));
}

TEST_F(UpdateRunTest, NewUpdaterHandsOverToTheSecondExecutable)
{
    // New updater files in the signed Renovo tree. The first run installs only Renovo2 and hands
    // over to it.
    WriteFile(srv + QStringLiteral("Renovo/Renovo"), "updater 2.0");
    WriteFile(srv + QStringLiteral("Renovo/Renovo2"), "updater 2.0 second");
    Sign();
    StartServers();
    HandOver();
    RunUpdater();
    EXPECT_TRUE(updateRun->StartUpdater2S);
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Renovo2")), "updater 2.0 second");
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Renovo")), "updater 1");
    ASSERT_EQ(rec.started.size(), 1);
    EXPECT_EQ(rec.started[0].first, inst + QStringLiteral("Renovo2"));
    // value(20) is the line at index 20 of the hand-over file, and gives an empty string when the
    // file is shorter.
    EXPECT_EQ(readLineFile(priv + QStringLiteral("Sonavo.cfg"))->value(20), QStringLiteral("1"));

    // The second executable finishes the update, its own file included.
    RunUpdater({QStringLiteral("Sonavo.cfg")}, QStringLiteral("Renovo2"));
    EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Renovo")), "updater 2.0");
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
}

TEST_F(UpdateRunTest, WithoutArgumentsOrHandOverFile)
{
    // No servers and no hand-over file. Both runs fail with an info and ask nothing.
    RunUpdater({});
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_EQ(rec.infos,
              QStringList{QStringLiteral("Der Updater darf nur vom Hauptprogramm gestartet werden!")});
    EXPECT_TRUE(rec.questions.isEmpty());

    RunUpdater({QStringLiteral("Fehlt.cfg")});
    EXPECT_EQ(rec.infos, QStringList{QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!")});
    EXPECT_TRUE(rec.questions.isEmpty());
}

TEST_F(UpdateRunTest, HandOverFilesThatAreNotOursAreRefused)
{
    // The four leading lines of a valid hand-over file, used by the cases that only move or link
    // it.
    const QStringList good{Mutex, Caption, inst + QStringLiteral("Sonavo"), QStringLiteral("Sonavo")};
    struct Case
    {
        const char* what;
        std::function<void(UpdateRunTest*)> plant;
        QString argument = QStringLiteral("Sonavo.cfg");
    } cases[] = {
        {"a program folder leading out of the work folder",
         [&](UpdateRunTest* t) {
             // The folder name "..\\..\\home" leads out of the work folder.
             writeLineFile(
                 t->priv + QStringLiteral("Sonavo.cfg"),
                 {Mutex, Caption, t->inst + QStringLiteral("Sonavo"), QStringLiteral("..\\..\\home")});
         }},
        {"a program outside the installation, started at the end",
         [&](UpdateRunTest* t) {
             writeLineFile(t->priv + QStringLiteral("Sonavo.cfg"),
                           {Mutex, Caption, QStringLiteral("/bin/sh"), QStringLiteral("Sonavo")});
         }},
        {"a program beside the installation through a link",
         [&](UpdateRunTest* t) {
             // Fremd is inside the installation folder but links to /bin/sh.
             QFile::link(QStringLiteral("/bin/sh"), t->inst + QStringLiteral("Fremd"));
             writeLineFile(t->priv + QStringLiteral("Sonavo.cfg"),
                           {Mutex, Caption, t->inst + QStringLiteral("Fremd"), QStringLiteral("Sonavo")});
         }},
        {"only a file in the shared temporary folder",
         [&](UpdateRunTest* t) { writeLineFile(t->temp + QStringLiteral("Sonavo.cfg"), good); }},
        {"a link in the work folder to a file in the shared temporary folder",
         [&](UpdateRunTest* t) {
             writeLineFile(t->temp + QStringLiteral("Sonavo.cfg"), good);
             // priv/Sonavo.cfg is a link whose target lies in the shared temporary folder.
             QFile::link(t->temp + QStringLiteral("Sonavo.cfg"), t->priv + QStringLiteral("Sonavo.cfg"));
         }},
        {"a name that leads out of the work folder",
         [&](UpdateRunTest* t) { writeLineFile(t->temp + QStringLiteral("Sonavo.cfg"), good); },
         QStringLiteral("../tmp/Sonavo.cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // No Sign and no servers: every case must be refused while the hand-over file is read,
        // before any connection.
        c.plant(this);
        RunUpdater({c.argument});
        EXPECT_EQ(updateRun->Status, TRunStatus::Error);
        EXPECT_EQ(rec.infos,
                  QStringList{QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!")});
        EXPECT_TRUE(rec.questions.isEmpty());
        EXPECT_TRUE(rec.started.isEmpty());
    }
}

TEST_F(UpdateRunTest, WorkAndDownloadFolderMustBeOurs)
{
    // Another user's link where the download folder belongs: /U with its marker must not install
    // from there (nor delete or rename anything in the link's target).
    Sign();
    const QString elsewhere = root->filePath(QStringLiteral("elsewhere/"));
    QDir().mkpath(elsewhere);
    WriteFile(elsewhere + QStringLiteral("Sonavo"), "evil program");
    // The download folder priv/Sonavo is a link to another folder. The empty Renovo.fn marker
    // together with /U asks for installing what is already downloaded.
    QFile::link(root->filePath(QStringLiteral("elsewhere")), priv + QStringLiteral("Sonavo"));
    WriteFile(priv + QStringLiteral("Renovo.fn"), "");
    HandOver();
    RunUpdater({QStringLiteral("Sonavo.cfg"), QStringLiteral("/U")});
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_EQ(rec.infos, QStringList{QStringLiteral("Der Download-Ordner konnte nicht angelegt werden!")});
    ExpectOldInstallation();
    // The link's target keeps its file unchanged.
    EXPECT_EQ(ReadFile(elsewhere + QStringLiteral("Sonavo")), "evil program");

    // The work folder itself a link: nothing is read through it.
    QFile::remove(priv + QStringLiteral("Sonavo"));
    const QString linked = root->filePath(QStringLiteral("linked"));
    QFile::link(priv, linked);
    rec = Recorder{};
    TRunEnvironment env;
    env.arguments = {QStringLiteral("Sonavo.cfg")};
    env.updaterExecutable = inst + QStringLiteral("Renovo");
    env.workFolder = linked;
    TUpdaterUi ui;
    // Only showInfo and closeWindow are set for this run.
    ui.showInfo = [this](const QString& t) { rec.infos.append(t); };
    ui.closeWindow = [this] { rec.closed = true; };
    TUpdateRun linkRun(env, ui);
    linkRun.Start();
    // A run made here on the stack, with its own 20 s wait for closeWindow.
    ASSERT_TRUE(sonavo::test::WaitUntil([this] { return rec.closed; }, 20000));
    EXPECT_EQ(rec.infos, QStringList{QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!")});
}

TEST_F(UpdateRunTest, JobDeletionsWaitForTheUsersYes)
{
    // The job "s Plugins\": with "Nein" to closing the program the user's plugins stay.
    Sign();
    StartServers();
    HandOver();
    // A mutex with no window stands for the running main program, so the run has to ask the user
    // to close it.
    platform::NamedMutex mutex(Mutex);
    // The first answer, to the close question, is "Nein".
    rec.answers = {false};
    RunUpdater();
    ASSERT_FALSE(rec.questions.isEmpty());
    EXPECT_TRUE(rec.questions[0].contains(QLatin1String("muss beendet werden")));
    EXPECT_NE(updateRun->Status, TRunStatus::Completed);
    ExpectOldInstallation();
}

TEST_F(UpdateRunTest, FilesChangedAfterTheirCheckAreNotInstalled)
{
    Sign();
    StartServers();
    HandOver();
    // The main program runs (its lock, no window): the run asks to close it, after the signed list
    // was checked; meanwhile a download is swapped for another file of the same size.
    platform::NamedMutex mutex(Mutex);
    rec.answers.clear();
    bool swapped = false;
    // "evil progrm" has 11 bytes, as many as "new program", so only the content differs from the
    // checked download.
    swapHook = [&] { swapped = WriteFile(priv + QStringLiteral("Sonavo/Sonavo"), "evil progrm"); };
    RunUpdater();
    EXPECT_TRUE(swapped);
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_TRUE(
        rec.infos.contains(QStringLiteral("Die Aktualisierung auf dem Server ist nicht gültig signiert!")))
        << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "old program 1.0");
    for (const QString& f : FilesBelow(inst))
        EXPECT_FALSE(f.contains(QLatin1String(".renovo-new"))) << f.toStdString();
}

TEST_F(UpdateRunTest, UnencryptedServersOnlyWhenTheSettingsAllowThem)
{
    Sign();
    // The server speaks plain FTP, and the settings written next forbid it.
    StartServers(true); // its FTP server speaks no TLS
    HandOver();
    WriteSettings(QStringLiteral("geheim"), {}, false);
    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_EQ(rec.infos,
              QStringList{QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden!")});
    ExpectOldInstallation();
}

TEST_F(UpdateRunTest, InstallOnlyModeInstallsWhatIsAlreadyDownloaded)
{
    // An earlier run left the update in the download folder and its signed list in the private folder.
    Sign();
    // The download folder is built by hand with owner-only access, holding a copy of the server's
    // Sonavo tree.
    QDir().mkpath(priv + QStringLiteral("Sonavo"));
    ::chmod(QFile::encodeName(priv + QStringLiteral("Sonavo")).constData(), 0700);
    for (const QString& f : FilesBelow(srv + QStringLiteral("Sonavo"))) {
        QDir().mkpath(QFileInfo(priv + QStringLiteral("Sonavo/") + f).absolutePath());
        QFile::copy(srv + QStringLiteral("Sonavo/") + f, priv + QStringLiteral("Sonavo/") + f);
    }
    // The signed manifest and its signature are placed in the work folder under the names a run
    // keeps them as.
    QFile::copy(srv + QStringLiteral("Sonavo.manifest"), priv + QStringLiteral("Sonavo-update.manifest"));
    QFile::copy(srv + QStringLiteral("Sonavo.manifest.sig"),
                priv + QStringLiteral("Sonavo-update.manifest.sig"));
    WriteFile(priv + QStringLiteral("Renovo.fn"), "");
    HandOver();
    // No server runs: the marker makes the run skip checking and downloading.
    RunUpdater({QStringLiteral("Sonavo.cfg"), QStringLiteral("/u")});
    EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
    EXPECT_FALSE(QFile::exists(priv + QStringLiteral("Renovo.fn"))) << "the marker goes at the end";
    // The hand-over file keeps the main program's lines only (plus the empty ones) with /U.
    EXPECT_FALSE(rec.statusLines.contains(QStringLiteral("Verbinde mit Update-Server...")));
}

TEST_F(UpdateRunTest, UnattendedRunsReportThroughExitCodes)
{
    // The real program, installed beside the program it updates, with its work folder below a
    // runtime folder of its own.
    Sign();
    StartServers();
    QFile::remove(inst + QStringLiteral("Renovo"));
    // The real Renovo replaces the text file, so this test starts it as its own process.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONAVO_PROGRAM_DIR "/Renovo"), inst + QStringLiteral("Renovo")));
    const QString runtime = root->filePath(QStringLiteral("run"));
    const QString work = runtime + QStringLiteral("/Sonavo/Renovo/");
    QDir().mkpath(work);
    // The runtime folder, its Sonavo folder and the work folder are each made owner-only.
    for (const QString& f : {runtime, runtime + QStringLiteral("/Sonavo"), work})
        ::chmod(QFile::encodeName(f).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child process sees this runtime folder; the test process keeps the one from
    // SetUpTestSuite.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const SonavoCfgData data{Mutex,
                             Caption,
                             inst + QStringLiteral("Sonavo"),
                             QStringLiteral("Sonavo"),
                             12,
                             QStringLiteral("DejaVu Sans")};

    // The cases run in order on one installation without a reset: the first updates, the second
    // therefore finds nothing new, and the third breaks the FTP port. Expected exit codes are 0, 2
    // and 1.
    struct Case
    {
        const char* what;
        std::function<void()> before;
        int exitCode;
        const char* says;
    } cases[] = {
        {"an update", [] {}, 0, "Die Aktualisierung von \"Sonavo\" wurde erfolgreich abgeschlossen!"},
        {"nothing new", [] {}, 2, "\"Sonavo\" ist bereits aktuell!"},
        {"no server",
         [this] {
             // Back to port 1, where nothing listens. The rewritten settings keep the real HTTPS
             // port and an empty fallback.
             ftpPort = 1;
             WriteSettings();
         },
         1, "Es konnte keine Verbindung zum Server hergestellt werden!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // A fresh hand-over file per case, since each run removes it.
        ASSERT_EQ(WriteSonavoCfg(data, work), WriteCfgResult::Ok);
        QProcess renovo;
        renovo.setProcessEnvironment(env);
        renovo.start(inst + QStringLiteral("Renovo"),
                     {QStringLiteral("--unattended"), QStringLiteral("Sonavo.cfg")});
        // Each run gets up to 240 s. Its standard output must carry the case's message and must
        // never contain the password.
        ASSERT_TRUE(renovo.waitForFinished(240000));
        const QString out = QString::fromUtf8(renovo.readAllStandardOutput());
        EXPECT_EQ(renovo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(renovo.exitCode(), c.exitCode) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.says))) << out.toStdString();
        EXPECT_FALSE(out.contains(QLatin1String("geheim"))) << "the password is never shown";
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("Sonavo.cfg")));
    }
    // The result of the first case is still in place after the later cases.
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Plugins/neu.so")), "new plugin");
}

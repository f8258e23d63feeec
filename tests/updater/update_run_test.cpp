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

const QString Mutex = QStringLiteral("Sonavo V1.02");
const QString Caption = QStringLiteral("party.m3u - Sonavo V1.02");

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
    QList<bool> answers;
    QList<QPair<QString, QStringList>> started;
    bool closed = false;
};

} // namespace

class UpdateRunTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // Locks and window registrations of this test stay in a private folder of its own.
        static QTemporaryDir runtime(QStringLiteral(SONAVO_TEST_TMP "/updater-runtime-XXXXXX"));
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("SONAVO_SYSTEM_DIR", QFile::encodeName(runtime.path()));
    }

    void SetUp() override
    {
        QDir().mkpath(QStringLiteral(SONAVO_TEST_TMP));
        root = std::make_unique<QTemporaryDir>(QStringLiteral(SONAVO_TEST_TMP "/updater-XXXXXX"));
        ASSERT_TRUE(root->isValid());
        inst = root->filePath(QStringLiteral("opt/sonavo/"));
        srv = root->filePath(QStringLiteral("srv/"));
        temp = root->filePath(QStringLiteral("tmp/"));
        priv = root->filePath(QStringLiteral("private/"));
        QDir().mkpath(temp);
        QDir().mkpath(priv);
        ::chmod(QFile::encodeName(priv).constData(), 0700);

        // The installation as installed: programs, data, the update key and the server settings.
        WriteFile(inst + QStringLiteral("Sonavo"), "old program 1.0");
        ::chmod(QFile::encodeName(inst + QStringLiteral("Sonavo")).constData(), 0755);
        WriteFile(inst + QStringLiteral("Renovo"), "updater 1");
        WriteFile(inst + QStringLiteral("Effekte/Tusch.ogg"), "tusch");
        WriteFile(inst + QStringLiteral("Plugins/alt.so"), "old plugin");
        ASSERT_TRUE(run({QStringLiteral("openssl"), QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                         QStringLiteral("ed25519"), QStringLiteral("-out"),
                         root->filePath(QStringLiteral("key.pem"))}));
        ASSERT_TRUE(run({QStringLiteral("openssl"), QStringLiteral("pkey"), QStringLiteral("-in"),
                         root->filePath(QStringLiteral("key.pem")), QStringLiteral("-pubout"),
                         QStringLiteral("-out"), inst + QStringLiteral("update-key.pub")}));

        // The update on the server.
        WriteFile(srv + QStringLiteral("Sonavo/Sonavo"), "new program");
        WriteFile(srv + QStringLiteral("Sonavo/Effekte/Tusch.ogg"), "tusch");
        WriteFile(srv + QStringLiteral("Sonavo/Effekte/Neu mit Blank.ogg"), "neu");
        WriteFile(srv + QStringLiteral("Sonavo/Renovo.job"), "s Plugins\\\r\n");
        WriteFile(srv + QStringLiteral("Sonavo/Plugins/neu.so"), "new plugin");
        WriteFile(srv + QStringLiteral("Sonavo/Sonavo.version"),
                  "FileVersion=1.0.2.0\nLegalCopyright=Sonavo\n");
        QDir().mkpath(srv + QStringLiteral("Renovo"));
    }

    void TearDown() override { StopServers(); }

    void Sign(const QString& key = {})
    {
        ASSERT_TRUE(run({QStringLiteral(SONAVO_SOURCE_DIR "/scripts/sign-update"),
                         key.isEmpty() ? root->filePath(QStringLiteral("key.pem")) : key,
                         srv + QStringLiteral("Sonavo.manifest"), srv + QStringLiteral("Renovo"),
                         srv + QStringLiteral("Sonavo")}));
    }

    void StartServers()
    {
        servers = std::make_unique<QProcess>();
        QDir().mkpath(root->filePath(QStringLiteral("certs")));
        servers->start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(SONAVO_SOURCE_DIR "/tests/updater/update_servers.py"),
                        QStringLiteral("--root"), srv, QStringLiteral("--certs"),
                        root->filePath(QStringLiteral("certs")), QStringLiteral("--plain")});
        ASSERT_TRUE(servers->waitForStarted());
        ASSERT_TRUE(sonavo::test::WaitUntil([&] { return servers->canReadLine(); }, 60000))
            << servers->readAllStandardError().toStdString();
        const QJsonObject ports = QJsonDocument::fromJson(servers->readLine()).object();
        ftpPort = ports[QStringLiteral("ftp")].toInt();
        httpsPort = ports[QStringLiteral("https")].toInt();
        caFile = ports[QStringLiteral("ca")].toString();
        ASSERT_GT(ftpPort, 0);
        WriteSettings();
    }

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

    void HandOver()
    {
        SonavoCfgData data{Mutex,
                           Caption,
                           inst + QStringLiteral("Sonavo"),
                           QStringLiteral("Sonavo"),
                           12,
                           QStringLiteral("DejaVu Sans")};
        ASSERT_EQ(WriteSonavoCfg(data, temp), WriteCfgResult::Ok);
    }

    // One updater run to its end, as `exe` ("Renovo" or "Renovo2") with these arguments.
    void RunUpdater(const QStringList& arguments = {QStringLiteral("Sonavo.cfg")},
                    const QString& exe = QStringLiteral("Renovo"))
    {
        rec = Recorder{};
        TRunEnvironment env;
        env.arguments = arguments;
        env.updaterExecutable = inst + exe;
        env.tempFolder = temp;
        env.privateFolder = priv;
        env.pauseMs = 5;
        TUpdaterUi ui;
        ui.setStatusText = [this](const QString& t) { rec.statusLines.append(t); };
        ui.showInfo = [this](const QString& t) { rec.infos.append(t); };
        ui.askYesNo = [this](const QString& t) {
            rec.questions.append(t);
            return rec.answers.isEmpty() ? true : rec.answers.takeFirst();
        };
        ui.processEvents = [] { QCoreApplication::processEvents(); };
        ui.startProgram = [this](const QString& p, const QStringList& a) {
            rec.started.append({p, a});
            return true;
        };
        TUpdateRun* runner = nullptr;
        ui.closeWindow = [this, &runner] {
            runner->Close(false);
            rec.closed = true;
        };
        updateRun = std::make_unique<TUpdateRun>(env, ui);
        runner = updateRun.get();
        updateRun->Start();
        ASSERT_TRUE(sonavo::test::WaitUntil([this] { return rec.closed; }, 240000));
    }

    QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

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
    QString inst, srv, temp, priv, caFile;
    int ftpPort = 1, httpsPort = 1;
    std::unique_ptr<QProcess> servers;
    std::unique_ptr<TUpdateRun> updateRun;
    Recorder rec;
};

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
    hklm.deleteKey(key);
    hklm.deleteKey(other);
    hklm.writeString(key, QStringLiteral("InstallLocation"), inst);
    hklm.writeString(key, QStringLiteral("DisplayName"), QStringLiteral("Sonavo V1.01"));
    hklm.writeString(key, QStringLiteral("DisplayVersion"), QStringLiteral("1.01"));
    hklm.writeInteger(key, QStringLiteral("MinorVersion"), 1);

    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(hklm.readString(key, QStringLiteral("DisplayName")), QStringLiteral("Sonavo V1.02"));
    EXPECT_EQ(hklm.readString(key, QStringLiteral("DisplayVersion")), QStringLiteral("1.02"));
    EXPECT_EQ(hklm.readInteger(key, QStringLiteral("MinorVersion")), 2);
    EXPECT_FALSE(hklm.readString(key, QStringLiteral("Publisher")).has_value())
        << "only values that exist change";
    EXPECT_EQ(received, (QList<int>{platform::WM_PROGRAM_SETFOCUS, platform::WM_PROGRAM_CLOSE}));
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
    EXPECT_TRUE(QFileInfo(inst + QStringLiteral("Sonavo")).isExecutable()) << "the program stays executable";
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Effekte/Neu mit Blank.ogg")), "neu");
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Plugins/neu.so")), "new plugin");
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Plugins/alt.so"))) << "the job file cleans Plugins";
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Renovo.job")));
    EXPECT_FALSE(QDir(temp + QStringLiteral("Sonavo")).exists()) << "the download folder is removed";
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("Sonavo.cfg")));
    ASSERT_EQ(rec.questions.size(), 2);
    EXPECT_TRUE(rec.questions[0].startsWith(QStringLiteral("\"Sonavo V1.02\" muss beendet werden")));
    EXPECT_EQ(rec.questions[1], QStringLiteral("Die Aktualisierung von \"Sonavo\" wurde erfolgreich "
                                               "abgeschlossen!\nSoll das Programm gestartet werden?"));
    ASSERT_EQ(rec.started.size(), 1);
    EXPECT_EQ(rec.started[0].first, inst + QStringLiteral("Sonavo"));
    EXPECT_TRUE(rec.statusLines.contains(QStringLiteral("Beende Hauptprogramm...")));
    EXPECT_TRUE(rec.statusLines.contains(QStringLiteral("Neue Daten werden kopiert...")));
    const QStringList uninstall = *readLineFile(inst + QStringLiteral("Renovo.dat"));
    EXPECT_TRUE(uninstall.contains(inst + QStringLiteral("Effekte/Neu mit Blank.ogg")));

    // A second run finds nothing new: the installed files carry the server's times.
    HandOver();
    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::UpToDate);
    ASSERT_EQ(rec.questions.size(), 1);
    EXPECT_EQ(rec.questions[0],
              QStringLiteral("\"Sonavo\" ist bereits aktuell!\nSoll das Programm gestartet werden?"));
}

TEST_F(UpdateRunTest, RefusedUpdatesInstallNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(UpdateRunTest*)> spoil;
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
             t->Sign(other);
         }},
        {"a signed archive with ../ inside",
         [](UpdateRunTest* t) {
             MakeZip(t->srv + QStringLiteral("Sonavo/Daten.zip"),
                     {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("../../Sonavo"), "evil"}});
             t->Sign();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Sign();
        c.spoil(this);
        StartServers();
        HandOver();
        RunUpdater();
        EXPECT_EQ(updateRun->Status, TRunStatus::Error);
        ASSERT_FALSE(rec.infos.isEmpty());
        ExpectOldInstallation();
        EXPECT_TRUE(
            rec.questions.last().startsWith(QStringLiteral("Ein Fehler trat bei der Aktualisierung von "
                                                           "\"Sonavo\" auf!")));
        EXPECT_TRUE(rec.started.isEmpty() || rec.started[0].first == inst + QStringLiteral("Sonavo"));
    }
}

TEST_F(UpdateRunTest, ServerGoneMidDownloadLeavesNoPartialFiles)
{
    WriteFile(srv + QStringLiteral("Sonavo/Gross.bin"), QByteArray(300000, 'g'));
    Sign();
    WriteFile(srv + QStringLiteral(".cut"), "/updates/Sonavo/Gross.bin");
    StartServers();
    HandOver();
    RunUpdater();
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_TRUE(rec.infos.contains(
        QStringLiteral("Es ist ein Fehler beim Herunterladen der Aktualisierung aufgetreten!")));
    ExpectOldInstallation();
    for (const QString& f : FilesBelow(temp + QStringLiteral("Sonavo")))
        EXPECT_FALSE(f.contains(QLatin1String("Gross"))) << f.toStdString();
}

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
    EXPECT_FALSE(QFile::exists(inst + QStringLiteral("Renovo2")));
}

TEST_F(UpdateRunTest, SelfDownloadFallbackFetchesTheSecondUpdater)
{
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo2"), "updater 2");
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo"), "updater 3");
    ASSERT_TRUE(run(
        {QStringLiteral(SONAVO_SOURCE_DIR "/scripts/sign-update"), root->filePath(QStringLiteral("key.pem")),
         srv + QStringLiteral("velk/Renovo/Renovo.manifest"), srv + QStringLiteral("velk/Renovo")}));
    StartServers();
    HandOver();
    // A wrong FTP password: the login fails and the second web host is asked.
    WriteSettings(QStringLiteral("falsch"), QStringLiteral("https://127.0.0.1:%1").arg(httpsPort));
    RunUpdater({QStringLiteral("Sonavo.cfg"), QStringLiteral("/M")});
    EXPECT_TRUE(updateRun->StartUpdater2S);
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Renovo2")), "updater 2");
    EXPECT_TRUE(QFileInfo(inst + QStringLiteral("Renovo2")).isExecutable());
    EXPECT_EQ(ReadFile(temp + QStringLiteral("Sonavo/Renovo")), "updater 3");
    ASSERT_EQ(rec.started.size(), 1);
    EXPECT_EQ(rec.started[0].first, inst + QStringLiteral("Renovo2"));
    EXPECT_EQ(rec.started[0].second, QStringList{QStringLiteral("Sonavo.cfg")});
    EXPECT_TRUE(rec.infos.isEmpty());
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("Sonavo.cfg"))) << "kept for the second updater";
}

TEST_F(UpdateRunTest, FallbackWithATamperedUpdaterIsRefused)
{
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo2"), "updater 2");
    WriteFile(srv + QStringLiteral("velk/Renovo/Renovo"), "updater 3");
    ASSERT_TRUE(run(
        {QStringLiteral(SONAVO_SOURCE_DIR "/scripts/sign-update"), root->filePath(QStringLiteral("key.pem")),
         srv + QStringLiteral("velk/Renovo/Renovo.manifest"), srv + QStringLiteral("velk/Renovo")}));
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
    EXPECT_EQ(readLineFile(temp + QStringLiteral("Sonavo.cfg"))->value(20), QStringLiteral("1"));

    // The second executable finishes the update, its own file included.
    RunUpdater({QStringLiteral("Sonavo.cfg")}, QStringLiteral("Renovo2"));
    EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Renovo")), "updater 2.0");
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
}

TEST_F(UpdateRunTest, WithoutArgumentsOrHandOverFile)
{
    RunUpdater({});
    EXPECT_EQ(updateRun->Status, TRunStatus::Error);
    EXPECT_EQ(rec.infos,
              QStringList{QStringLiteral("Der Updater darf nur vom Hauptprogramm gestartet werden!")});
    EXPECT_TRUE(rec.questions.isEmpty());

    RunUpdater({QStringLiteral("Fehlt.cfg")});
    EXPECT_EQ(rec.infos, QStringList{QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!")});
    EXPECT_TRUE(rec.questions.isEmpty());

    // A program folder that would lead out of the temporary folder is no hand-over file of ours.
    writeLineFile(temp + QStringLiteral("Boese.cfg"),
                  {Mutex, Caption, inst + QStringLiteral("Sonavo"), QStringLiteral("..\\..\\home")});
    RunUpdater({QStringLiteral("Boese.cfg")});
    EXPECT_EQ(rec.infos, QStringList{QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!")});
}

TEST_F(UpdateRunTest, UnencryptedServersOnlyWhenTheSettingsAllowThem)
{
    Sign();
    StartServers(); // its FTP server speaks no TLS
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
    QDir().mkpath(temp + QStringLiteral("Sonavo"));
    ::chmod(QFile::encodeName(temp + QStringLiteral("Sonavo")).constData(), 0700);
    for (const QString& f : FilesBelow(srv + QStringLiteral("Sonavo"))) {
        QDir().mkpath(QFileInfo(temp + QStringLiteral("Sonavo/") + f).absolutePath());
        QFile::copy(srv + QStringLiteral("Sonavo/") + f, temp + QStringLiteral("Sonavo/") + f);
    }
    QFile::copy(srv + QStringLiteral("Sonavo.manifest"), priv + QStringLiteral("Sonavo-update.manifest"));
    QFile::copy(srv + QStringLiteral("Sonavo.manifest.sig"),
                priv + QStringLiteral("Sonavo-update.manifest.sig"));
    WriteFile(temp + QStringLiteral("Renovo.fn"), "");
    HandOver();
    // No server runs: the marker makes the run skip checking and downloading.
    RunUpdater({QStringLiteral("Sonavo.cfg"), QStringLiteral("/u")});
    EXPECT_EQ(updateRun->Status, TRunStatus::Completed) << rec.infos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadFile(inst + QStringLiteral("Sonavo")), "new program");
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("Renovo.fn"))) << "the marker goes at the end";
    // The hand-over file keeps the main program's lines only (plus the empty ones) with /U.
    EXPECT_FALSE(rec.statusLines.contains(QStringLiteral("Verbinde mit Update-Server...")));
}

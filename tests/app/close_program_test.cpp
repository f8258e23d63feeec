// The real program under Xvfb: every way of closing it ends the process, also while the window is
// hidden in the notification area and while the start picture is still up.
#include "platform/program_instance.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace sonavo;

namespace {

// A notification area host on the private session bus, so that Qt offers a tray icon.
class TFakeTrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)
public:
    bool HostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList Items() const { return FItems; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { FItems << service; }
    void RegisterStatusNotifierHost(const QString&) {}

public:
    QStringList FItems;
};

QString XDoTool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class CloseProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("config/Sonavo"))));
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("run"))));
        QFile::setPermissions(Dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.filePath(QStringLiteral("run")));
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    void WriteIni(bool splash)
    {
        QFile ini(Dir.filePath(QStringLiteral("config/Sonavo/Sonavo.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(splash ? "[MainForm]\r\nShowSplashScreen=1\r\n" : "[MainForm]\r\nShowSplashScreen=0\r\n");
    }

    void Start()
    {
        Program.setProcessEnvironment(Env);
        Program.setProgram(QStringLiteral(SONAVO_PROGRAM_DIR "/sonavo"));
        Program.start();
        ASSERT_TRUE(Program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Window().has_value(), 15000);
    }

    std::optional<platform::ProgramWindow> Window()
    {
        return platform::FindProgramWindow(QStringLiteral("Sonavo V1.02"),
                                           Dir.filePath(QStringLiteral("run/Sonavo/")));
    }

    // The X window of the main window while it is mapped (empty when hidden).
    QString VisibleWindow()
    {
        return XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("Sonavo V1\\.02$")})
            .section(QLatin1Char('\n'), 0, 0);
    }

    // Whether a window of the program other than the main window is mapped: the start picture.
    bool SplashVisible()
    {
        const QStringList all = XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(Program.processId())})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString main = VisibleWindow();
        return std::any_of(all.cbegin(), all.cend(), [&](const QString& id) { return id != main; });
    }

    void Key(const QString& key)
    {
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = VisibleWindow()).isEmpty(), 10000);
        XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        XDoTool({QStringLiteral("key"), QStringLiteral("--window"), id, key});
    }

    void Send1124() { EXPECT_TRUE(platform::SendProgramMessage(*Window(), platform::WM_PROGRAM_CLOSE)); }

    void ExpectEnds()
    {
        const bool ended = Program.state() == QProcess::NotRunning || Program.waitForFinished(10000);
        EXPECT_TRUE(ended) << "the process still runs after the window closed";
        if (!ended) {
            Program.kill();
            Program.waitForFinished(5000);
        }
        EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("config/Sonavo/Sonavo.ini"))));
    }

    QTemporaryDir Dir;
    QProcessEnvironment Env;
    QProcess Program;
};

struct TCloseCase
{
    const char* Name;
    bool Splash;
    bool ToTray;
    const char* Way; // "1124", "alt+F4", "tray-Beenden", "registry"
};

} // namespace

TEST_F(CloseProgram, EveryWayOutEndsTheProcess)
{
    TFakeTrayWatcher tray;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &tray,
                                   QDBusConnection::ExportAllContents));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    const TCloseCase cases[] = {
        {"Alt+F4 on the shown window", false, false, "alt+F4"},
        {"1124 on the shown window", false, false, "1124"},
        {"1124 while hidden in the notification area", false, true, "1124"},
        {"the tray menu's Beenden", false, true, "tray-Beenden"},
        {"1124 during the start picture", true, false, "1124"},
        {"Alt+F4 during the start picture", true, false, "alt+F4"},
    };
    for (const TCloseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tray.FItems.clear();
        WriteIni(c.Splash);
        Start();
        if (c.ToTray) {
            QTRY_VERIFY_WITH_TIMEOUT(!tray.FItems.isEmpty() || !VisibleWindow().isEmpty(), 10000);
            Key(QStringLiteral("ctrl+F4"));
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWindow().isEmpty(), 10000);
            // The icon registers itself over the bus a moment after the window hid.
            QTRY_VERIFY_WITH_TIMEOUT(!tray.FItems.isEmpty(), 5000);
        }
        if (c.Splash) QTRY_VERIFY_WITH_TIMEOUT(SplashVisible(), 2500);
        const QString way = QString::fromLatin1(c.Way);
        if (way == QLatin1String("1124")) {
            Send1124();
        } else if (way == QLatin1String("alt+F4")) {
            Key(QStringLiteral("alt+F4"));
        } else {
            // The tray icon's menu over its D-Bus menu: the item whose label is "_Beenden".
            const QString service = tray.FItems.first().section(QLatin1Char('/'), 0, 0);
            QDBusInterface menu(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                bus);
            menu.setTimeout(3000);
            menu.call(QStringLiteral("AboutToShow"), 0);
            int beenden = -1;
            for (int id = 1; id < 40 && beenden < 0; ++id) {
                QDBusReply<QDBusVariant> label =
                    menu.call(QStringLiteral("GetProperty"), id, QStringLiteral("label"));
                if (label.isValid() && label.value().variant().toString() == QLatin1String("_Beenden"))
                    beenden = id;
            }
            ASSERT_GE(beenden, 0) << "no Beenden item in the tray menu";
            menu.call(QStringLiteral("Event"), beenden, QStringLiteral("clicked"),
                      QVariant::fromValue(QDBusVariant(0)), 0u);
        }
        ExpectEnds();
    }
}

#include "close_program_test.moc"

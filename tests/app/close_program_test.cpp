// The real program under Xvfb: every way of closing it ends the process, also while the window is
// hidden in the notification area and while the start picture is still up.
#include "platform/program_instance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "qt_wait.h"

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

// Walks a dbusmenu layout (ia{sv}av) for the item with LABEL; notes every label it meets.
void FindMenuItem(const QDBusArgument& item, const QString& label, int& id, QStringList& seen)
{
    int itemId = 0;
    QVariantMap properties;
    item.beginStructure();
    item >> itemId >> properties;
    const QString text = properties.value(QStringLiteral("label")).toString();
    if (!text.isEmpty()) seen << text;
    if (text == label) id = itemId;
    item.beginArray();
    while (!item.atEnd()) {
        QDBusVariant child;
        item >> child;
        FindMenuItem(child.variant().value<QDBusArgument>(), label, id, seen);
    }
    item.endArray();
    item.endStructure();
}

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

    // With SPLASH the start picture must show up before the main window is there; on a busy
    // machine the start can take longer than the picture stays, so it is looked for first.
    void Start(bool splash)
    {
        Program.setProcessEnvironment(Env);
        Program.setProgram(QStringLiteral(SONAVO_PROGRAM_DIR "/sonavo"));
        Program.start();
        ASSERT_TRUE(Program.waitForStarted());
        if (splash) {
            ASSERT_TRUE(test::WaitUntil([&] { return SplashVisible(); }, 15000)) << "no start picture";
        }
        ASSERT_TRUE(test::WaitUntil([&] { return bool(Window().has_value()); }, 15000))
            << "Window().has_value()";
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

    // Whether a window of the program other than the main window is mapped: the start picture, or
    // an open menu. Before the main window shows, any mapped window of the process is the picture.
    bool SplashVisible() { return OtherWindowVisible(); }
    bool OtherWindowVisible()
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
        ASSERT_TRUE(test::WaitUntil([&] { return bool(!(id = VisibleWindow()).isEmpty()); }, 10000))
            << "!(id = VisibleWindow()).isEmpty()";
        // Activated through the window manager, as a user's Alt+Tab does, and typed as real keys: a
        // key sent to a window that the manager has not made active yet is dropped.
        XDoTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        XDoTool({QStringLiteral("key"), key});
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
    const char* Way; // "1124", "alt+F4", "menu", "tray-Beenden"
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
        {"the menu's Beenden", false, false, "menu"},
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
        ASSERT_NO_FATAL_FAILURE(Start(c.Splash));
        if (c.ToTray) {
            ASSERT_TRUE(test::WaitUntil(
                [&] { return bool(!tray.FItems.isEmpty() || !VisibleWindow().isEmpty()); }, 10000))
                << "!tray.FItems.isEmpty() || !VisibleWindow().isEmpty()";
            ASSERT_NO_FATAL_FAILURE(Key(QStringLiteral("ctrl+F4")));
            ASSERT_TRUE(test::WaitUntil([&] { return bool(VisibleWindow().isEmpty()); }, 10000))
                << "VisibleWindow().isEmpty()";
            // The icon registers itself over the bus a moment after the window hid.
            ASSERT_TRUE(test::WaitUntil([&] { return bool(!tray.FItems.isEmpty()); }, 10000))
                << "!tray.FItems.isEmpty()";
        }
        const QString way = QString::fromLatin1(c.Way);
        if (way == QLatin1String("1124")) {
            Send1124();
        } else if (way == QLatin1String("menu")) {
            // Alt+M opens "Mediathek"; its "&Beenden" is reached with B in the open menu.
            ASSERT_NO_FATAL_FAILURE(Key(QStringLiteral("alt+m")));
            ASSERT_TRUE(test::WaitUntil([&] { return OtherWindowVisible(); }, 10000)) << "no menu opened";
            XDoTool({QStringLiteral("key"), QStringLiteral("b")});
        } else if (way == QLatin1String("alt+F4")) {
            ASSERT_NO_FATAL_FAILURE(Key(QStringLiteral("alt+F4")));
        } else {
            // The tray icon's menu over its D-Bus menu: the item whose label is "_Beenden". The
            // menu is exported a moment after the icon registers, so the layout is asked again
            // until the item is there.
            const QString service = tray.FItems.first().section(QLatin1Char('/'), 0, 0);
            QDBusInterface menu(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                bus);
            menu.setTimeout(10000);
            int beenden = -1;
            QStringList seen;
            for (int attempt = 0; attempt < 20 && beenden < 0; ++attempt) {
                if (attempt > 0) QTest::qWait(500);
                menu.call(QStringLiteral("AboutToShow"), 0);
                const QDBusMessage layout = menu.call(QStringLiteral("GetLayout"), 0, -1, QStringList());
                if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2) continue;
                seen.clear();
                FindMenuItem(layout.arguments().at(1).value<QDBusArgument>(), QStringLiteral("_Beenden"),
                             beenden, seen);
            }
            ASSERT_GE(beenden, 0) << "no Beenden item in the tray menu; labels: "
                                  << seen.join(QStringLiteral(", ")).toStdString();
            menu.call(QStringLiteral("Event"), beenden, QStringLiteral("clicked"),
                      QVariant::fromValue(QDBusVariant(0)), 0u);
        }
        ExpectEnds();
    }
}

#include "close_program_test.moc"

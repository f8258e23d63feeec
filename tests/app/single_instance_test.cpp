// Two real program processes: the second start hands over and ends, messages 1124 and 1224 and the
// registry close request reach the first.
#include "platform/program_instance.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "qt_wait.h"

using namespace sonavo;

namespace {

// Each test gets its own temporary folder, used as the XDG config and runtime directories. The
// started programs therefore see only the ini and registry file written here.
class SingleInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("config/Sonavo"))));
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("run"))));
        // The runtime folder gets owner-only permissions, as XDG_RUNTIME_DIR is required to have.
        QFile::setPermissions(Dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(Dir.filePath(QStringLiteral("config/Sonavo/Sonavo.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The ini, written with CRLF line ends, turns the splash screen off.
        ini.write("[MainForm]\r\nShowSplashScreen=0\r\n");
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.filePath(QStringLiteral("run")));
        // The offscreen platform lets both programs run without a display.
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    // Both starts get the same environment, so they share one config and run folder and can find
    // each other.
    void Start(QProcess& p)
    {
        p.setProcessEnvironment(Env);
        p.setProgram(QStringLiteral(SONAVO_PROGRAM_DIR "/sonavo"));
        p.start();
        ASSERT_TRUE(p.waitForStarted());
    }

    std::optional<platform::ProgramWindow> Window()
    {
        // Finds the running program's window by its caption and the run folder. The result is
        // empty while no instance has registered.
        return platform::FindProgramWindow(QStringLiteral("Sonavo V1.02"),
                                           Dir.filePath(QStringLiteral("run/Sonavo/")));
    }

    platform::RegistryStore Hive()
    {
        return platform::RegistryStore(Dir.filePath(QStringLiteral("config/Sonavo/registry-hkcu.json")));
    }

    QTemporaryDir Dir;
    QProcessEnvironment Env;
};

} // namespace

TEST_F(SingleInstance, SecondStartHandsOverAndEnds)
{
    platform::RegistryStore hive = Hive();
    // A ProgramSetFocus request is written before the first start, and the first instance must
    // remove it.
    ASSERT_TRUE(
        hive.writeString(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus"), QStringLiteral("1")));
    QProcess first;
    Start(first);
    // Polls for up to ten seconds until the first instance's window can be found.
    ASSERT_TRUE(test::WaitUntil([&] { return bool(Window().has_value()); }, 10000)) << "Window().has_value()";
    EXPECT_EQ(Window()->caption, QStringLiteral("sonavo.m3u - Sonavo V1.02"));
    // The leftover request was dropped.
    ASSERT_TRUE(test::WaitUntil([&] { return bool(!hive.keyExists(QStringLiteral("Sonavo"))); }, 10000))
        << "!hive.keyExists(QStringLiteral(\"Sonavo\"))";

    QProcess second;
    Start(second);
    // The second start must end by itself within ten seconds with exit code 0, while the first
    // keeps running.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(hive.filePath()));
    // After the handover, the Sonavo key must be gone again.
    ASSERT_TRUE(test::WaitUntil([&] { return bool(!hive.keyExists(QStringLiteral("Sonavo"))); }, 10000))
        << "!hive.keyExists(QStringLiteral(\"Sonavo\"))";
    EXPECT_EQ(first.state(), QProcess::Running);
    // A direct focus message to the first instance is answered with 0.
    EXPECT_EQ(platform::SendProgramMessage(*Window(), platform::WM_PROGRAM_SETFOCUS),
              std::optional<qint64>(0));

    // A close request through the registry runs the ordinary close.
    ASSERT_TRUE(
        hive.writeString(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose"), QStringLiteral("1")));
    // Writing ProgramClose makes the first instance end by itself with exit code 0.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(SingleInstance, CloseMessageEndsTheProgram)
{
    QProcess first;
    Start(first);
    ASSERT_TRUE(test::WaitUntil([&] { return bool(Window().has_value()); }, 10000)) << "Window().has_value()";
    // The close message is answered with 0 before the program ends. Afterwards its window can no
    // longer be found.
    EXPECT_EQ(platform::SendProgramMessage(*Window(), platform::WM_PROGRAM_CLOSE), std::optional<qint64>(0));
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(Window().has_value());
}

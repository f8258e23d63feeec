/*
 * Tests for starting the updater from the main program: the updater counts as present only as an
 * executable file beside the program, and StartUpdater writes the hand-over file into the
 * temporary folder and runs the updater with that file's bare name as its only argument. A shell
 * script records the arguments it receives, and the test polls for its output because the process
 * runs on its own.
 */
#include "updater/text_lines.h"
#include "updater/updater_launch.h"

#include "qt_wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sonavo::updater;

TEST(UpdaterLaunch, VisibleOnlyWithTheUpdaterBesideTheProgram)
{
    QTemporaryDir dir;
    EXPECT_FALSE(UpdaterInstalled(dir.path()));
    QFile f(dir.filePath(QStringLiteral("Renovo")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty file without the executable bit is not enough.
    EXPECT_FALSE(UpdaterInstalled(dir.path())) << "not executable";
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(UpdaterInstalled(dir.path()));
}

TEST(UpdaterLaunch, WritesTheHandOverFileAndStartsTheUpdaterWithItsName)
{
    QTemporaryDir program;
    QTemporaryDir temp;
    // A stand-in updater that records its arguments.
    const QString script = program.filePath(QStringLiteral("Renovo"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1/args'\n").arg(temp.path()).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    SonavoCfgData data{QStringLiteral("Sonavo V1.02"), QStringLiteral("KeinName - Sonavo V1.02"),
                       program.filePath(QStringLiteral("Sonavo"))};
    QString cfg;
    ASSERT_EQ(StartUpdater(data, program.path(), temp.path(), &cfg), TStartUpdaterResult::Started);
    EXPECT_EQ(cfg, temp.filePath(QStringLiteral("Sonavo.cfg")));
    EXPECT_EQ(readLineFile(cfg)->value(1), QStringLiteral("KeinName - Sonavo V1.02"));
    // The shell creates the file at the redirection before echo writes into it, so existence and a
    // non-empty size are waited for separately.
    ASSERT_TRUE(
        sonavo::test::WaitUntil([&] { return QFile::exists(temp.filePath(QStringLiteral("args"))); }));
    sonavo::test::WaitUntil([&] { return QFile(temp.filePath(QStringLiteral("args"))).size() > 0; });
    QFile args(temp.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "Sonavo.cfg\n");

    // A folder that cannot be written stops the start but still leaves the intended path in cfg,
    // which the error text quotes.
    EXPECT_EQ(StartUpdater(data, program.path(), QStringLiteral("/proc/none"), &cfg),
              TStartUpdaterResult::CfgNotWritten);
    EXPECT_EQ(CfgWriteErrorText(cfg),
              QStringLiteral("Es ist ein Fehler beim Aktualisieren aufgetreten!\nDie Datei "
                             "\"/proc/none/Sonavo.cfg\" konnte nicht gespeichert werden."));
}

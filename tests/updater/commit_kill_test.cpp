// A commit into the installation killed at every one of its changes, and at random moments, leaves
// the whole old or the whole new installation once the next start has recovered.
#include "updater/install.h"

#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

using namespace sonavo::updater;
using namespace sonavo::updater::test;

namespace {
using Tree = std::map<QString, QByteArray>;

// Every file below the folder, hidden ones (leftovers) included.
Tree Snapshot(const QString& folder)
{
    // Keys are paths relative to the folder, so a snapshot compares directly with Old and New.
    // System files are listed too, so no leftover can hide.
    Tree tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(folder).relativeFilePath(path)] = ReadFile(path);
    }
    return tree;
}

// Flattens a tree into "path=content " pairs for failure messages.
QString Describe(const Tree& tree)
{
    QString text;
    for (const auto& [path, data] : tree)
        text += path + QLatin1Char('=') + QString::fromUtf8(data) + QLatin1Char(' ');
    return text;
}

// Renovo.conf is the same in both trees but is never written into the new folder, so the commit
// must leave it untouched. a.txt and alt.so exist only here and are removed through Deleted.
const Tree Old{{QStringLiteral("Sonavo"), "old program"},
               {QStringLiteral("lib/libsonavo.so"), "old library"},
               {QStringLiteral("Daten/a.txt"), "old data"},
               {QStringLiteral("Plugins/alt.so"), "user plugin"},
               {QStringLiteral("Renovo.conf"), "FtpPassword=x"}};
const Tree New{{QStringLiteral("Sonavo"), "new program"},
               {QStringLiteral("lib/libsonavo.so"), "new library"},
               {QStringLiteral("Daten/b.txt"), "new data"},
               {QStringLiteral("Plugins/neu.so"), "new plugin"},
               {QStringLiteral("Renovo.conf"), "FtpPassword=x"}};
const QStringList Deleted{QStringLiteral("Daten/a.txt"), QStringLiteral("Plugins/alt.so")};

// dir must stay declared before install and fresh, because their initializers call dir.filePath.
struct Installation
{
    QTemporaryDir dir;
    QString install = dir.filePath(QStringLiteral("inst"));
    QString fresh = dir.filePath(QStringLiteral("new"));
    Installation()
    {
        for (const auto& [path, data] : Old)
            WriteFile(install + QLatin1Char('/') + path, data);
        for (const auto& [path, data] : New) {
            if (path != QLatin1String("Renovo.conf")) WriteFile(fresh + QLatin1Char('/') + path, data);
        }
    }
    // The order matches the helper's arguments: INSTALL NEW KILLSTEP, then the files to delete.
    QStringList Arguments(int killAt) const
    {
        return QStringList{install, fresh, QString::number(killAt)} + Deleted;
    }
};
} // namespace

// Each round kills the helper before the next change. Once killAt passes the last change, the
// helper exits normally and prints killAt-1 changes, which ends the loop, and the limit of 200
// stops a commit that never finishes. After each kill, one recovery must yield exactly Old or New,
// and a second recovery must find no journal left.
TEST(CommitKill, EveryChangeOfTheCommit)
{
    const QString helper = QStringLiteral(SONAVO_COMMIT_KILL_HELPER);
    int killedOld = 0;
    int killedNew = 0;
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE(killAt);
        ASSERT_LT(killAt, 200) << "the commit never ends";
        Installation s;
        QProcess p;
        p.start(helper, s.Arguments(killAt));
        ASSERT_TRUE(p.waitForFinished(60000));
        if (p.exitStatus() == QProcess::NormalExit) {
            // Past the last change: the commit ran to its end.
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            EXPECT_EQ(RecoverInstall(s.install), TRecovery::Nothing);
            EXPECT_EQ(Snapshot(s.install), New) << Describe(Snapshot(s.install)).toStdString();
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt(), killAt - 1);
            break;
        }
        EXPECT_NE(RecoverInstall(s.install), TRecovery::Failed);
        const Tree after = Snapshot(s.install);
        if (after == Old)
            ++killedOld;
        else if (after == New)
            ++killedNew;
        else
            ADD_FAILURE() << "a mixed installation: " << Describe(after).toStdString();
        EXPECT_EQ(RecoverInstall(s.install), TRecovery::Nothing) << "the journal is gone";
    }
    // More than three kill points must still leave Old, and at least one must already leave New.
    EXPECT_GT(killedOld, 3);
    EXPECT_GT(killedNew, 0);
}

// A kill after up to 40 ms may land before, during or after the commit. Each outcome must recover
// to one whole tree.
TEST(CommitKill, RandomMoments)
{
    const QString helper = QStringLiteral(SONAVO_COMMIT_KILL_HELPER);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        Installation s;
        QProcess p;
        p.start(helper, s.Arguments(0));
        ASSERT_TRUE(p.waitForStarted());
        QThread::usleep(QRandomGenerator::global()->bounded(40000));
        p.kill();
        p.waitForFinished(60000);
        EXPECT_NE(RecoverInstall(s.install), TRecovery::Failed);
        const Tree after = Snapshot(s.install);
        EXPECT_TRUE(after == Old || after == New) << Describe(after).toStdString();
    }
}

// What the commit puts into the installation: modes never widened, deletions only with the commit.
#include "updater/install.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sonavo::updater;
using namespace sonavo::updater::test;

namespace {
// Returns the permission bits including the set-id and sticky bits; the struct starts zeroed, so a
// path that cannot be read gives 0.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}
} // namespace

// The commit keeps the mode of a file it replaces whatever the download's mode is, so a private
// file stays private and a program stays executable; a new file gets 0644, or 0755 when the
// download is executable by its owner.
TEST(StagedCopy, ModesAreKeptAndNeverWidened)
{
    struct Case
    {
        const char* what;
        int installed; // -1: no installed file
        int source;
        unsigned expected;
    } cases[] = {
        {"a private settings file stays private", 0600, 0644, 0600},
        {"an installed program stays executable", 0755, 0600, 0755},
        {"a group-only file is not opened up by an executable download", 0640, 0755, 0640},
        {"a new file", -1, 0600, 0644},
        {"a new executable", -1, 0700, 0755},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the row's description to every failure inside the loop body.
        SCOPED_TRACE(c.what);
        QTemporaryDir down;
        QTemporaryDir inst;
        const QString source = down.filePath(QStringLiteral("f"));
        const QString target = inst.filePath(QStringLiteral("f"));
        WriteFile(source, "new");
        ::chmod(QFile::encodeName(source).constData(), mode_t(c.source));
        if (c.installed >= 0) {
            WriteFile(target, "old");
            ::chmod(QFile::encodeName(target).constData(), mode_t(c.installed));
        }
        TStagedCopy copy(inst.path());
        ASSERT_EQ(copy.Stage(source, QStringLiteral("f")), TStagedCopy::Result::Ok);
        ASSERT_TRUE(copy.Commit());
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(modeOf(target), c.expected);
    }
}

// PlanJobs only lists what the clean-folder job would remove, here the user's plugin and the
// hidden file but not the update's own neu.so; Remove only records the deletion in the staged
// copy, so it happens in Commit or not at all.
TEST(StagedCopy, DeletionsHappenOnlyWithTheCommitAndLeaveNothingBehind)
{
    QTemporaryDir down;
    QTemporaryDir inst;
    WriteFile(down.filePath(QStringLiteral("Plugins/neu.so")), "new plugin");
    WriteFile(inst.filePath(QStringLiteral("Plugins/alt.so")), "user plugin");
    WriteFile(inst.filePath(QStringLiteral("Plugins/.versteckt")), "hidden");
    const auto planned =
        PlanJobs(ParseJobs({QStringLiteral("s Plugins\\")}), inst.path(), {QStringLiteral("Plugins/neu.so")});
    EXPECT_EQ(planned.size(), 2);
    EXPECT_TRUE(QFile::exists(inst.filePath(QStringLiteral("Plugins/alt.so")))) << "planning deletes nothing";
    {
        // Dropped without a commit (the user said no): nothing is gone.
        TStagedCopy copy(inst.path());
        ASSERT_EQ(
            copy.Stage(down.filePath(QStringLiteral("Plugins/neu.so")), QStringLiteral("Plugins/neu.so")),
            TStagedCopy::Result::Ok);
        for (const QString& rel : planned)
            ASSERT_EQ(copy.Remove(rel), TStagedCopy::Result::Ok);
    }
    EXPECT_EQ(ReadFile(inst.filePath(QStringLiteral("Plugins/alt.so"))), "user plugin");

    TStagedCopy copy(inst.path());
    ASSERT_EQ(copy.Stage(down.filePath(QStringLiteral("Plugins/neu.so")), QStringLiteral("Plugins/neu.so")),
              TStagedCopy::Result::Ok);
    for (const QString& rel : planned)
        ASSERT_EQ(copy.Remove(rel), TStagedCopy::Result::Ok);
    // A path leaving the installation is refused for removal just as for staging.
    EXPECT_EQ(copy.Remove(QStringLiteral("../outside")), TStagedCopy::Result::UnsafeTarget);
    ASSERT_TRUE(copy.Commit());
    EXPECT_EQ(QDir(inst.filePath(QStringLiteral("Plugins"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("neu.so")});
    // The top level holds no files after the commit, so the commit removes its journal and any old
    // copies it kept aside.
    EXPECT_EQ(QDir(inst.path()).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "no journal and nothing kept aside after the commit";
}

// RecoverInstall reads a journal of a header line and lines naming replaced files (r) and new
// files (n); for a replaced file it puts the kept-aside old copy back or drops a prepared new
// copy, it deletes new files, and it leaves only the original files and no journal.
TEST(StagedCopy, RecoveryOfAnInterruptedCommit)
{
    // A journal left by a commit that was cut off after the first rename: the old file comes back.
    QTemporaryDir inst;
    WriteFile(inst.filePath(QStringLiteral("Sonavo")), "new program");
    WriteFile(inst.filePath(QStringLiteral(".Sonavo.renovo-old")), "old program");
    WriteFile(inst.filePath(QStringLiteral("lib/.libsonavo.so.renovo-new")), "new library");
    WriteFile(inst.filePath(QStringLiteral("lib/libsonavo.so")), "old library");
    WriteFile(inst.filePath(QStringLiteral("Neu.txt")), "new");
    WriteFile(inst.filePath(QString::fromLatin1(JournalName)),
              "Renovo-Journal 1\nr Sonavo\nr lib/libsonavo.so\nn Neu.txt\n");
    EXPECT_EQ(RecoverInstall(inst.path()), TRecovery::RolledBack);
    EXPECT_EQ(ReadFile(inst.filePath(QStringLiteral("Sonavo"))), "old program");
    EXPECT_EQ(ReadFile(inst.filePath(QStringLiteral("lib/libsonavo.so"))), "old library");
    EXPECT_FALSE(QFile::exists(inst.filePath(QStringLiteral("Neu.txt"))));
    EXPECT_EQ(QDir(inst.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Sonavo")});
    EXPECT_EQ(QDir(inst.filePath(QStringLiteral("lib"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("libsonavo.so")});
    // With the journal gone, a second recovery finds nothing to do.
    EXPECT_EQ(RecoverInstall(inst.path()), TRecovery::Nothing);

    // A journal whose paths leave the installation is not carried out.
    QTemporaryDir other;
    WriteFile(other.filePath(QString::fromLatin1(JournalName)), "Renovo-Journal 1\nn ../victim\n");
    // A journal path that leaves the installation makes recovery fail instead of acting on it.
    EXPECT_EQ(RecoverInstall(other.path()), TRecovery::Failed);
}

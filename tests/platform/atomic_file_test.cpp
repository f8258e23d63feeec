/*
 * Checks WriteFileAtomically by what it leaves on disk. A second write replaces the content
 * without leaving extra files and keeps the old file's permissions. A write through a symbolic
 * link replaces the link's target. A missing parent folder is reported as ENOENT and is not
 * created. A return value of 0 means success in every test.
 */
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using sonavo::platform::WriteFileAtomically;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so a check fails by comparison rather
    // than stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    // Keeps the permission bits together with setuid, setgid and sticky. A failed stat gives 0,
    // which never equals an expected mode such as 0640.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Liste.m3u"));
    ASSERT_EQ(WriteFileAtomically(path, "alt\n"), 0);
    ASSERT_EQ(WriteFileAtomically(path, "neu\n"), 0);
    EXPECT_EQ(readAll(path), QByteArray("neu\n"));
    // Hidden is included so that a leftover dot-named temporary file would also make the list
    // differ from the single target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Liste.m3u")});
}

TEST(AtomicFile, KeepsTheModeOfTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sonavo.ini"));
    ASSERT_EQ(WriteFileAtomically(path, "a"), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_EQ(WriteFileAtomically(path, "b"), 0);
    EXPECT_EQ(modeOf(path), mode_t(0640));
}

TEST(AtomicFile, ALinkStaysAndItsTargetIsReplaced)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("echt.mbk"));
    const QString link = dir.filePath(QStringLiteral("Sonavo.mbk"));
    ASSERT_EQ(WriteFileAtomically(real, "alt"), 0);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_EQ(WriteFileAtomically(link, "neu"), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("neu"));
}

TEST(AtomicFile, AMissingFolderIsReportedAndNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fehlt/Liste.m3u"));
    EXPECT_EQ(WriteFileAtomically(path, "x"), ENOENT);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fehlt"))));
}

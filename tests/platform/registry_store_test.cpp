/*
 * Tests the case-insensitive registry tree RegistryData and RegistryStore, which keeps one hive as
 * a JSON file. RegistryData is checked in memory: key and value lookup, path checks, and the JSON
 * text it writes and reads back. RegistryStore is checked on real files in temporary folders. Each
 * call reads the file again under a lock file beside it, and each change replaces the whole file,
 * so two stores or processes on one path see each other's changes. status() tells how the last
 * call went, including damaged files, unwritable folders and a lock held too long.
 */
#include "helpers.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sonavo::platform;
using sonavo::platform::test::ScopedEnv;
using sonavo::platform::test::startHelper;

namespace {
// Gives an empty array when the file can't be opened, so a missing file compares equal to empty
// content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function, and a failed open returns from this helper only, not from the
// calling test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The stat buffer starts zeroed and the result of stat is not checked, so a missing file gives
// inode 0.
ino_t inodeOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}
} // namespace

TEST(RegistryData, KeysAndValuesIgnoreCaseAndKeepTheirFirstSpelling)
{
    RegistryData d;
    EXPECT_TRUE(d.keyExists(QString())); // the hive's root
    EXPECT_FALSE(d.keyExists(QStringLiteral("Sonavo")));
    // Writing to a missing key creates it. The later writes name the same key and value in other
    // cases, so they land on the entries that already exist.
    EXPECT_TRUE(
        d.writeString(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus"), QStringLiteral("1")));
    EXPECT_TRUE(d.writeInteger(QStringLiteral("Software\\Sonavo\\Uninstall"), QStringLiteral("Size"), -7));
    EXPECT_TRUE(d.writeString(QStringLiteral("SONAVO"), QStringLiteral("programclose"), QStringLiteral("1")));
    EXPECT_TRUE(
        d.writeString(QStringLiteral("sonavo"), QStringLiteral("PROGRAMSETFOCUS"), QStringLiteral("2")));

    // Value names keep the spelling of their first write (ProgramSetFocus, not PROGRAMSETFOCUS)
    // and the order in which they were added, while the data holds the last write, 2.
    EXPECT_EQ(d.valueNames(QStringLiteral("sonavo")),
              (QStringList{QStringLiteral("ProgramSetFocus"), QStringLiteral("programclose")}));
    // A leading and a trailing backslash around a key name are accepted.
    EXPECT_EQ(d.readString(QStringLiteral("\\Sonavo\\"), QStringLiteral("programsetfocus")),
              QStringLiteral("2"));
    EXPECT_EQ(d.readInteger(QStringLiteral("software\\sonavo\\uninstall"), QStringLiteral("size")), -7);
    EXPECT_FALSE(d.readInteger(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus"))); // a string
    EXPECT_FALSE(d.readString(QStringLiteral("Sonavo"), QStringLiteral("Missing")));
    EXPECT_TRUE(d.keyExists(QStringLiteral("SOFTWARE\\sonavo"))); // parents are created
    // Sonavo was created before Software, yet Software is listed first, so sub-keys do not come
    // back in creation order the way value names do.
    EXPECT_EQ(d.subKeyNames(QString()), (QStringList{QStringLiteral("Software"), QStringLiteral("Sonavo")}));
    EXPECT_EQ(d.subKeyNames(QStringLiteral("software")), QStringList{QStringLiteral("Sonavo")});

    // A value changes its type when written with the other one.
    EXPECT_TRUE(d.writeInteger(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose"), 1));
    EXPECT_EQ(d.readInteger(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose")), 1);
    EXPECT_FALSE(d.readString(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose")));

    // Deleting matches the name in any case; a second delete or a missing key gives false.
    EXPECT_TRUE(d.deleteValue(QStringLiteral("Sonavo"), QStringLiteral("PROGRAMCLOSE")));
    EXPECT_FALSE(d.deleteValue(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose")));
    EXPECT_FALSE(d.deleteValue(QStringLiteral("NoKey"), QStringLiteral("x")));
    // The root, the empty path, can't be deleted.
    EXPECT_FALSE(d.deleteKey(QString()));
    EXPECT_TRUE(d.deleteKey(QStringLiteral("software"))); // with its sub-keys
    EXPECT_FALSE(d.keyExists(QStringLiteral("Software\\Sonavo\\Uninstall")));
    // Software is already gone, so a second delete fails, and its sibling Sonavo is untouched.
    EXPECT_FALSE(d.deleteKey(QStringLiteral("Software")));
    EXPECT_TRUE(d.keyExists(QStringLiteral("Sonavo")));
    EXPECT_TRUE(d.valueNames(QStringLiteral("Missing")).isEmpty());
}

TEST(RegistryData, InvalidPathsAreRefused)
{
    // 256 characters is one too many; the last check shows that a 255-character key is accepted.
    const QString tooLong(256, QLatin1Char('k'));
    // Each bad key gets a fresh RegistryData. A doubled backslash leaves an empty name between
    // separators, and the long name is tried alone and as a sub-key.
    for (const QString& key :
         {QStringLiteral("A\\\\B"), QStringLiteral("\\\\"), tooLong, QStringLiteral("A\\") + tooLong}) {
        RegistryData d;
        EXPECT_FALSE(d.createKey(key)) << key.toStdString();
        EXPECT_FALSE(d.writeString(key, QStringLiteral("v"), QStringLiteral("x"))) << key.toStdString();
        // splitKey refuses the same paths that createKey and writeString refuse.
        EXPECT_FALSE(RegistryData::splitKey(key)) << key.toStdString();
    }
    RegistryData d;
    EXPECT_TRUE(d.createKey(QString(255, QLatin1Char('k'))));
}

TEST(RegistryData, JsonRoundTripAndDamagedTexts)
{
    RegistryData d;
    // An empty value name is the key's default value. Its text carries quotes, a line break and a
    // non-ASCII character through the JSON escaping.
    d.writeString(QStringLiteral("Sonavo"), QString(), QStringLiteral("Standard \"Wert\"\n€"));
    // Both ends of the qint32 range must survive the round trip.
    d.writeInteger(QStringLiteral("A\\B"), QStringLiteral("Min"), std::numeric_limits<qint32>::min());
    d.writeInteger(QStringLiteral("A\\B"), QStringLiteral("Max"), std::numeric_limits<qint32>::max());
    // A key with no values must still be written, so that it exists after reading back.
    d.createKey(QStringLiteral("Empty\\Key"));
    const auto back = RegistryData::fromJson(d.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->readString(QStringLiteral("sonavo"), QString()), QStringLiteral("Standard \"Wert\"\n€"));
    EXPECT_EQ(back->readInteger(QStringLiteral("a\\b"), QStringLiteral("min")),
              std::numeric_limits<qint32>::min());
    EXPECT_EQ(back->readInteger(QStringLiteral("a\\b"), QStringLiteral("max")),
              std::numeric_limits<qint32>::max());
    EXPECT_TRUE(back->keyExists(QStringLiteral("Empty\\Key")));
    // Writing the read-back tree gives the same text, so toJson is stable for equal content.
    EXPECT_EQ(back->toJson(), d.toJson());

    // Start of a valid document; the entries built on it damage only the keys part.
    const QByteArray head = R"({"format":"sonavo-registry","version":1,"keys":)";
    // Each text must be refused with a reason. The cases are empty input, bytes that are not JSON,
    // a cut-off document, another format name, version 2, keys that are not an array, a path with
    // an empty name, an integer with a fraction or beyond 32 bits, a string holding a number, an
    // unknown type, a value without a name, and a key entry that is not an object.
    const QByteArray damaged[] = {
        "",
        "\x00\xff\xfe garbage",
        R"({"format":"sonavo-registry","version":1,"keys":[)",
        R"({"format":"other","version":1,"keys":[]})",
        R"({"format":"sonavo-registry","version":2,"keys":[]})",
        head + R"({}})",
        head + R"([{"path":"A\\\\B","values":[]}]})",
        head + R"([{"path":"A","values":[{"name":"v","type":"integer","data":1.5}]}]})",
        head + R"([{"path":"A","values":[{"name":"v","type":"integer","data":4294967296}]}]})",
        head + R"([{"path":"A","values":[{"name":"v","type":"string","data":5}]}]})",
        head + R"([{"path":"A","values":[{"name":"v","type":"binary","data":""}]}]})",
        head + R"([{"path":"A","values":[{"type":"string","data":""}]}]})",
        head + R"([17]})",
    };
    for (const QByteArray& text : damaged) {
        QString why;
        EXPECT_FALSE(RegistryData::fromJson(text, &why)) << text.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(RegistryStore, ChangesPersistAndReplaceTheFileAtomically)
{
    QTemporaryDir dir;
    // The hive subfolder doesn't exist yet, so the first write must create it.
    const QString path = dir.path() + QStringLiteral("/hive/registry-hkcu.json");
    RegistryStore store(path);
    EXPECT_FALSE(store.keyExists(QStringLiteral("Sonavo"))); // no file yet: an empty hive
    EXPECT_EQ(store.status(), RegistryStore::Status::Ok);
    ASSERT_TRUE(
        store.writeString(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus"), QStringLiteral("1")));
    // Inode of the file as the first write left it.
    const ino_t before = inodeOf(path);
    ASSERT_TRUE(store.writeInteger(QStringLiteral("Sonavo"), QStringLiteral("Count"), 3));
    EXPECT_NE(inodeOf(path), before); // a new file renamed over the old one, never rewritten in place
    // Only the hive and its lock file remain, so no temporary file is left behind after the
    // rename.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/hive")).entryList(QDir::Files),
              (QStringList{QStringLiteral("registry-hkcu.json"), QStringLiteral("registry-hkcu.json.lock")}));

    // A second store on the same path reads what the first one wrote, with names matched in any
    // case.
    RegistryStore other(path);
    EXPECT_EQ(other.readString(QStringLiteral("SONAVO"), QStringLiteral("programsetfocus")),
              QStringLiteral("1"));
    EXPECT_EQ(other.readInteger(QStringLiteral("Sonavo"), QStringLiteral("Count")), 3);
    EXPECT_EQ(other.valueNames(QStringLiteral("Sonavo")).size(), 2);
    EXPECT_TRUE(other.createKey(QStringLiteral("Software\\Sonavo")));
    EXPECT_TRUE(other.createKey(QStringLiteral("Software\\Sonavo"))); // existing: fine, nothing written
    // store sees the key created through other, so its reads are not served from what it loaded
    // earlier.
    EXPECT_EQ(store.subKeyNames(QStringLiteral("software")), QStringList{QStringLiteral("Sonavo")});
    EXPECT_TRUE(store.deleteValue(QStringLiteral("Sonavo"), QStringLiteral("Count")));
    EXPECT_FALSE(store.deleteValue(QStringLiteral("Sonavo"), QStringLiteral("Count")));
    EXPECT_EQ(store.status(), RegistryStore::Status::Ok); // a missing value is no error
    EXPECT_TRUE(store.deleteKey(QStringLiteral("Sonavo")));
    // Likewise, other sees the deletion made through store.
    EXPECT_FALSE(other.keyExists(QStringLiteral("Sonavo")));
    EXPECT_FALSE(store.writeString(QStringLiteral("A\\\\B"), QStringLiteral("v"), QStringLiteral("x")));
    EXPECT_EQ(store.status(), RegistryStore::Status::InvalidKey);

    // One step reads, changes and writes: the hand-over reader takes a request and removes it.
    ASSERT_TRUE(
        store.writeString(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus"), QStringLiteral("1")));
    QString taken;
    // update runs the callback on the loaded tree and returns its bool. Here the callback returns
    // true only when the emptied key could be deleted, and the checks after it show the change was
    // saved.
    ASSERT_TRUE(store.update([&](RegistryData& d) {
        taken = d.readString(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus")).value_or(QString());
        d.deleteValue(QStringLiteral("Sonavo"), QStringLiteral("ProgramSetFocus"));
        return d.valueNames(QStringLiteral("Sonavo")).isEmpty() && d.deleteKey(QStringLiteral("Sonavo"));
    }));
    EXPECT_EQ(taken, QStringLiteral("1"));
    EXPECT_FALSE(store.keyExists(QStringLiteral("Sonavo")));
}

TEST(RegistryStore, DamagedFileIsReportedAndKeptAside)
{
    // A cut-off document, bytes that are not JSON, and valid JSON of the wrong shape all count as
    // damage.
    const QByteArray damaged[] = {"{\"format\":\"sonavo-registry\",\"ver", "\x89PNG\r\n\x1a\n", "[]"};
    for (const QByteArray& bytes : damaged) {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/registry-hkcu.json");
        writeAll(path, bytes);
        RegistryStore store(path);
        EXPECT_FALSE(store.keyExists(QStringLiteral("Sonavo")));
        EXPECT_EQ(store.status(), RegistryStore::Status::Damaged);
        EXPECT_FALSE(store.errorString().isEmpty());
        EXPECT_EQ(readAll(path), bytes); // reading never touches it

        // The first write moves the damaged file to path plus .damaged and starts from an empty
        // hive.
        ASSERT_TRUE(
            store.writeString(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose"), QStringLiteral("1")));
        EXPECT_EQ(store.status(), RegistryStore::Status::Damaged); // reported once more, with where it went
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), bytes);
        EXPECT_EQ(store.readString(QStringLiteral("Sonavo"), QStringLiteral("ProgramClose")),
                  QStringLiteral("1"));
        // The next read finds the new file, and the status is Ok again.
        EXPECT_EQ(store.status(), RegistryStore::Status::Ok);
    }
}

TEST(RegistryStore, UnwritableFolderIsAnError)
{
    // No folder can be created under /proc, so the write fails with IoError rather than Damaged or
    // Locked.
    RegistryStore store(QStringLiteral("/proc/no-such-folder/registry-hkcu.json"));
    EXPECT_FALSE(store.writeString(QStringLiteral("Sonavo"), QStringLiteral("v"), QStringLiteral("x")));
    EXPECT_EQ(store.status(), RegistryStore::Status::IoError);
}

TEST(RegistryStore, AHiveHeldTooLongIsReportedNotWaitedForForever)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/registry-hkcu.json");
    // The lock is path plus .lock. flock locks belong to the open file, so the store's own open
    // conflicts with this one even inside one process.
    const int fd =
        ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // a stuck process holding the hive
    RegistryStore store(path);
    // The store stops waiting and reports Locked instead of blocking the test.
    EXPECT_FALSE(store.writeString(QStringLiteral("Sonavo"), QStringLiteral("v"), QStringLiteral("x")));
    EXPECT_EQ(store.status(), RegistryStore::Status::Locked);
    ::close(fd);
    // Closing the descriptor releases the lock, so the next write goes through.
    EXPECT_TRUE(store.writeString(QStringLiteral("Sonavo"), QStringLiteral("v"), QStringLiteral("x")));
}

TEST(RegistryStore, HiveFilesFollowTheirFolders)
{
    QTemporaryDir dir;
    // The system folder holds the local-machine hive, registry-hklm.json.
    RegistryStore::setSystemFolder(dir.path());
    EXPECT_EQ(RegistryStore::hiveFile(RegistryHive::LocalMachine),
              dir.path() + QStringLiteral("/registry-hklm.json"));
    // Cleared again before the check below, where the current-user hive is found under
    // XDG_CONFIG_HOME in a Sonavo folder.
    RegistryStore::setSystemFolder({});
    const ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(RegistryStore::hiveFile(RegistryHive::CurrentUser),
              dir.path() + QStringLiteral("/Sonavo/registry-hkcu.json"));
}

TEST(RegistryStore, TwoProcessesChangingOneHiveLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/registry-hkcu.json");
    constexpr int count = 40;
    QString line;
    // Two helper processes run registry-writer on the same file with the names a and b, while this
    // process writes c0 to c39.
    auto first = startHelper(
        {QStringLiteral("registry-writer"), path, QStringLiteral("a"), QString::number(count)}, &line);
    auto second = startHelper(
        {QStringLiteral("registry-writer"), path, QStringLiteral("b"), QString::number(count)}, &line);
    RegistryStore store(path);
    for (int i = 0; i < count; ++i) // this process joins in
        ASSERT_TRUE(store.writeString(QStringLiteral("Software\\Shared"), QStringLiteral("c%1").arg(i),
                                      QStringLiteral("x")));
    ASSERT_TRUE(first->waitForFinished(60000));
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(second->exitCode(), 0);
    const QStringList names = store.valueNames(QStringLiteral("software\\shared"));
    // All 3 × 40 values must be there; a write based on a stale read would drop values another
    // process had added.
    EXPECT_EQ(names.size(), 3 * count);
    // Helper b stores each loop index as an integer, so its last value, b39, holds 39.
    EXPECT_EQ(store.readInteger(QStringLiteral("Software\\Shared"), QStringLiteral("b39")), 39);
    EXPECT_EQ(store.status(), RegistryStore::Status::Ok);
}

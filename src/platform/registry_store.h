#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The registry the program keeps its hand-over key (HKEY_CURRENT_USER\Sonavo) and the installer's
// uninstall entry (HKEY_LOCAL_MACHINE) in: one file per hive with keys holding named string and
// integer values. Key paths separate names with '\'; key and value names ignore case.
namespace sonavo::platform {

enum class RegistryHive
{
    CurrentUser,
    LocalMachine
};

struct RegistryValue
{
    enum class Type
    {
        String,
        Integer
    };
    QString name;
    Type type = Type::String;
    QString text;       // String
    qint32 integer = 0; // Integer (a DWORD)
    bool operator==(const RegistryValue&) const = default;
};

// One hive in memory. The root key "" always exists.
class RegistryData
{
public:
    bool keyExists(const QString& key) const;
    // Creates the key and its parents; false for an invalid path (an empty name between '\', a name
    // over 255 characters).
    bool createKey(const QString& key);
    // Deletes the key with all its sub-keys; false if it is missing or the root.
    bool deleteKey(const QString& key);
    // Names as first written; empty when the key is missing.
    QStringList subKeyNames(const QString& key) const;
    QStringList valueNames(const QString& key) const;

    std::optional<RegistryValue> value(const QString& key, const QString& name) const;
    bool valueExists(const QString& key, const QString& name) const { return value(key, name).has_value(); }
    // No value when missing or of the other type.
    std::optional<QString> readString(const QString& key, const QString& name) const;
    std::optional<qint32> readInteger(const QString& key, const QString& name) const;

    // Writing creates the key; a value of the other type is replaced.
    bool writeString(const QString& key, const QString& name, const QString& text);
    bool writeInteger(const QString& key, const QString& name, qint32 integer);
    bool deleteValue(const QString& key, const QString& name);

    QByteArray toJson() const;
    // Nothing (and a reason) if the text is not a well-formed hive.
    static std::optional<RegistryData> fromJson(const QByteArray& json, QString* error = nullptr);
    // The names of a key path, or nothing if it is invalid.
    static std::optional<QStringList> splitKey(const QString& key);

    bool operator==(const RegistryData&) const = default;

private:
    struct Key
    {
        QString path;
        std::vector<RegistryValue> values;
        bool operator==(const Key&) const = default;
    };
    Key* find(const QString& key);
    const Key* find(const QString& key) const;
    bool writeValue(const QString& key, RegistryValue v);

    std::map<QString, Key> m_keys; // by case-folded path
};

// A hive file. Every change reads the file, changes it and writes it back (temporary file, then
// rename) under a lock file, so two processes may change the same hive at the same time. A damaged
// file is reported, never trusted: reading sees an empty hive, and the next change keeps the damaged
// file as "<file>.damaged" before writing a fresh one.
class RegistryStore
{
public:
    enum class Status
    {
        Ok,
        Damaged,
        InvalidKey,
        IoError,
        Locked
    };

    explicit RegistryStore(RegistryHive hive);
    explicit RegistryStore(const QString& filePath);

    QString filePath() const { return m_path; }
    // HKCU: settingsFolder() + "registry-hkcu.json"; HKLM: systemFolder() + "registry-hklm.json".
    static QString hiveFile(RegistryHive hive);
    // Folder of the HKLM file: setSystemFolder, else $SONAVO_SYSTEM_DIR, else the program folder
    // (write access there stands for administrator rights).
    static QString systemFolder();
    static void setSystemFolder(const QString& folder);

    // The hive as stored now.
    RegistryData read();
    // Read, change and write as one step under the lock. `change` returns whether it changed
    // anything; only then the file is written. False if the hive could not be locked or written.
    bool update(const std::function<bool(RegistryData&)>& change);

    bool keyExists(const QString& key);
    bool createKey(const QString& key);
    bool deleteKey(const QString& key);
    QStringList subKeyNames(const QString& key);
    QStringList valueNames(const QString& key);
    std::optional<QString> readString(const QString& key, const QString& name);
    std::optional<qint32> readInteger(const QString& key, const QString& name);
    bool writeString(const QString& key, const QString& name, const QString& text);
    bool writeInteger(const QString& key, const QString& name, qint32 integer);
    bool deleteValue(const QString& key, const QString& name);

    // Outcome of the last call. Damaged: the file could not be read as a hive (reads saw it empty;
    // a change moved it aside and wrote a fresh one). A missing key or value is no error: the call
    // just returns false or nothing.
    Status status() const { return m_status; }
    QString errorString() const { return m_error; }

private:
    RegistryData load();
    bool change(const QString& key, const QString* name, const std::function<bool(RegistryData&)>& step);

    QString m_path;
    Status m_status = Status::Ok;
    QString m_error;
};

} // namespace sonavo::platform

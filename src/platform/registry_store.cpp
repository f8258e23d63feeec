/*
 * Keeps a small registry of keys holding named string or integer values in one JSON file per hive.
 * RegistryData holds a hive in memory as an ordered map from case-folded key path to key record,
 * and converts it to and from the file format. RegistryStore wraps a file path and loads the file
 * afresh on every call. Each change goes the same way through change() and update(): validate the
 * names, take the lock file, load, apply a step, and write the whole hive back only when the step
 * reports a change. The status and error text of the last call stay in the store for the caller.
 */
#include "platform/registry_store.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace sonavo::platform {

namespace {
const QString formatName = QStringLiteral("sonavo-registry");
constexpr int formatVersion = 1;
// Checked by splitKey on each key name and by writeValue and change on value names; a longer name
// is rejected, not cut.
constexpr qsizetype maxKeyName = 255;
constexpr qsizetype maxValueName = 16383;
// A hive file larger than this is reported as damaged without being read.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;
// Total time HiveLock keeps retrying in 5 ms steps, so at most 600 attempts.
constexpr int lockWaitMs = 3000;

// Guards only systemFolderOverride; the environment and the program folder are read outside it.
std::mutex systemFolderMutex;
QString systemFolderOverride;

// Map key of a path: the names joined with '\' and case-folded, so "Software\Sonavo" and
// "SOFTWARE\sonavo" share one entry; an empty list gives "", the root.
QString folded(const QStringList& parts)
{
    return parts.join(QLatin1Char('\\')).toCaseFolded();
}

// Value names compare without case, as key names do through folded().
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Holds the hive's lock file for one read-change-write step.
class HiveLock
{
public:
    // Opens "<hive>.lock" beside the hive, refusing to follow a symlink there, and tries a
    // non-blocking exclusive flock every 5 ms. An error other than busy or interrupted ends the
    // retries at once, leaving opened() true and locked() false, which update reports as Locked.
    explicit HiveLock(const QString& hivePath)
    {
        const QByteArray path = QFile::encodeName(hivePath + QStringLiteral(".lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) return;
        for (int waited = 0; waited < lockWaitMs; waited += 5) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            QThread::msleep(5);
        }
    }
    ~HiveLock()
    {
        if (m_fd >= 0) ::close(m_fd); // also releases the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool opened() const { return m_fd >= 0; }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};
} // namespace

// --- RegistryData ---------------------------------------------------------------------------

std::optional<QStringList> RegistryData::splitKey(const QString& key)
{
    QString path = key;
    // One leading and one trailing '\' are dropped: "\Software\Sonavo\" gives ["Software",
    // "Sonavo"].
    if (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    if (path.isEmpty()) // the root is "" or a single '\'; two of them enclose an empty name
        return key.size() <= 1 ? std::optional(QStringList()) : std::nullopt;
    // Any empty part left over ("a\\b", or a doubled leading '\') or any part over maxKeyName
    // makes the whole path invalid.
    const QStringList parts = path.split(QLatin1Char('\\'));
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > maxKeyName) return std::nullopt;
    return parts;
}

RegistryData::Key* RegistryData::find(const QString& key)
{
    // Shares the lookup with the const overload; the caller may change the key it returns.
    return const_cast<Key*>(std::as_const(*this).find(key));
}

const RegistryData::Key* RegistryData::find(const QString& key) const
{
    const auto parts = splitKey(key);
    if (!parts) return nullptr;
    // Before createKey has ever run the map has no "" entry, yet the root must exist, so a shared
    // empty Key stands in for it. Writers never reach it: writeValue calls createKey first, and
    // that inserts the "" entry.
    if (parts->isEmpty() && !m_keys.count(QString())) {
        static const Key root;
        return &root;
    }
    const auto it = m_keys.find(folded(*parts));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool RegistryData::keyExists(const QString& key) const
{
    return find(key) != nullptr;
}

bool RegistryData::createKey(const QString& key)
{
    const auto parts = splitKey(key);
    if (!parts) return false;
    // n runs from 0 to the full length, so the root and every ancestor are inserted: creating
    // "A\b\c" adds the ids "", "a", "a\b" and "a\b\c".
    for (qsizetype n = 0; n <= parts->size(); ++n) {
        const QStringList prefix = parts->first(n);
        const QString id = folded(prefix);
        // An existing key is left alone, so a key keeps the spelling it was first created with,
        // even when a later path writes it in another case.
        if (!m_keys.count(id)) m_keys.emplace(id, Key{prefix.join(QLatin1Char('\\')), {}});
    }
    return true;
}

bool RegistryData::deleteKey(const QString& key)
{
    const auto parts = splitKey(key);
    // The root cannot be deleted; an invalid path also gives false.
    if (!parts || parts->isEmpty()) return false;
    const QString id = folded(*parts);
    if (!m_keys.erase(id)) return false;
    // In the ordered map every id starting with "<id>\" lies in one run beginning at lower_bound,
    // so the loop removes all descendants and stops at the first id outside them. The trailing '\'
    // keeps a sibling such as "ab" from matching "a".
    const QString below = id + QLatin1Char('\\');
    for (auto it = m_keys.lower_bound(below); it != m_keys.end() && it->first.startsWith(below);)
        it = m_keys.erase(it);
    return true;
}

QStringList RegistryData::subKeyNames(const QString& key) const
{
    const auto parts = splitKey(key);
    if (!parts || !keyExists(key)) return {};
    const QString id = folded(*parts);
    // Every id lies below the root, so its prefix is empty rather than "\".
    const QString below = id.isEmpty() ? QString() : id + QLatin1Char('\\');
    QStringList names;
    for (auto it = m_keys.lower_bound(below); it != m_keys.end() && it->first.startsWith(below); ++it) {
        const QString rest = it->first.mid(below.size());
        // Only direct children count, whose remainder has no further '\'; the root's own empty id
        // is skipped. The name comes from the stored path, so it keeps its first-written case.
        if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\')))
            names.append(it->second.path.section(QLatin1Char('\\'), -1));
    }
    return names;
}

QStringList RegistryData::valueNames(const QString& key) const
{
    QStringList names;
    if (const Key* k = find(key))
        for (const RegistryValue& v : k->values)
            names.append(v.name);
    return names;
}

// Linear search in the order the values were first written.
std::optional<RegistryValue> RegistryData::value(const QString& key, const QString& name) const
{
    if (const Key* k = find(key))
        for (const RegistryValue& v : k->values)
            if (sameName(v.name, name)) return v;
    return std::nullopt;
}

std::optional<QString> RegistryData::readString(const QString& key, const QString& name) const
{
    const auto v = value(key, name);
    // A value of the other type reads as missing; it is not converted.
    if (!v || v->type != RegistryValue::Type::String) return std::nullopt;
    return v->text;
}

std::optional<qint32> RegistryData::readInteger(const QString& key, const QString& name) const
{
    const auto v = value(key, name);
    if (!v || v->type != RegistryValue::Type::Integer) return std::nullopt;
    return v->integer;
}

bool RegistryData::writeValue(const QString& key, RegistryValue v)
{
    // createKey both validates the path and makes sure the key exists, so find below returns the
    // real map entry, never null or the shared root.
    if (v.name.size() > maxValueName || !createKey(key)) return false;
    Key* k = find(key);
    for (RegistryValue& existing : k->values)
        if (sameName(existing.name, v.name)) {
            v.name = existing.name; // the name keeps the case it was created with
            // Replaces type, text and integer together, so writing an integer over a string
            // changes its type.
            existing = std::move(v);
            return true;
        }
    // New names are appended, so valueNames lists them in order of creation.
    k->values.push_back(std::move(v));
    return true;
}

bool RegistryData::writeString(const QString& key, const QString& name, const QString& text)
{
    return writeValue(key, {name, RegistryValue::Type::String, text, 0});
}

bool RegistryData::writeInteger(const QString& key, const QString& name, qint32 integer)
{
    return writeValue(key, {name, RegistryValue::Type::Integer, {}, integer});
}

// False when the key or the value is missing; a missing key is not created.
bool RegistryData::deleteValue(const QString& key, const QString& name)
{
    Key* k = find(key);
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it)
        if (sameName(it->name, name)) {
            k->values.erase(it);
            return true;
        }
    return false;
}

QByteArray RegistryData::toJson() const
{
    QJsonArray keys;
    for (const auto& [id, key] : m_keys) {
        // The root is left out when it has no values, since fromJson recreates it through
        // createKey anyway; other keys are written even when empty, so empty keys survive a round
        // trip.
        if (id.isEmpty() && key.values.empty()) continue;
        QJsonArray values;
        for (const RegistryValue& v : key.values) {
            QJsonObject o;
            o.insert(QStringLiteral("name"), v.name);
            if (v.type == RegistryValue::Type::String) {
                o.insert(QStringLiteral("type"), QStringLiteral("string"));
                o.insert(QStringLiteral("data"), v.text);
            } else {
                o.insert(QStringLiteral("type"), QStringLiteral("integer"));
                // Written as a JSON number; fromJson reads it back as a double and checks the
                // qint32 range.
                o.insert(QStringLiteral("data"), qint64(v.integer));
            }
            values.append(o);
        }
        keys.append(QJsonObject{{QStringLiteral("path"), key.path}, {QStringLiteral("values"), values}});
    }
    const QJsonObject root{{QStringLiteral("format"), formatName},
                           {QStringLiteral("version"), formatVersion},
                           {QStringLiteral("keys"), keys}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<RegistryData> RegistryData::fromJson(const QByteArray& json, QString* error)
{
    // Stores the reason only when the caller passed a place for it.
    auto fail = [&](const QString& why) -> std::optional<RegistryData> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("not JSON: %1 at %2").arg(parseError.errorString()).arg(parseError.offset));
    // A document that is an array, or not parsed to an object, gives an empty object here, which
    // then fails the format check.
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != formatName ||
        root.value(QStringLiteral("version")).toInt() != formatVersion ||
        !root.value(QStringLiteral("keys")).isArray())
        return fail(QStringLiteral("not a registry file of a known version"));
    RegistryData data;
    for (const QJsonValue& keyValue : root.value(QStringLiteral("keys")).toArray()) {
        const QJsonObject key = keyValue.toObject();
        const QJsonValue path = key.value(QStringLiteral("path"));
        // createKey both checks the path and creates the key, so a record with no values still
        // yields its key; a path given twice merges into one key.
        if (!path.isString() || !data.createKey(path.toString()) ||
            !key.value(QStringLiteral("values")).isArray())
            return fail(QStringLiteral("bad key record"));
        for (const QJsonValue& item : key.value(QStringLiteral("values")).toArray()) {
            const QJsonObject v = item.toObject();
            const QJsonValue name = v.value(QStringLiteral("name"));
            const QString type = v.value(QStringLiteral("type")).toString();
            const QJsonValue payload = v.value(QStringLiteral("data"));
            // A name repeated within one key overwrites the earlier value, so the last record
            // wins; an overlong name makes the write fail.
            bool ok = name.isString();
            if (ok && type == QLatin1String("string") && payload.isString())
                ok = data.writeString(path.toString(), name.toString(), payload.toString());
            else if (ok && type == QLatin1String("integer") && payload.isDouble()) {
                // For example, 5 passes; 5.5 fails the round trip through qint32; 3e9 fails the
                // range test before any conversion.
                const double d = payload.toDouble();
                // Range first: converting a double outside it to an integer is undefined.
                ok = d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max() &&
                     d == double(qint32(d)) && data.writeInteger(path.toString(), name.toString(), qint32(d));
            } else
                ok = false;
            // One bad value rejects the whole file; no partial hive is returned.
            if (!ok) return fail(QStringLiteral("bad value record in key \"%1\"").arg(path.toString()));
        }
    }
    return data;
}

// --- RegistryStore --------------------------------------------------------------------------

RegistryStore::RegistryStore(RegistryHive hive) : m_path(hiveFile(hive))
{
}

RegistryStore::RegistryStore(const QString& filePath) : m_path(filePath)
{
}

// The override wins, then $SONAVO_SYSTEM_DIR only when it is an absolute path; a relative value is
// ignored.
QString RegistryStore::systemFolder()
{
    {
        std::lock_guard lock(systemFolderMutex);
        if (!systemFolderOverride.isEmpty()) return systemFolderOverride;
    }
    const QString env = qEnvironmentVariable("SONAVO_SYSTEM_DIR");
    if (QDir::isAbsolutePath(env)) return withTrailingSlash(env);
    return programFolder();
}

void RegistryStore::setSystemFolder(const QString& folder)
{
    std::lock_guard lock(systemFolderMutex);
    // An empty folder clears the override; a relative one is made absolute against the current
    // directory at the time of the call.
    systemFolderOverride = folder.isEmpty() ? QString() : withTrailingSlash(QDir(folder).absolutePath());
}

QString RegistryStore::hiveFile(RegistryHive hive)
{
    return hive == RegistryHive::CurrentUser ? settingsFolder() + QStringLiteral("registry-hkcu.json")
                                             : systemFolder() + QStringLiteral("registry-hklm.json");
}

RegistryData RegistryStore::load()
{
    // Status is reset first, so each call reports only its own outcome; a missing file is an empty
    // hive with Status::Ok.
    m_status = Status::Ok;
    m_error.clear();
    QFile file(m_path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        m_status = Status::IoError;
        m_error = m_path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QString why;
    std::optional<RegistryData> data;
    // An oversized file is reported as damaged without being read into memory.
    if (file.size() > maxFileSize)
        why = QStringLiteral("file too large");
    else
        data = RegistryData::fromJson(file.readAll(), &why);
    // On Damaged the caller still gets an empty hive, which update then uses as the starting point
    // for the step.
    if (!data) {
        m_status = Status::Damaged;
        m_error = m_path + QStringLiteral(": damaged (") + why + QLatin1Char(')');
        return {};
    }
    return std::move(*data);
}

RegistryData RegistryStore::read()
{
    return load();
}

bool RegistryStore::update(const std::function<bool(RegistryData&)>& change)
{
    // The lock file sits beside the hive, so its folder must exist first; if it cannot be made,
    // the lock file cannot be created either.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const HiveLock lock(m_path);
    if (!lock.locked()) {
        // opened() separates a lock held elsewhere (Locked) from a lock file that could not be
        // created (IoError).
        m_status = lock.opened() ? Status::Locked : Status::IoError;
        m_error = m_path + (lock.opened() ? QStringLiteral(": locked by another process")
                                          : QStringLiteral(": cannot create the lock file"));
        return false;
    }
    // Loading under the lock keeps other processes from writing between this read and the write
    // below.
    RegistryData data = load();
    if (m_status == Status::IoError) return false;
    const bool damaged = m_status == Status::Damaged;
    // No change: nothing is written and true is returned, with m_status left as load set it,
    // possibly Damaged.
    if (!change(data)) return true;
    if (damaged) {
        // Keep the damaged file for whoever wants to look at it; a fresh one replaces it. A copy, not
        // a rename: when the fresh one cannot be written, the hive stays as it was.
        const QString kept = m_path + QStringLiteral(".damaged");
        QFile damagedFile(m_path);
        // A nonzero result from WriteFileAtomically counts as failure.
        if (!damagedFile.open(QIODevice::ReadOnly) || WriteFileAtomically(kept, damagedFile.readAll()) != 0) {
            m_status = Status::IoError;
            m_error = m_path + QStringLiteral(": damaged and cannot be moved aside");
            return false;
        }
        // m_status stays Damaged, so the caller learns that the old file was set aside even when
        // the write below succeeds.
        m_error = m_path + QStringLiteral(": was damaged, kept as ") + kept;
    }
    // The whole hive is serialized and written, not just the changed key.
    if (const int e = WriteFileAtomically(m_path, data.toJson())) {
        m_status = Status::IoError;
        m_error = m_path + QStringLiteral(": ") + WriteErrorText(e);
        return false;
    }
    return true;
}

bool RegistryStore::change(const QString& key, const QString* name,
                           const std::function<bool(RegistryData&)>& step)
{
    // A bad key path or an overlong value name is rejected before any folder is made or the lock
    // is taken.
    if (!RegistryData::splitKey(key) || (name && name->size() > maxValueName)) {
        m_status = Status::InvalidKey;
        m_error = QStringLiteral("invalid key path or value name");
        return false;
    }
    bool ok = false;
    // update also returns true when the step changed nothing, so ok carries the step's own result,
    // and both must hold.
    const bool written = update([&](RegistryData& data) { return ok = step(data); });
    return written && ok;
}

// Every read loads the whole file again and takes no lock.
bool RegistryStore::keyExists(const QString& key)
{
    return load().keyExists(key);
}

bool RegistryStore::createKey(const QString& key)
{
    bool existed = false;
    // An existing key makes the step report no change, so nothing is written and the call still
    // returns true.
    const bool created = change(key, nullptr, [&](RegistryData& d) {
        existed = d.keyExists(key);
        return !existed && d.createKey(key);
    });
    return created || (existed && m_status != Status::InvalidKey);
}

bool RegistryStore::deleteKey(const QString& key)
{
    // False when the key is missing or is the root; the file is then left as it was.
    return change(key, nullptr, [&](RegistryData& d) { return d.deleteKey(key); });
}

QStringList RegistryStore::subKeyNames(const QString& key)
{
    return load().subKeyNames(key);
}

QStringList RegistryStore::valueNames(const QString& key)
{
    return load().valueNames(key);
}

std::optional<QString> RegistryStore::readString(const QString& key, const QString& name)
{
    return load().readString(key, name);
}

std::optional<qint32> RegistryStore::readInteger(const QString& key, const QString& name)
{
    return load().readInteger(key, name);
}

bool RegistryStore::writeString(const QString& key, const QString& name, const QString& text)
{
    // Passing &name lets change reject an overlong value name before locking.
    return change(key, &name, [&](RegistryData& d) { return d.writeString(key, name, text); });
}

bool RegistryStore::writeInteger(const QString& key, const QString& name, qint32 integer)
{
    return change(key, &name, [&](RegistryData& d) { return d.writeInteger(key, name, integer); });
}

bool RegistryStore::deleteValue(const QString& key, const QString& name)
{
    return change(key, &name, [&](RegistryData& d) { return d.deleteValue(key, name); });
}

} // namespace sonavo::platform

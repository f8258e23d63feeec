/*
 * Passes requests from a second program start to the running one through a registry store. The
 * writer stores the non-empty fields under a key, and the reader reads and deletes them in one
 * update. A thread in the running program polls the reader and emits one signal for each request.
 */
#include "registry_settings.h"

#include "platform/registry_store.h"

namespace sonavo::app {

namespace {
const QString kParameters = QStringLiteral("ProgramParameters");
const QString kSetFocus = QStringLiteral("ProgramSetFocus");
const QString kClose = QStringLiteral("ProgramClose");
} // namespace

bool WriteRegistrySettings(platform::RegistryStore& store, const QString& key, const TRegistrySettings& s)
{
    // With nothing to write, the call succeeds without touching the store.
    if (s.Parameters.isEmpty() && s.SetFocus.isEmpty() && s.Close.isEmpty()) return true;
    // Succeeds only when the update callback succeeds and the store reports Ok afterwards.
    return store.update([&](platform::RegistryData& data) {
        if (!data.createKey(key)) return false;
        const std::pair<const QString*, const QString*> fields[] = {
            {&kParameters, &s.Parameters}, {&kSetFocus, &s.SetFocus}, {&kClose, &s.Close}};
        for (const auto& [name, value] : fields)
            if (!value->isEmpty() && !data.writeString(key, *name, *value)) return false;
        return true;
    }) && store.status() == platform::RegistryStore::Status::Ok;
}

bool ReadRegistrySettings(platform::RegistryStore& store, const QString& key, TRegistrySettings& s)
{
    s = {};
    bool found = false;
    // Read and remove in one locked step, so a request is acted on exactly once.
    const bool ok = store.update([&](platform::RegistryData& data) {
        // A missing key makes the update fail, so the result is false and `s` stays empty.
        if (!data.keyExists(key)) return false;
        const std::pair<const QString*, QString*> fields[] = {
            {&kParameters, &s.Parameters}, {&kSetFocus, &s.SetFocus}, {&kClose, &s.Close}};
        for (const auto& [name, field] : fields) {
            if (const auto v = data.readString(key, *name)) {
                *field = *v;
                data.deleteValue(key, *name);
                found = true;
            } else if (data.valueExists(key, *name)) {
                data.deleteValue(key, *name); // an integer where a text belongs: drop it
                found = true;
            }
        }
        // The key is deleted only when no values are left under it, so other values survive.
        if (data.valueNames(key).isEmpty()) data.deleteKey(key);
        return true;
    });
    return ok && found;
}

TWatchRegistrySettings::TWatchRegistrySettings(QString hiveFile, QString appName, QObject* parent)
    : QThread(parent), FHiveFile(std::move(hiveFile)), FAppName(std::move(appName))
{
}

bool TWatchRegistrySettings::Pause()
{
    // Four 25 ms sleeps make about 100 ms. Checking for interruption between them lets
    // requestInterruption end the thread within about 25 ms.
    for (int i = 0; i < 4; ++i) {
        if (isInterruptionRequested()) return false;
        msleep(25);
    }
    return !isInterruptionRequested();
}

void TWatchRegistrySettings::run()
{
    platform::RegistryStore store(FHiveFile);
    TRegistrySettings s;
    ReadRegistrySettings(store, FAppName, s); // a request left over from an earlier run is dropped
    while (Pause()) {
        if (!ReadRegistrySettings(store, FAppName, s)) continue;
        // Only one kind of request is acted on per read, in the order Parameters, SetFocus, Close,
        // but all three values have already been deleted. Parameters made only of whitespace are
        // taken from the store and dropped.
        if (!s.Parameters.isEmpty()) {
            if (!s.Parameters.trimmed().isEmpty()) emit CopyData(s.Parameters);
        } else if (!s.SetFocus.isEmpty()) {
            emit ProgramSetFocus();
        } else if (!s.Close.isEmpty()) {
            emit ProgramClose();
        }
        // After a request is handled, an extra pause comes before the next poll.
        if (!Pause()) break;
    }
}

} // namespace sonavo::app

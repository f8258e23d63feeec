// The settings file reader: any bytes read without harm; what is written reads back the same, and the
// values loaded from it save and load again unchanged.
#include "settings/ini_file.h"
#include "settings/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sonavo::settings;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniFile ini = IniFile::fromBytes(bytes);
    const QByteArray written = ini.toBytes();
    if (IniFile::fromBytes(written).toBytes() != written) std::abort();

    TSettingsEnvironment env;
    env.SettingsFolder = QStringLiteral("/nonexistent-sonavo-fuzz/");
    TSettingsFile first(env);
    first.LoadIni(ini, true);
    // Saving keeps the file's encoding, as the program does: a UTF-16 file's unpaired surrogates
    // survive only in UTF-16.
    IniFile saved;
    saved.setEncoding(ini.encoding());
    first.WriteTo(saved);
    TSettingsFile second(env);
    second.LoadIni(IniFile::fromBytes(saved.toBytes()), true);
    if (!(second.Values == first.Values)) std::abort();
    if (second.MB_History.Strings() != first.MB_History.Strings()) std::abort();
    if (second.PL_History.Strings() != first.PL_History.Strings()) std::abort();
    return 0;
}

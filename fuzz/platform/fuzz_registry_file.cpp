// The registry hive file reader: any bytes are refused or read, and what is read writes back the same.
#include "platform/registry_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sonavo::platform;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto hive = RegistryData::fromJson(bytes);
    if (!hive) return 0;
    const QByteArray written = hive->toJson();
    const auto again = RegistryData::fromJson(written);
    if (!again || again->toJson() != written) std::abort();
    for (const QString& key : hive->subKeyNames(QString()))
        for (const QString& name : hive->valueNames(key))
            if (!hive->value(key, name)) std::abort();
    return 0;
}

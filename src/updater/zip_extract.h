#pragma once

#include <QString>

#include <functional>

namespace sonavo::updater {

class TManifest;

enum class TZipResult
{
    Ok,
    OpenFailed,  // not a readable ZIP archive
    UnsafeEntry, // an absolute path, "..", a link or a name that would leave the folder
    ReadFailed,  // damaged or encrypted entry
    WriteFailed,
    Cancelled
};

// Unpacks `archive` into `folder`, overwriting files there. Every entry name is checked before
// anything is written, so a refused archive leaves the folder as it was. Each file is written to a
// temporary file and renamed into place. `extracted` (may be null) receives each written file's
// relative path, size and SHA-256. `cancelled` is asked between blocks.
TZipResult ExtractZip(const QString& archive, const QString& folder, TManifest* extracted = nullptr,
                      const std::function<bool()>& cancelled = {});

} // namespace sonavo::updater

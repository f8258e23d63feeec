#pragma once

#include <QString>

// Relative paths that come from outside (ZIP entries, job-file lines, the manifest, the server's
// listing) must stay inside the folder they are meant for.
namespace sonavo::updater {

// The path with '\' turned into '/', or an empty text when it is not a plain relative path: empty,
// absolute, with a drive or a "." / ".." / empty component, or with a control character.
// A single trailing '/' (a folder) is kept.
QString SafeRelativePath(const QString& path);

// True when no existing component of base + relative (below base) is a symbolic link, so writing or
// deleting there cannot reach outside base. `relative` must already be safe.
bool NoLinksBelow(const QString& base, const QString& relative);

} // namespace sonavo::updater

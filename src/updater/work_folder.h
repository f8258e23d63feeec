#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the updater keeps everything of a run (hand-over file, downloads, the signed and the checked
// lists, the install-only marker): a folder only this user can enter, never the shared temporary
// folder, where another user could put files under our names.
namespace sonavo::updater {

// $XDG_RUNTIME_DIR/Sonavo/Renovo/, else $XDG_CACHE_HOME (default ~/.cache)/Sonavo/Renovo/, created
// with mode 0700 and checked on its descriptor. Empty (with `error` set) when no such folder can be
// had: the caller then stops; it never works in the current folder instead.
QString UpdaterWorkFolder(QString* error = nullptr);

// A line file of ours: read only when it is a regular file of this user, reached without a link.
std::optional<QStringList> ReadOwnLineFile(const QString& path);

} // namespace sonavo::updater

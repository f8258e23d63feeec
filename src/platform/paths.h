#pragma once

#include <QString>

// The folders the program works with. Every folder text ends with '/'.
namespace sonavo::platform {

// Per-user settings folder: $XDG_CONFIG_HOME/Sonavo/ (default ~/.config/Sonavo/). Created when
// `create` is set; creation errors are ignored, as the caller only needs the text.
QString settingsFolder(bool create = true);

// Folder of the running executable (holds Effekte/, Plugins/, Radiosender.txt, ...), or the folder
// set with setProgramFolder.
QString programFolder();
// Overrides programFolder() (tests, or an installation laid out elsewhere); an empty text restores it.
void setProgramFolder(const QString& folder);

// Where a system-wide (packaged) installation keeps the read-only data: the programs lie in /usr/bin.
inline constexpr const char* kSharedDataFolder = "/usr/share/sonavo/";
// Folder of the read-only data (Effekte/, Radiosender.txt, help texts, start picture): the program
// folder when it holds them (the one-folder installation and the build tree) or was set with
// setProgramFolder, else kSharedDataFolder.
QString dataFolder();
// The rule of dataFolder() for a given program folder and shared folder (both ending with '/').
QString dataFolderFor(const QString& programFolder, const QString& sharedFolder);

// The temporary folder ($TMPDIR, default /tmp).
QString tempFolder();

// A private per-user folder for locks and sockets: $XDG_RUNTIME_DIR/Sonavo/, or <temp>/sonavo-<uid>/
// when there is no runtime folder. It is created with mode 0700 and must belong to the user and not
// be a symbolic link; otherwise an empty text is returned (never use a folder others can write to).
QString runtimeFolder();

// Creates `folder` (mode 0700) if missing and checks that it is a real folder owned by the user
// with no access for others (tightening the mode if needed). Returns false with a reason otherwise.
bool ensurePrivateFolder(const QString& folder, QString* error = nullptr);

// The user's music folder ($XDG_MUSIC_DIR, default ~/Music) when it exists, else the home folder.
QString musicOrHomeFolder();

// Where a file or folder dialog opens: `known` when it is an existing folder (with trailing '/') or
// a file name in an existing folder (kept whole, so that a save dialog offers the name); otherwise
// musicOrHomeFolder(). A relative or empty `known` counts as unknown: a dialog never opens in the
// folder the program happened to be started from.
QString dialogStartFolder(const QString& known = QString());

// `folder` with exactly one trailing '/' (an empty text stays empty).
QString withTrailingSlash(const QString& folder);

} // namespace sonavo::platform

#pragma once

#include <QByteArray>
#include <QString>

namespace sonavo::platform {

// Replaces AFilename by ABytes in one step: a temporary file in the same folder is written, flushed
// to the disk and closed (each step checked: a full disk or an I/O error may first show at fsync or
// close), renamed over the target, and the folder is flushed so the new name survives a power cut.
// On any failure the temporary file is removed and the old file stays as it was. A symbolic link
// as target is kept and the file it points to is replaced. Returns 0 or the errno of the failed step.
int WriteFileAtomically(const QString& AFilename, const QByteArray& ABytes);

// Whether a failed write with this errno may succeed when tried again a moment later (a file held
// by another program); a full disk, a read-only folder or an I/O error does not.
bool WriteErrorIsTransient(int AErrno);

// The system's text for an errno of WriteFileAtomically.
QString WriteErrorText(int AErrno);

// Flushes the folder that holds APath, so a rename into it survives a power cut; 0 or the errno.
int SyncParentFolder(const QString& APath);

} // namespace sonavo::platform

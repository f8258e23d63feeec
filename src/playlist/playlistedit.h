// The playlist's editing commands without a window: appending files, folders and clipboard file
// lists, removing, moving, the one-record clipboard, inserting at the selection, playing from an
// entry, and the jobs that repair, clean up and synchronise entries with the library. Each returns
// what the window needs to update its view, status line and title line and to choose its box.
#pragma once

#include "playlist/playlist.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace sonavo::library {
class TMedienBib;
}

namespace sonavo::playlist {

// The extension mask of the appending commands: the player's search mask (GenerateMedienBibStFilter)
// in lower case plus ";", so that "*" + extension + ";" finds one playable extension.
QString AudioMask(const QString& AMedienBibStFilter);
// Whether a file name's extension (lower case) is one of the mask's.
bool MatchesAudioMask(const QString& AFilename, const QString& AMask);

// Depth first: in a folder its matching files, then each sub-folder. Names are taken in the order
// of the locale-aware case-insensitive comparison (the order a Windows volume returns them), so the
// result does not depend on the file system. A folder reached twice (a link or bind mount pointing
// back up) is walked once. Stops early when ACancel becomes true.
QStringList CollectAudioFiles(const QString& AFolder, const QString& AMask,
                              const std::atomic<bool>* ACancel = nullptr);

// The local files of a text/uri-list text (what file managers put on the clipboard) that exist and
// pass the mask; comments, other schemes, folders and other files are left out.
QStringList FilesFromUriList(const QString& AText, const QString& AMask);

// The playlist entry for a file path: a copy of the library's record when the library holds the
// path, else read from the file (a file that cannot be read still gives an entry).
std::unique_ptr<TAudioFile> MakeEntry(const QString& APath, const sonavo::library::TMedienBib* ABib);

struct TAppendResult
{
    int First = -1;     // index of the first appended entry (-1: nothing appended)
    int Count = 0;      // number of appended entries
    int Selection = -1; // the row the view selects now (-1: keep)
};

// Appends the files in order. Without a selection (ASelection < 0) and with entries, the first entry
// becomes selected and current (PlayingIndex1 0, PlayingIndex2 -1); otherwise the first appended
// entry is selected.
TAppendResult AppendFiles(TPlaylist& APlaylist, const QStringList& AFiles,
                          const sonavo::library::TMedienBib* ABib, int ASelection);

// Inserts at the selection (0 without one; at or past the end: appended). With exactly one entry now,
// it becomes current. Returns the new entry's row, which the view selects.
int InsertAtSelection(TPlaylist& APlaylist, std::unique_ptr<TAudioFile> AEntry, int ASelection);

// "Entfernen": a playing or paused current entry first hands over to the next title (paused again when
// it was paused). Returns the row to select afterwards (-1 when the playlist is empty now).
int RemoveEntry(TPlaylist& APlaylist, int ASelected);

// "Nach oben/unten verschieben" (ADelta -1 or +1). Returns the moved entry's new row, or -1 when the
// move is not possible.
int MoveEntry(TPlaylist& APlaylist, int ASelected, int ADelta);

// "Playlist ab hier abspielen": random play is off for the call; on failure the next title plays.
bool PlayFromHere(TPlaylist& APlaylist, int ASelected);

// The window's one-record clipboard, shared by the playlist's and the library's "Kopieren".
class TAudioFileClipboard
{
public:
    void Copy(const TAudioFile& AFile) { FRecord = std::make_unique<TAudioFile>(AFile); }
    void Clear() { FRecord.reset(); }
    bool HasRecord() const { return FRecord != nullptr; }
    const TAudioFile* Record() const { return FRecord.get(); }

    // "Ausschneiden": copies the entry, then removes it as "Entfernen" does; the row to select.
    int Cut(TPlaylist& APlaylist, int ASelected);
    // "Einfügen": a copy (a file refreshed from the library when it holds the path) goes to the
    // selection; the clipboard keeps its record. The new row, or -1 with an empty clipboard.
    int Paste(TPlaylist& APlaylist, int ASelection, const sonavo::library::TMedienBib* ABib) const;

private:
    std::unique_ptr<TAudioFile> FRecord;
};

struct TRepairResult
{
    int Updated = 0;
    int Missing = 0;
    // Rows whose entry became a copy of a library record (their view line changes). An entry that
    // only got another path keeps its line.
    std::vector<int> ChangedRows;
};

// "Aktualisieren": entries whose file is not where it was are looked up under the other volume
// roots the library knows (present ones first) and repaired from the library or to the found path.
TRepairResult Aktualisieren(TPlaylist& APlaylist, const sonavo::library::TMedienBib& ABib);

struct TCleanupResult
{
    // Rows removed, from the last to the first (delete the view lines in this order).
    std::vector<int> RemovedRows;
    int Removed() const { return static_cast<int>(RemovedRows.size()); }
};

// "Aufräumen": file entries whose volume is not ready or whose file is gone are removed, unless the
// library still holds their path.
TCleanupResult Aufraeumen(TPlaylist& APlaylist, const sonavo::library::TMedienBib* ABib);

// After a library merge or tag correction: every file entry whose path the library holds takes the
// library's record. Returns the rows whose data changed.
std::vector<int> SynchNewFilesWithMedienBib(TPlaylist& APlaylist, const sonavo::library::TMedienBib& ABib);

// After a tag correction in the playlist: every other file entry with the selected entry's path
// (compared ignoring case) becomes a copy of it. Returns the rows changed.
std::vector<int> CopyOntoDuplicates(TPlaylist& APlaylist, int ASelected);

} // namespace sonavo::playlist

/*
 * Editing operations on a TPlaylist that need no window. They add entries from files, folder trees
 * and uri-list text, each built from the library's record or read from the file, and they insert,
 * remove, move, cut and paste entries. Library-driven jobs repair moved paths, drop dead entries
 * and copy library data onto entries. Library lookups hold TMedienBib::CSMedienBib. AssignEntry
 * and SetEntryPfad are the TPlaylist members these jobs use to change an entry in place. Each
 * function returns rows or counts that the caller uses to update its view.
 */
#include "playlist/playlistedit.h"

#include "library/drives.h"
#include "library/medienbib.h"
#include "library/textcompare.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace sonavo::playlist {

using sonavo::library::at_File;
using sonavo::library::TMedienBib;

// SubDauer runs before Assign and AddDauer after it, so the old record's duration leaves the total
// and the new one's enters. An index with no entry changes nothing.
void TPlaylist::AssignEntry(int Index, const TAudioFile& ASource)
{
    TAudioFile* f = Playlist(Index);
    if (!f) return;
    SubDauer(*f);
    f->Assign(ASource);
    AddDauer(*f);
    FChanged = true;
}

// Only the path changes, so the duration total needs no adjustment.
void TPlaylist::SetEntryPfad(int Index, const QString& APfad)
{
    TAudioFile* f = Playlist(Index);
    if (!f) return;
    f->SetPfad(APfad);
    FChanged = true;
}

QString AudioMask(const QString& AMedienBibStFilter)
{
    // The trailing ";" lets the last extension match too: "*.MP3;*.Ogg" becomes "*.mp3;*.ogg;".
    return AMedienBibStFilter.toLower() + QLatin1Char(';');
}

bool MatchesAudioMask(const QString& AFilename, const QString& AMask)
{
    const qsizetype slash = AFilename.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = AFilename.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder name, so "/a.b/file" has no extension.
    if (dot < 0 || dot < slash) return false;
    // With the mask "*.mp3;*.ogg;", "Song.MP3" looks for "*.mp3;" and matches. "x.mp" looks for
    // "*.mp;", which the ";" keeps from matching inside "*.mp3;".
    return AMask.contains(QLatin1Char('*') + AFilename.mid(dot).toLower() + QLatin1Char(';'));
}

namespace {

// Identity of a folder across links and bind mounts.
bool firstVisit(const QString& AFolder, std::set<std::pair<dev_t, ino_t>>& AVisited)
{
    struct stat st
    {
    };
    // A folder that cannot be stat'ed counts as already visited and is skipped.
    if (::stat(QFile::encodeName(AFolder).constData(), &st) != 0) return false;
    // emplace reports false when the device and inode pair is already present.
    return AVisited.emplace(st.st_dev, st.st_ino).second;
}

void collect(const QString& AFolder, const QString& AMask, const std::atomic<bool>* ACancel,
             std::set<std::pair<dev_t, ino_t>>& AVisited, QStringList& AOut)
{
    if (!firstVisit(AFolder, AVisited)) return;
    const QDir dir(AFolder);
    auto byName = [](const QString& a, const QString& b) {
        const int c = sonavo::library::CompareText(a, b);
        // Names equal under CompareText fall back to ordinal order, so the sort order is total and
        // stable between runs.
        return c != 0 ? c < 0 : a < b;
    };
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::sort(files.begin(), files.end(), byName);
    for (const QString& name : files)
        if (MatchesAudioMask(name, AMask)) AOut.append(dir.filePath(name));
    // Symbolic links to folders are followed; firstVisit is what stops cycles.
    QStringList folders = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(folders.begin(), folders.end(), byName);
    for (const QString& name : folders) {
        // Cancellation is checked only before each sub-folder, so the current folder's files are
        // already appended and the partial list is returned.
        if (ACancel && ACancel->load()) return;
        collect(dir.filePath(name), AMask, ACancel, AVisited, AOut);
    }
}

bool isPlayingOrPaused(const TPlaylist& APlaylist)
{
    return APlaylist.Status() == plsPlay || APlaylist.Status() == plsPause;
}

} // namespace

QStringList CollectAudioFiles(const QString& AFolder, const QString& AMask, const std::atomic<bool>* ACancel)
{
    QStringList out;
    std::set<std::pair<dev_t, ino_t>> visited;
    // An empty or non-folder argument gives an empty list. The cleaned absolute path makes every
    // collected path absolute.
    if (!AFolder.isEmpty() && QFileInfo(AFolder).isDir())
        collect(QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath()), AMask, ACancel, visited, out);
    return out;
}

QStringList FilesFromUriList(const QString& AText, const QString& AMask)
{
    QStringList out;
    // Runs of CR and LF split the text, so CRLF and blank lines give no empty items.
    const QStringList lines = AText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QUrl url(line, QUrl::TolerantMode);
        // Only URLs that parse and use the file scheme pass; anything else is skipped.
        if (!url.isValid() || !url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.isFile() || !MatchesAudioMask(path, AMask)) continue;
        out.append(info.absoluteFilePath());
    }
    return out;
}

std::unique_ptr<TAudioFile> MakeEntry(const QString& APath, const TMedienBib* ABib)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetPfad(APath);
    // The type is set again after Assign or GetAudioData, so the entry is a file whatever those
    // calls set.
    f->SetAudioType(at_File);
    const TAudioFile* known = nullptr;
    if (ABib) {
        // The lock covers only the lookup and the copy of the library record; reading the file
        // happens outside it.
        std::lock_guard lock(TMedienBib::CSMedienBib);
        known = ABib->GetAudioFileWithFilename(APath);
        if (known) f->Assign(*known);
    }
    if (!known) f->GetAudioData(APath);
    f->SetAudioType(at_File);
    return f;
}

TAppendResult AppendFiles(TPlaylist& APlaylist, const QStringList& AFiles, const TMedienBib* ABib,
                          int ASelection)
{
    TAppendResult r;
    const int before = APlaylist.Count();
    for (const QString& path : AFiles)
        APlaylist.Add(MakeEntry(path, ABib));
    // Counted from the playlist's growth, not from AFiles. With 5 entries and 3 files added, First
    // is 5 and Count is 3, and with a selection Selection is 5.
    r.Count = APlaylist.Count() - before;
    if (r.Count > 0) r.First = before;
    // Without a selection, row 0 is selected and made current even when nothing was appended,
    // provided the playlist has entries.
    if (ASelection < 0) {
        if (APlaylist.Count() > 0) {
            r.Selection = 0;
            APlaylist.SetPlayingIndex1(0);
            APlaylist.SetPlayingIndex2(-1);
        }
    } else if (r.Count > 0) {
        r.Selection = r.First;
    }
    return r;
}

int InsertAtSelection(TPlaylist& APlaylist, std::unique_ptr<TAudioFile> AEntry, int ASelection)
{
    if (!AEntry) return -1;
    const int index = ASelection < 0 ? 0 : ASelection;
    // The row is clamped because an insert past the end appends: with Count 4 and ASelection 9,
    // the row is 4.
    const int row = std::min(index, APlaylist.Count());
    APlaylist.Insert(index, std::move(AEntry));
    // Only an entry that is now alone becomes current; otherwise the current entry is left as it
    // is.
    if (APlaylist.Count() == 1) {
        APlaylist.SetPlayingIndex1(0);
        APlaylist.SetPlayingIndex2(-1);
    }
    return row;
}

int RemoveEntry(TPlaylist& APlaylist, int ASelected)
{
    if (ASelected < 0 || ASelected >= APlaylist.Count()) return -1;
    // Removing the entry that is playing or paused first moves playback to the next title.
    // PlayNext starts it playing, so Pause restores the paused state.
    if (ASelected == APlaylist.PlayingIndex1() && isPlayingOrPaused(APlaylist)) {
        const bool paused = APlaylist.Status() == plsPause;
        APlaylist.PlayNext(true);
        if (paused) APlaylist.Pause();
    }
    APlaylist.Delete(ASelected);
    // With 5 entries, removing row 4 selects row 3; removing the only entry returns -1.
    return std::min(ASelected, APlaylist.Count() - 1);
}

int MoveEntry(TPlaylist& APlaylist, int ASelected, int ADelta)
{
    const int target = ASelected + ADelta;
    // Only single steps within the playlist are allowed; any other delta returns -1.
    if (APlaylist.Count() < 2 || ASelected < 0 || ASelected >= APlaylist.Count() || target < 0 ||
        target >= APlaylist.Count() || (ADelta != 1 && ADelta != -1))
        return -1;
    APlaylist.Exchange(ASelected, target);
    return target;
}

bool PlayFromHere(TPlaylist& APlaylist, int ASelected)
{
    if (ASelected < 0 || ASelected >= APlaylist.Count()) return false;
    // Random play is saved and turned off so that the chosen entry plays in order. It is restored
    // whether or not playing worked.
    const bool random = APlaylist.PlayingRandom();
    APlaylist.SetPlayingRandom(false);
    bool ok = APlaylist.Play(ASelected, true, 0, false);
    if (!ok) ok = APlaylist.PlayNext(true);
    APlaylist.SetPlayingRandom(random);
    return ok;
}

int TAudioFileClipboard::Cut(TPlaylist& APlaylist, int ASelected)
{
    const TAudioFile* f = APlaylist.Playlist(ASelected);
    if (!f) return -1;
    // The record is copied before removal because the removal destroys the entry f points to.
    Copy(*f);
    return RemoveEntry(APlaylist, ASelected);
}

int TAudioFileClipboard::Paste(TPlaylist& APlaylist, int ASelection, const TMedienBib* ABib) const
{
    if (!FRecord) return -1;
    // Pasting a copy leaves the clipboard's record for further pastes.
    auto entry = std::make_unique<TAudioFile>(*FRecord);
    if (entry->IsFile() && ABib) {
        std::lock_guard lock(TMedienBib::CSMedienBib);
        if (const TAudioFile* known = ABib->GetAudioFileWithFilename(entry->Pfad())) entry->Assign(*known);
    }
    return InsertAtSelection(APlaylist, std::move(entry), ASelection);
}

namespace {

// The longest root that begins the path (empty when none does).
QString rootOf(const QString& APath, const QStringList& ARoots)
{
    QString best;
    for (const QString& r : ARoots)
        if (!r.isEmpty() && r.size() > best.size() && APath.startsWith(r)) best = r;
    return best;
}

bool fileExists(const QString& APath)
{
    return QFileInfo(APath).isFile();
}

} // namespace

TRepairResult Aktualisieren(TPlaylist& APlaylist, const TMedienBib& ABib)
{
    TRepairResult r;
    if (APlaylist.Count() == 0) return r;

    // The volume roots play the part of drive letters: L the library's, A the present ones, P the
    // present ones the library knows. Candidates: P, then the library's roots that are absent.
    QStringList libraryRoots;
    QStringList formerRoots; // where re-attached drives were mounted before: old entries still name them
    // Library roots are de-duplicated. A drive's former root is kept only when it differs from the
    // current one, so old paths still resolve to a root.
    for (const sonavo::library::TDrive& d : ABib.GetUsedDrivesList()) {
        if (!d.Drive.isEmpty() && !libraryRoots.contains(d.Drive)) libraryRoots.append(d.Drive);
        if (!d.OldChar.isEmpty() && d.OldChar != d.Drive) formerRoots.append(d.OldChar);
    }
    QStringList presentRoots;
    for (const sonavo::library::TVolumeInfo& v : sonavo::library::VolumeSource().Volumes())
        if (!v.Root.isEmpty() && !presentRoots.contains(v.Root)) presentRoots.append(v.Root);
    QStringList present; // P
    for (const QString& root : presentRoots)
        if (libraryRoots.contains(root)) present.append(root);
    // Example: library roots /mnt/a and /mnt/b, present /mnt/b and /mnt/c. Then present is
    // [/mnt/b], candidates are [/mnt/b, /mnt/a], and allRoots is [/mnt/b, /mnt/c, /mnt/a] plus
    // former roots.
    QStringList candidates = present;
    for (const QString& root : libraryRoots)
        if (!present.contains(root)) candidates.append(root);
    QStringList allRoots = presentRoots;
    for (const QString& root : libraryRoots + formerRoots)
        if (!allRoots.contains(root)) allRoots.append(root);

    // Held for the whole loop because it performs lookups and copies library records into entries.
    std::lock_guard lock(TMedienBib::CSMedienBib);
    for (int i = 0; i < APlaylist.Count(); ++i) {
        const TAudioFile* entry = APlaylist.Playlist(i);
        if (!entry->IsFile()) continue;
        const QString path = entry->Pfad();
        const QString own = rootOf(path, allRoots);
        const bool exists = fileExists(path);
        // An entry whose file exists under a known present root needs no repair.
        if (present.contains(own) && exists) continue;

        const TAudioFile* libraryRecord = nullptr; // the first library record under another root
        const TAudioFile* foundInLibrary = nullptr;
        QString foundPath;
        if (!own.isEmpty()) {
            // The part after the entry's root is tried under every other candidate:
            // "/mnt/a/music/x.mp3" becomes "/mnt/b/music/x.mp3".
            const QString rest = path.mid(own.size());
            for (const QString& root : candidates) {
                if (root == own) continue;
                const QString other = root + rest;
                const TAudioFile* known = ABib.GetAudioFileWithFilename(other);
                // The first library record found is kept even when its root is absent; it is a
                // fallback if no existing file turns up.
                if (known && !libraryRecord) libraryRecord = known;
                // The first existing path is remembered, and the search stops at the first
                // candidate that both exists and is in the library.
                if (present.contains(root) && fileExists(other)) {
                    if (foundPath.isEmpty()) foundPath = other;
                    if (known) {
                        foundInLibrary = known;
                        break;
                    }
                }
            }
        }
        // Order of preference: an existing file the library knows gives a record copy; an existing
        // file alone gives a new path; an original path the library still knows is left alone; a
        // library record elsewhere gives a copy; otherwise the entry counts as missing.
        if (foundInLibrary) {
            APlaylist.AssignEntry(i, *foundInLibrary);
            r.ChangedRows.push_back(i);
            ++r.Updated;
        } else if (!foundPath.isEmpty()) {
            // A path-only change is counted but not listed in ChangedRows.
            APlaylist.SetEntryPfad(i, foundPath);
            ++r.Updated;
        } else if (ABib.GetAudioFileWithFilename(path)) {
            // the library still knows the entry as it is
        } else if (libraryRecord) {
            APlaylist.AssignEntry(i, *libraryRecord);
            r.ChangedRows.push_back(i);
            ++r.Updated;
        } else if (!presentRoots.contains(own) || !exists) {
            ++r.Missing;
        }
    }
    return r;
}

TCleanupResult Aufraeumen(TPlaylist& APlaylist, const TMedienBib* ABib)
{
    TCleanupResult r;
    if (APlaylist.Count() == 0) return r;
    const QStringList ready = sonavo::library::GetReadyDrives();
    QStringList roots;
    for (const sonavo::library::TVolumeInfo& v : sonavo::library::VolumeSource().Volumes())
        roots.append(v.Root);
    // Walking backwards keeps the rows not yet visited at their indexes after a Delete, and leaves
    // RemovedRows in descending order.
    for (int i = APlaylist.Count() - 1; i >= 0; --i) {
        const TAudioFile* entry = APlaylist.Playlist(i);
        if (!entry->IsFile()) continue;
        const QString path = entry->Pfad();
        const QString root = rootOf(path, roots);
        // An entry is kept when its longest root is ready and its file exists.
        if (!root.isEmpty() && ready.contains(root) && fileExists(path)) continue;
        if (ABib) {
            std::lock_guard lock(TMedienBib::CSMedienBib);
            // Otherwise the library still knowing the path keeps the entry. The lock is taken per
            // entry, only around the lookup.
            if (ABib->GetAudioFileWithFilename(path)) continue;
        }
        APlaylist.Delete(i);
        r.RemovedRows.push_back(i);
    }
    return r;
}

namespace {

bool sameData(const TAudioFile& a, const TAudioFile& b)
{
    // Only these fields decide sameness; other fields of the record are not compared.
    return a.AudioDataString() == b.AudioDataString() && a.Artist() == b.Artist() && a.Titel() == b.Titel() &&
           a.Album() == b.Album() && a.Year() == b.Year() && a.Genre() == b.Genre() &&
           a.Dauer() == b.Dauer() && a.Size() == b.Size() && a.FileAge() == b.FileAge() &&
           a.Pfad() == b.Pfad();
}

} // namespace

std::vector<int> SynchNewFilesWithMedienBib(TPlaylist& APlaylist, const TMedienBib& ABib)
{
    std::vector<int> rows;
    // The lock is taken before the emptiness check, so the library's count is read under it too.
    std::lock_guard lock(TMedienBib::CSMedienBib);
    if (APlaylist.Count() == 0 || ABib.Count() == 0) return rows;
    for (int i = 0; i < APlaylist.Count(); ++i) {
        const TAudioFile* entry = APlaylist.Playlist(i);
        if (!entry->IsFile()) continue;
        const TAudioFile* known = ABib.GetAudioFileWithFilename(entry->Pfad());
        if (!known || sameData(*entry, *known)) continue;
        APlaylist.AssignEntry(i, *known);
        rows.push_back(i);
    }
    return rows;
}

std::vector<int> CopyOntoDuplicates(TPlaylist& APlaylist, int ASelected)
{
    std::vector<int> rows;
    const TAudioFile* selected = APlaylist.Playlist(ASelected);
    if (!selected || !selected->IsFile()) return rows;
    // A single copy of the selected record is the source for every assignment below.
    const TAudioFile source(*selected);
    for (int i = 0; i < APlaylist.Count(); ++i) {
        const TAudioFile* entry = APlaylist.Playlist(i);
        if (i == ASelected || !entry->IsFile()) continue;
        // Paths compare ignoring case, but sameData compares Pfad exactly. So an entry differing
        // only in case, such as "/A.mp3" against "/a.mp3", is overwritten, path included.
        if (entry->Pfad().compare(source.Pfad(), Qt::CaseInsensitive) != 0) continue;
        if (sameData(*entry, source)) continue;
        APlaylist.AssignEntry(i, source);
        rows.push_back(i);
    }
    return rows;
}

} // namespace sonavo::playlist

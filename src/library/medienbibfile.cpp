// The library file: "MBK", two version bytes, then blocks (2 = drives, 1 = entries).
#include "library/medienbib.h"

#include "library/bytestream.h"
#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace sonavo::library {

namespace {

// Block ids come first and item ids second. In an entries block each entry is led by item 0, and a
// change of drive is marked by item 1 with a drive reference just before it.
constexpr quint8 kBlockEntries = 1;
constexpr quint8 kBlockDrives = 2;
constexpr quint8 kItemEntry = 0;
constexpr quint8 kItemDrive = 1;
// A write that fails for a passing reason is tried up to 51 times, 20 ms apart, which is about one
// second in all.
constexpr int kSaveAttempts = 51;
constexpr int kRetryPauseMs = 20;

// Consecutive entries mostly share folder, artist, album and genre; sharing the texts keeps a
// large library small in memory.
void shareTexts(TAudioFile& f, const TAudioFile* previous)
{
    // The first entry of a block or run has nothing to share with.
    if (!previous) return;
    for (TAudioFileStringIndex i : {siOrdner, siArtist, siAlbum, siGenre, siYear}) {
        const QString& mine = f.StringSlot(i);
        const QString& theirs = previous->StringSlot(i);
        // The storage comparison skips texts that are already shared. Equal texts held in separate
        // storage are replaced by the previous entry's copy.
        if (mine.constData() != theirs.constData() && mine == theirs) f.SetString(i, theirs);
    }
}

} // namespace

bool TMedienBib::LoadFromFile(const QString& AFilename)
{
    FLastLoadIncomplete = false;
    FDamagedFile.clear();
    FLoadedRuns.clear();
    FDrivesLoaded = false;
    const QString absolute = QFileInfo(AFilename).absoluteFilePath();
    SetJobState(TJobState::Merging);
    Deliver([this] { emit JobPhaseChanged(TJobPhase::Preparing); });
    // A missing file is not marked damaged, so a later save writes a new file without keeping a
    // copy.
    if (!QFileInfo(AFilename).isFile()) {
        NewFilesUpdate(true);
        return false;
    }
    try {
        QFile file(AFilename);
        // A file that exists but cannot be opened is marked damaged, so the next save first keeps
        // a copy of it.
        if (!file.open(QIODevice::ReadOnly)) {
            FDamagedFile = absolute;
            SetJobState(TJobState::Idle);
            return false;
        }
        const qint64 size = file.size();
        QByteArray copy;
        const char* data = nullptr;
        // An empty file leaves data null and the reader empty, so the magic check fails; with size
        // 0 it is not marked damaged.
        if (size > 0) {
            // Mapping reads the file without copying it; if that fails the whole file is read into
            // copy, which lives as long as r.
            data = reinterpret_cast<const char*>(file.map(0, size));
            if (!data) {
                copy = file.readAll();
                data = copy.constData();
            }
        }
        ByteReader r(data, data ? qsizetype(size) : 0);
        const char* magic = nullptr;
        if (!r.ReadSpan(3, magic) || magic[0] != 'M' || magic[1] != 'B' || magic[2] != 'K') {
            // Not a library, yet somebody's data: a save over it keeps it first.
            if (size > 0) FDamagedFile = absolute;
            SetJobState(TJobState::Idle);
            return false;
        }
        quint8 version = 0;
        r.ReadU8(version);
        r.ReadU8(version); // written, never checked
        {
            // CSDrives is held over the load and the reattachment, since both replace FUsedDrives
            // through SetUsedDrives.
            std::lock_guard lock(CSDrives);
            // A load that breaks off still returns true: the complete entries before the break
            // stay, and the file is marked damaged.
            FLastLoadIncomplete = !LoadFromStream(r);
            ReattachLoadedDrives();
        }
        if (FLastLoadIncomplete) FDamagedFile = absolute;
        file.close();
        SetChanged(false);
        NewFilesUpdate(true);
        return true;
    } catch (...) {
        FDamagedFile = absolute;
        SetJobState(TJobState::Idle);
        return false;
    }
}

bool TMedienBib::ReplaceFromFile(const QString& AFilename)
{
    // A missing file would start a merge of nothing, which empties the library.
    if (!QFileInfo(AFilename).isFile()) return false;
    // The current library is set aside until the new file is read: a failed open must not leave an
    // empty or half library that the next save writes over the user's own file.
    TAudioFileList pfadSort, artistSort, pending;
    QStringList lines;
    TDriveList drives;
    QStringList drivesString;
    // These flags are kept so that a failed load can restore the old state exactly.
    const bool changed = Changed();
    const bool changeAfterUpdate = ChangeAfterUpdate();
    const QString damagedFile = FDamagedFile;
    const bool lastLoadIncomplete = FLastLoadIncomplete;
    {
        std::lock_guard lock(CSMedienBib);
        // The swaps move the current entries out, so the load starts from empty lists.
        pfadSort.swap(Mp3ListePfadSort);
        artistSort.swap(Mp3ListeArtistSort);
        pending.swap(UpdateList);
        lines.swap(AlleArtists);
        tmpMp3ListePfadSort.clear();
        tmpMp3ListeArtistSort.clear();
        SearchTextsChanged();
    }
    {
        std::lock_guard lock(CSDrives);
        drives.swap(FUsedDrives);
        drivesString.swap(FUsedDrivesString);
    }
    // The view is refilled from the now empty lists before the load starts.
    Deliver([this] { emit DisplayRefilled(-1); });
    if (LoadFromFile(AFilename)) {
        // Only pfadSort and pending are deleted; artistSort's pointers are not freed on their own.
        for (TAudioFile* f : pfadSort)
            delete f;
        for (TAudioFile* f : pending)
            delete f;
        return true;
    }
    {
        std::lock_guard lock(CSMedienBib);
        for (TAudioFile* f : UpdateList) // what a broken file gave before it failed
            delete f;
        UpdateList = std::move(pending);
        Mp3ListePfadSort = std::move(pfadSort);
        Mp3ListeArtistSort = std::move(artistSort);
        AlleArtists = std::move(lines);
        SearchTextsChanged();
    }
    {
        std::lock_guard lock(CSDrives);
        FUsedDrives = std::move(drives);
        FUsedDrivesString = std::move(drivesString);
    }
    // The new file's drive state and runs are dropped along with its entries.
    FLoadedRuns.clear();
    FDrivesLoaded = false;
    FDamagedFile = damagedFile;
    FLastLoadIncomplete = lastLoadIncomplete;
    SetChangeAfterUpdate(changeAfterUpdate);
    SetChanged(changed);
    Deliver([this] { emit DisplayRefilled(-1); });
    return false;
}

void TMedienBib::ReattachLoadedDrives()
{
    // Runs and remembered drives exist only when the file had a drives block.
    if (!FDrivesLoaded) return;
    const TDriveList remembered = FUsedDrives;
    // Up to three entries of the drive are checked: the first, the middle and the last. With 5
    // entries that is indices 0, 2 and 4; with 1 entry it is index 0 three times. With none,
    // size() - 1 wraps, and k < size() rules out every index.
    const auto holdsFiles = [&](int aDrive) {
        std::vector<size_t> entries;
        for (const TLoadedRun& run : FLoadedRuns)
            if (run.Drive == aDrive)
                for (size_t k = run.First; k < run.End; ++k)
                    entries.push_back(k);
        QStringList paths;
        for (size_t k : {size_t(0), entries.size() / 2, entries.size() - 1})
            if (k < entries.size()) paths.append(UpdateList[entries[k]]->Pfad());
        return AnyFileExists(paths);
    };
    const TDriveList attached = ReattachDrives(remembered, GetConnectedDrives(), holdsFiles);
    for (const TLoadedRun& run : FLoadedRuns) {
        // Runs with drive -1 (entries before any drive item, or a network group) are left as read.
        if (run.Drive < 0 || run.Drive >= attached.size()) continue;
        const TDrive& d = attached[run.Drive];
        if (d.Drive == d.OldChar) continue;
        for (size_t k = run.First; k < run.End; ++k) {
            // Changing the drive letter gives the folder a new text, so sharing with the previous
            // entry of the run is done again before the audio data string is rebuilt.
            UpdateList[k]->SetNewDriveChar(d.OldChar, d.Drive);
            shareTexts(*UpdateList[k], k > run.First ? UpdateList[k - 1] : nullptr);
            UpdateList[k]->UpdateAudioDataString();
        }
    }
    SetUsedDrives(attached);
    FLoadedRuns.clear();
}

QString TMedienBib::DamagedCopyName(const QString& aFilename)
{
    // The first free name is used, for example "lib.defekt", then "lib.defekt2", then
    // "lib.defekt3".
    const QString base = aFilename + QStringLiteral(".defekt");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QString::number(n);
    return name;
}

// Returns whether the save may go on. A copy is made only when the target is the same absolute
// path that the last load marked damaged. If that copy fails, the save stops so the old data is
// not overwritten.
bool TMedienBib::KeepDamagedFile(const QString& AFilename, TSaveResult& aResult)
{
    if (FDamagedFile.isEmpty() || QFileInfo(AFilename).absoluteFilePath() != FDamagedFile) return true;
    if (!QFileInfo::exists(FDamagedFile)) {
        FDamagedFile.clear();
        return true;
    }
    const QString copy = DamagedCopyName(FDamagedFile);
    if (!QFile::copy(FDamagedFile, copy)) {
        aResult.KeepCopyFailed = true;
        return false;
    }
    aResult.KeptCopy = copy;
    FDamagedFile.clear();
    return true;
}

bool TMedienBib::LoadFromStream(ByteReader& r)
{
    bool ok = true;
    while (ok && !r.AtEnd()) {
        quint8 id = 0;
        qint32 size = 0;
        // A block header cut short fails the whole load, even if the earlier blocks were complete.
        if (!r.ReadU8(id) || !r.ReadI32(size)) return false;
        switch (id) {
        case kBlockEntries:
            // The entries block is read by its entry count; its size is not used.
            ok = LoadAudioFilesFromStream(r, size);
            break;
        case kBlockDrives:
            ok = LoadDrivesFromStream(r);
            break;
        default:
            ok = r.Skip(size); // a negative size would step backwards for ever
            break;
        }
    }
    return ok;
}

bool TMedienBib::LoadDrivesFromStream(ByteReader& r)
{
    qint32 count = 0;
    bool ok = r.ReadI32(count);
    TDriveList remembered;
    for (qint32 i = 0; ok && i < count; ++i) {
        TDrive d;
        ok = d.LoadFromStream(r);
        // OldChar keeps the letter as written in the file, so ReattachLoadedDrives can tell when a
        // drive now has another letter.
        d.OldChar = d.Drive;
        if (ok) remembered.append(d);
    }
    // The entries are read under the roots of the file; the drives are matched with the connected
    // volumes once the entries are there (ReattachLoadedDrives).
    SetUsedDrives(remembered);
    // Runs recorded before this block are dropped, so they are not reattached against this drive
    // list.
    FLoadedRuns.clear();
    FDrivesLoaded = true;
    return ok;
}

bool TMedienBib::LoadAudioFilesFromStream(ByteReader& r, qint64 MaxSize)
{
    Q_UNUSED(MaxSize);
    // Entries before any drive item keep their folders (on Windows they would go to drive C).
    int drive = -1;
    qint32 count = 0;
    if (!r.ReadI32(count)) return false;
    if (count <= 0) return true;
    // Text sharing continues from the last entry already in the list, across blocks.
    const TAudioFile* previous = UpdateList.empty() ? nullptr : UpdateList.back();
    // The count is the file's word: room for no more entries than the bytes left could hold.
    UpdateList.reserve(UpdateList.size() + size_t(std::min<qint64>(count, r.Remaining() / 16)));
    TStreamTexts texts;
    qint32 read = 0;
    for (;;) {
        quint8 item = 0;
        if (!r.ReadU8(item)) return false;
        if (item == kItemDrive) {
            qint32 reference = 0;
            // A reference must be -1 or an index into the drives read so far, and a drive item
            // must be followed by an entry item.
            if (!r.ReadI32(reference) || reference >= FUsedDrives.size() || reference < -1) return false;
            if (!r.ReadU8(item) || item != kItemEntry) return false;
            drive = reference;
        } else if (item != kItemEntry) {
            return false;
        }
        auto* f = new TAudioFile;
        f->LoadFromStream(r, &texts);
        if (r.Failed()) {
            // The file ends inside this entry: it is dropped, the complete ones stay.
            delete f;
            return false;
        }
        shareTexts(*f, previous);
        f->UpdateAudioDataString();
        // A new run starts when the drive changes or the last run does not end here. For example,
        // if entries 0 to 2 are on drive 0 and a drive item for 1 follows, the run {3, 3, 1} is
        // added and grows to End 4.
        if (FLoadedRuns.empty() || FLoadedRuns.back().Drive != drive ||
            FLoadedRuns.back().End != UpdateList.size())
            FLoadedRuns.push_back({UpdateList.size(), UpdateList.size(), drive});
        UpdateList.push_back(f);
        ++FLoadedRuns.back().End;
        previous = f;
        // Reading stops right after count entries; the next bytes are the header of the next
        // block.
        if (++read >= count) return true;
    }
}

TSaveResult TMedienBib::SaveToFile(const QString& AFilename)
{
    TSaveResult result;
    QByteArray data;
    try {
        // The buffer is sized ahead at 64 bytes plus 160 per entry.
        data.reserve(qsizetype(64 + Mp3ListePfadSort.size() * 160));
        ByteWriter w(data);
        std::lock_guard lock(CSDrives);
        w.WriteBytes("MBK", 3);
        w.WriteU8(1);
        w.WriteU8(0);
        SaveDrivesToStream(w);
        result.SkippedEntries = SaveAudioFilesToStream(w);
    } catch (...) {
        // When building the data throws, nothing is written and Ok stays false.
        return result;
    }
    // The damaged file is copied before it is overwritten; if the copy fails, nothing is written.
    if (!KeepDamagedFile(AFilename, result)) return result;
    // The old file is replaced only by a complete new one; a file locked for a moment by another
    // program is tried again.
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        if (attempt > 0) QThread::msleep(kRetryPauseMs);
        result.Errno = sonavo::platform::WriteFileAtomically(AFilename, data);
        if (result.Errno == 0) {
            SetChanged(false);
            result.Ok = true;
            return result;
        }
        // A full disk, a read-only folder or a broken drive does not change in a moment.
        if (!sonavo::platform::WriteErrorIsTransient(result.Errno)) break;
    }
    return result;
}

void TMedienBib::SaveDrivesToStream(ByteWriter& w)
{
    std::lock_guard lock(CSDrives);
    w.WriteU8(kBlockDrives);
    const qsizetype sizeAt = w.Position();
    w.WriteI32(0);
    w.WriteI32(static_cast<qint32>(FUsedDrives.size()));
    for (int i = 0; i < FUsedDrives.size(); ++i) {
        // Each drive's ID becomes its position, which is what the entry block's drive items refer
        // to.
        FUsedDrives[i].ID = i;
        FUsedDrives[i].SaveToStream(w);
    }
    // The size is patched in once the drives are written; the reader goes by the drive count.
    w.PatchI32(sizeAt, static_cast<qint32>(w.Position() - sizeAt));
}

int TMedienBib::SaveAudioFilesToStream(ByteWriter& w)
{
    std::lock_guard lock(CSDrives);
    w.WriteU8(kBlockEntries);
    const qsizetype sizeAt = w.Position();
    w.WriteI32(0);
    w.WriteI32(0);
    // Each entry is placed in a group: a network path is -1 and any other path uses its drive's
    // index. An entry with no drive is not written and is counted as skipped.
    constexpr int kNone = -2, kNetwork = -1;
    int previousGroup = kNone;
    QString cachedFolder;
    int cachedGroup = kNone;
    bool cached = false;
    qint32 written = 0;
    int skipped = 0;
    for (const TAudioFile* f : Mp3ListePfadSort) {
        const QString& folder = f->Ordner();
        // Consecutive entries in the same folder reuse the last drive lookup.
        if (!cached || cachedFolder != folder) {
            cached = true;
            cachedFolder = folder;
            if (IsNetworkPath(folder)) {
                cachedGroup = kNetwork;
            } else {
                const int d = FindDriveOfFolder(FUsedDrives, folder);
                cachedGroup = d < 0 ? kNone : d;
            }
        }
        if (cachedGroup == kNone) {
            ++skipped;
            continue;
        }
        // A drive item is written only when the group changes. For example, drive 0, drive 0,
        // network, drive 0 becomes drive item 0, two entries, drive item -1, one entry, drive item
        // 0, one entry.
        if (cachedGroup != previousGroup) {
            w.WriteU8(kItemDrive);
            w.WriteI32(cachedGroup == kNetwork ? -1 : FUsedDrives[cachedGroup].ID);
            previousGroup = cachedGroup;
        }
        w.WriteU8(kItemEntry);
        f->SaveToStream(w);
        ++written;
    }
    // The block size leaves out its own four bytes; the entry count is patched after it.
    w.PatchI32(sizeAt, static_cast<qint32>(w.Position() - sizeAt - 4));
    w.PatchI32(sizeAt + 4, written);
    return skipped;
}

} // namespace sonavo::library

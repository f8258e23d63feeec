// The refresh and clean-up jobs of the library and taking over the playlist's files.
#include "library/medienbib.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <memory>
#include <thread>
#include <unordered_set>

namespace sonavo::library {

namespace {

// Which entries sit on a volume that answers: the library's drive of the entry (longest root) must
// be a ready volume; an entry of no library drive goes by the connected volume that holds it.
// Taken once per job: asking the system per entry would cost more than the file checks.
class TReadyVolumes
{
public:
    // Takes one snapshot of the connected volumes and keeps the roots that answer IsReady; volumes
    // with an empty root are skipped.
    explicit TReadyVolumes(TDriveList aDrives) : FDrives(std::move(aDrives))
    {
        TVolumeSource& source = VolumeSource();
        for (const TVolumeInfo& v : source.Volumes()) {
            if (v.Root.isEmpty()) continue;
            FConnected.append(v.Root);
            if (source.IsReady(v.Root)) FReady.insert(v.Root);
        }
    }

    // Caches the answer for the last folder asked. Entries come in path order, so the entries of
    // one folder follow each other: three entries in one folder cost one ReadyFolder call.
    bool Ready(const TAudioFile& aEntry)
    {
        const QString& folder = aEntry.Ordner();
        if (FHasLast && folder == FLastFolder) return FLastReady;
        FHasLast = true;
        FLastFolder = folder;
        FLastReady = ReadyFolder(folder);
        return FLastReady;
    }

private:
    // A network path never counts as ready. Otherwise the library drive holding the folder
    // decides. Without one, the longest connected root that begins the folder decides: with roots
    // "/" and "/media/usb", the folder "/media/usb/x/" goes by "/media/usb".
    bool ReadyFolder(const QString& folder) const
    {
        if (IsNetworkPath(folder)) return false;
        const int d = FindDriveOfFolder(FDrives, folder);
        if (d >= 0) return FReady.contains(FDrives[d].Drive);
        QString best;
        for (const QString& root : FConnected)
            if (root.size() > best.size() && folder.startsWith(root)) best = root;
        return !best.isEmpty() && FReady.contains(best);
    }
    TDriveList FDrives;
    QStringList FConnected;
    QSet<QString> FReady;
    bool FHasLast = false;
    QString FLastFolder;
    bool FLastReady = false;
};

// Whether the tag reader could not open the file at all (it vanished or became unreadable).
bool unreadable(TMyAudioError e)
{
    // Other errors of the tag reader still count as a read, so the entry takes what was read.
    return e == AUDIO_FILEERR_NoFile || e == AUDIO_FILEERR_FOpenCrt || e == AUDIO_FILEERR_FOpenR;
}

} // namespace

QThread* TMedienBib::StartJobThread(std::function<void()> aBody)
{
    // The thread is a child of the library and deletes itself when it finishes, so the QPointer
    // handles become null then.
    QThread* t = QThread::create(std::move(aBody));
    t->setParent(this);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
    return t;
}

bool TMedienBib::Aktualisieren()
{
    // An empty library starts no job and leaves the job state as it was.
    if (Count() == 0) return false;
    SetJobState(TJobState::Busy);
    Deliver([this] { emit JobPhaseChanged(TJobPhase::Refreshing); });
    // IndexPfad is copied when the job starts; its entry is the one whose new position
    // DisplayRefilled gives.
    FHnd_AktualisierenThread = StartJobThread([this, pfad = IndexPfad] { AktualisierenThreadBody(pfad); });
    return true;
}

bool TMedienBib::Aufraeumen()
{
    if (Count() == 0) return false;
    SetJobState(TJobState::Busy);
    Deliver([this] { emit JobPhaseChanged(TJobPhase::CleaningUp); });
    FHnd_AufraeumenThread = StartJobThread([this, pfad = IndexPfad] { AufraeumenThreadBody(pfad); });
    return true;
}

void TMedienBib::AktualisierenThreadBody(const QString& aIndexPfad)
{
    // Held for the whole job, so this job and any other holding FJobLock run one after another.
    std::lock_guard jobLock(FJobLock);
    TReadyVolumes volumes(GetUsedDrivesList());
    struct Item
    {
        QString Pfad;
        double FileAge;
        TAudioType Type;
        bool Ready;
    };
    std::vector<Item> items;
    {
        // The list is only read here; the files are asked without the lock, so that the window
        // (and the playlist, which looks entries up) keeps answering on a slow disk.
        std::lock_guard lock(CSMedienBib);
        items.reserve(Mp3ListePfadSort.size());
        for (const TAudioFile* f : Mp3ListePfadSort)
            items.push_back({f->Pfad(), f->FileAge(), f->AudioType(), volumes.Ready(*f)});
    }
    // The file checks run on a few threads: each is a system call that mostly waits.
    enum : quint8
    {
        kUnchecked,
        kSame,
        kChanged,
        kMissing
    };
    std::vector<quint8> state(items.size(), kUnchecked);
    auto check = [&](size_t from, size_t to) {
        // An abort leaves the rest of the slice kUnchecked.
        for (size_t i = from; i < to && !FAborted.load(); ++i) {
            double age = 0;
            // An entry on a volume that was not ready when the job started counts as missing
            // without touching the disk.
            if (!items[i].Ready || !FileAgeOfFile(items[i].Pfad, age))
                state[i] = kMissing;
            else
                state[i] = age == items[i].FileAge ? kSame : kChanged;
        }
    };
    {
        // One checking thread per 4096 entries, from 1 to 4. With 10000 entries n is 2: this
        // thread checks 0 to 5000 and one helper checks 5000 to 10000. Each slice writes only its
        // own indices of state.
        const size_t n = std::clamp<size_t>(items.size() / 4096, 1, 4);
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < n; ++t)
            helpers.emplace_back(check, items.size() * t / n, items.size() * (t + 1) / n);
        check(0, items.size() / n);
        for (std::thread& t : helpers)
            t.join();
    }
    int notFound = 0;
    std::vector<std::unique_ptr<TAudioFile>> reread;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        // The results stop at the first unchecked entry, so after an abort nothing later is taken
        // over, even if another slice had checked it.
        if (FAborted.load() || state[i] == kUnchecked) break;
        if (state[i] == kMissing) {
            ++notFound;
            continue;
        }
        if (state[i] == kSame) continue;
        // The file is read again outside the lock, with the entry's known audio type set before
        // reading.
        auto f = std::make_unique<TAudioFile>();
        f->SetAudioType(item.Type);
        if (unreadable(f->GetAudioData(item.Pfad))) {
            ++notFound;
            continue;
        }
        reread.push_back(std::move(f));
    }
    // Every entry read before a stop is taken over whole; the rest stays as it was.
    int updated = 0;
    int position = -1;
    {
        std::lock_guard lock(CSMedienBib);
        for (const auto& f : reread) {
            // Looked up again under the lock because the list may have changed meanwhile. An entry
            // that is gone by then is skipped and not counted as updated.
            if (TAudioFile* e = GetAudioFileWithFilename(f->Pfad())) {
                e->Assign(*f);
                ++updated;
            }
        }
        if (updated > 0) {
            SetChanged(true);
            // The display order is rebuilt from the whole path list.
            position = ResortDisplay(aIndexPfad, Mp3ListePfadSort);
        }
    }
    reread.clear();
    if (updated > 0) {
        // MergeDone(true) lets the playlist take the new texts.
        Deliver([this, position] {
            emit DisplayRefilled(position);
            emit MergeDone(true);
        });
    }
    Deliver([this] { emit JobPhaseChanged(TJobPhase::Done); });
    // The state is idle before RefreshDone goes out, so its handler finds no job running.
    SetJobState(TJobState::Idle);
    Deliver([this, counts = TAktualisierenCounts{updated, notFound}] { emit RefreshDone(counts); });
}

void TMedienBib::AufraeumenThreadBody(const QString& aIndexPfad)
{
    std::lock_guard jobLock(FJobLock);
    TReadyVolumes volumes(GetUsedDrivesList());
    struct Item
    {
        TAudioFile* Entry;
        QString Pfad;
        bool Ready;
    };
    std::vector<Item> items;
    {
        std::lock_guard lock(CSMedienBib);
        items.reserve(Mp3ListePfadSort.size());
        for (TAudioFile* f : Mp3ListePfadSort)
            items.push_back({f, f->Pfad(), volumes.Ready(*f)});
    }
    std::unordered_set<const TAudioFile*> missing;
    // Only this thread checks, from the last entry to the first. After an abort, the entries not
    // yet checked are kept.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (FAborted.load()) break;
        double age = 0;
        // Entries on a volume that was not ready count as missing without a file check, the same
        // as in the refresh.
        if (!it->Ready || !FileAgeOfFile(it->Pfad, age)) missing.insert(it->Entry);
    }
    std::vector<TAudioFile*> removed;
    int position = -1;
    {
        std::lock_guard lock(CSMedienBib);
        if (!missing.empty()) {
            TAudioFileList kept;
            kept.reserve(Mp3ListePfadSort.size());
            // The partition keeps the relative order, so the kept list stays in path order.
            for (TAudioFile* f : Mp3ListePfadSort)
                (missing.count(f) ? removed : kept).push_back(f);
            Mp3ListePfadSort.swap(kept);
        }
        if (!removed.empty()) {
            SetChanged(true);
            position = ResortDisplay(aIndexPfad, Mp3ListePfadSort);
        }
    }
    // Deliver waits until the window has the new lines; only then are the entries freed.
    if (!removed.empty()) Deliver([this, position] { emit DisplayRefilled(position); });
    // Freed only once the window shows the list without them.
    for (TAudioFile* f : removed)
        delete f;
    Deliver([this] { emit JobPhaseChanged(TJobPhase::Done); });
    SetJobState(TJobState::Idle);
    Deliver([this, n = int(removed.size())] { emit CleanUpDone(n); });
}

int TMedienBib::AddPlaylist2MedienBib(const std::vector<const TAudioFile*>& aPlaylist)
{
    // Runs on the caller's thread. The pending entries are collected here, and the merge started
    // below does the rest.
    SetJobState(TJobState::Searching);
    Deliver([this] { emit JobPhaseChanged(TJobPhase::TakingPlaylist); });
    // Paths already pending or already in the library are skipped, as are duplicates within the
    // playlist itself.
    QSet<QString> pending;
    for (const TAudioFile* f : UpdateList)
        pending.insert(f->Pfad());
    for (const TAudioFile* f : aPlaylist) {
        // Null items, items that are not files and files without an audio signature are left out.
        if (!f || !f->IsFile() || !HasAudioSignature(f->Pfad())) continue;
        const QString pfad = f->Pfad();
        if (pending.contains(pfad) || AudioFileExists(pfad)) continue;
        pending.insert(pfad);
        UpdateList.push_back(new TAudioFile(*f));
    }
    // n counts the whole UpdateList, including entries that were pending before the call. With 2
    // pending and 3 taken over, it is 5.
    const int n = UpdateListCount();
    // The new entries' texts come from the playlist, so the merge does not synchronise them back.
    SynchNewFilesWithMedienBibS.store(false);
    NewFilesUpdate(false);
    DeliverLater([this, n] { emit PlaylistTakenOver(n); });
    return n;
}

bool TMedienBib::WaitUntilIdle(const std::function<bool()>& aClosing)
{
    // An empty aClosing is never asked; only an abort then ends the wait early.
    auto closing = [&] { return FAborted.load() || (aClosing && aClosing()); };
    while (UpdateStatus() != 0 && !closing()) {
        // Events are run so that the signals a job delivers and waits for are handled. On the
        // owner's thread the job could not reach idle without this.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // Closing wins: if the library becomes idle and closing is reported at the same time, the
    // result is false.
    return !closing();
}

} // namespace sonavo::library

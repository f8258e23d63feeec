#include "medienbib.h"

#include "bytestream.h"
#include "textcompare.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace sonavo::library {

std::recursive_mutex TMedienBib::CSMedienBib;
std::recursive_mutex TMedienBib::CSDrives;

namespace {

std::atomic<TAudioFileStringIndex> gSortKey1{siArtist};
std::atomic<TAudioFileStringIndex> gSortKey2{siTitel};

int compareKey(const TAudioFile& a, const TAudioFile& b, TAudioFileStringIndex key)
{
    if (key == siFileAge) return CompareText(a.FileAgeSortString(), b.FileAgeSortString());
    return CompareText(a.StringSlot(key), b.StringSlot(key));
}

struct PathLess
{
    bool operator()(const TAudioFile* a, const TAudioFile* b) const
    {
        return TMedienBib::ComparePath(*a, *b) < 0;
    }
};

struct DisplayLess
{
    TAudioFileStringIndex k1 = gSortKey1.load();
    TAudioFileStringIndex k2 = gSortKey2.load();
    bool operator()(const TAudioFile* a, const TAudioFile* b) const
    {
        int r = compareKey(*a, *b, k1);
        if (r == 0) r = compareKey(*a, *b, k2);
        if (r == 0) r = CompareText(a->Titel(), b->Titel());
        return r < 0;
    }
};

// The texts of one sort field for every entry of a list, with their byte keys kept in one block.
// Entries sharing a text (same artist, same folder) share its key.
class FieldKeys
{
public:
    FieldKeys(const TAudioFileList& list, TAudioFileStringIndex field) : FField(field)
    {
        const size_t n = list.size();
        FAt.resize(n);
        if (field == siFileAge) FAges.reserve(n);
        const TAudioFile* previous = nullptr;
        for (size_t i = 0; i < n; ++i) {
            const TAudioFile* f = list[i];
            if (previous && sameText(*previous, *f)) {
                FAt[i] = FAt[i - 1];
            } else {
                const size_t at = FBytes.size();
                bool keyed = false;
                if (field == siFileAge) {
                    FAges.push_back(f->FileAgeSortString());
                    keyed = AppendTextSortKey(FAges.back(), FBytes);
                } else {
                    keyed = AppendTextSortKey(f->StringSlot(field), FBytes);
                }
                if (keyed && FBytes.size() - at < kNoKey && at <= UINT32_MAX)
                    FAt[i] = {quint32(at), quint32(FBytes.size() - at)};
                else
                    FAt[i] = {0, kNoKey};
            }
            if (field == siFileAge) FAgeOf.push_back(quint32(FAges.size() - 1));
            previous = f;
        }
    }

    // The first bytes of the key of entry i as a number in key order; false without a key.
    bool Prefix(size_t i, quint64& prefix) const
    {
        prefix = 0;
        const Span s = FAt[i];
        if (s.length == kNoKey) return false;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + s.at;
        for (quint32 k = 0; k < 8 && k < s.length; ++k)
            prefix |= quint64(p[k]) << (8 * (7 - k));
        return true;
    }

    int Compare(size_t a, size_t b, const TAudioFile& fa, const TAudioFile& fb) const
    {
        const Span sa = FAt[a], sb = FAt[b];
        if (sa.length != kNoKey && sb.length != kNoKey) {
            if (sa.at == sb.at && sa.length == sb.length) return 0;
            const int r =
                std::memcmp(FBytes.data() + sa.at, FBytes.data() + sb.at, std::min(sa.length, sb.length));
            if (r != 0) return r < 0 ? -1 : 1;
            return sa.length < sb.length ? -1 : (sa.length > sb.length ? 1 : 0);
        }
        return CompareText(text(a, fa), text(b, fb));
    }

private:
    static constexpr quint32 kNoKey = UINT32_MAX;
    struct Span
    {
        quint32 at;
        quint32 length;
    };
    bool sameText(const TAudioFile& a, const TAudioFile& b) const
    {
        if (FField == siFileAge) return a.FileAge() == b.FileAge();
        const QString& x = a.StringSlot(FField);
        const QString& y = b.StringSlot(FField);
        return x.constData() == y.constData() && x.size() == y.size();
    }
    const QString& text(size_t i, const TAudioFile& f) const
    {
        return FField == siFileAge ? FAges[FAgeOf[i]] : f.StringSlot(FField);
    }

    TAudioFileStringIndex FField;
    std::string FBytes;
    std::vector<Span> FAt;
    std::vector<QString> FAges;  // the texts of the file age field
    std::vector<quint32> FAgeOf; // entry -> its text in FAges
};

// Sorts entries by up to three text fields, the first deciding first. The keys are built once per
// sort; a comparison touches the texts only where a text has no key.
void sortByFields(TAudioFileList& list, std::initializer_list<TAudioFileStringIndex> fields)
{
    std::vector<FieldKeys> keys;
    keys.reserve(fields.size());
    for (TAudioFileStringIndex f : fields)
        keys.emplace_back(list, f);
    struct Item
    {
        quint64 prefix;
        quint32 index;
        bool prefixed;
    };
    std::vector<Item> items(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        items[i].index = quint32(i);
        items[i].prefixed = keys.front().Prefix(i, items[i].prefix);
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.prefixed && b.prefixed && a.prefix != b.prefix) return a.prefix < b.prefix;
        const TAudioFile& fa = *list[a.index];
        const TAudioFile& fb = *list[b.index];
        for (const FieldKeys& k : keys)
            if (const int r = k.Compare(a.index, b.index, fa, fb)) return r < 0;
        return false;
    });
    TAudioFileList sorted(list.size());
    for (size_t i = 0; i < items.size(); ++i)
        sorted[i] = list[items[i].index];
    list.swap(sorted);
}

void sortByPath(TAudioFileList& list)
{
    sortByFields(list, {siOrdner, siDateiname});
}

// The display order: key 1, key 2, then the title (a field already compared is left out).
void sortForDisplay(TAudioFileList& list, const DisplayLess& less)
{
    if (less.k1 == less.k2)
        sortByFields(list, {less.k1, siTitel});
    else if (less.k1 == siTitel || less.k2 == siTitel)
        sortByFields(list, {less.k1, less.k2});
    else
        sortByFields(list, {less.k1, less.k2, siTitel});
}

// Merges pending entries into a sorted list; a pending entry goes first only when strictly smaller.
template <typename Less>
void mergeInto(const TAudioFileList& library, const TAudioFileList& pending, TAudioFileList& out, Less less)
{
    out.clear();
    out.reserve(library.size() + pending.size());
    std::merge(library.begin(), library.end(), pending.begin(), pending.end(), std::back_inserter(out), less);
}

QStringList displayLines(const TAudioFileList& list, const QString& notePfad, int* notedPos)
{
    QStringList lines;
    lines.reserve(qsizetype(list.size()));
    if (notedPos) *notedPos = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        lines.append(list[i]->AudioDataString());
        if (notedPos && *notedPos < 0 && !notePfad.isEmpty() && list[i]->Pfad() == notePfad)
            *notedPos = int(i);
    }
    return lines;
}

void splitPath(const QString& path, QString& folder, QString& name)
{
    qsizetype d = path.size() - 1;
    while (d >= 0 && !IsPathDelimiter(path[d]))
        --d;
    folder = path.left(d + 1);
    name = path.mid(d + 1);
}

} // namespace

TSortSetting SortSettingKeys(int aSetting)
{
    switch (aSetting) {
    case 2:
        return {siTitel, siArtist};
    case 3:
        return {siAlbum, siArtist};
    case 4:
        return {siAlbum, siTitel};
    case 5:
        return {siArtist, siAlbum};
    case 6:
        return {siOrdner, siDateiname};
    default:
        return {siArtist, siTitel};
    }
}

TMedienBib::TMedienBib(QObject* parent) : QObject(parent)
{
    SetSortSetting(1);
}

TMedienBib::~TMedienBib()
{
    Abort();
    // A job thread may wait in a sent message; dropping the queued calls releases it.
    for (QThread* t : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        while (!t->wait(10))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    for (TAudioFile* f : Mp3ListePfadSort)
        delete f;
    for (TAudioFile* f : UpdateList)
        delete f;
}

TAudioFileStringIndex TMedienBib::SortArray(int aIndex)
{
    return aIndex == 2 ? gSortKey2.load() : gSortKey1.load();
}

void TMedienBib::SetSortArray(int aIndex, TAudioFileStringIndex aKey)
{
    (aIndex == 2 ? gSortKey2 : gSortKey1).store(aKey);
}

void TMedienBib::SetSortSetting(int aSetting)
{
    const TSortSetting s = SortSettingKeys(aSetting);
    gSortKey1.store(s.Key1);
    gSortKey2.store(s.Key2);
}

int TMedienBib::ComparePath(const TAudioFile& a, const TAudioFile& b)
{
    const int r = CompareText(a.Ordner(), b.Ordner());
    return r != 0 ? r : CompareText(a.Dateiname(), b.Dateiname());
}

int TMedienBib::CompareDisplay(const TAudioFile& a, const TAudioFile& b)
{
    DisplayLess less;
    return less(&a, &b) ? -1 : (less(&b, &a) ? 1 : 0);
}

void TMedienBib::Send(int aMessage, int aCode, const QVariant& aParam)
{
    if (FAborted.load()) return;
    if (aMessage == WM_MEDIENBIB && aCode == 100) FUpdateStatus.exchange(aParam.toInt());
    if (QThread::currentThread() == thread()) {
        emit JobMessage(aMessage, aCode, aParam);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, aMessage, aCode, aParam] { emit JobMessage(aMessage, aCode, aParam); },
        Qt::BlockingQueuedConnection);
}

void TMedienBib::Post(int aMessage, int aCode, const QVariant& aParam)
{
    if (FAborted.load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, aMessage, aCode, aParam] {
            if (!FAborted.load()) emit JobMessage(aMessage, aCode, aParam);
        },
        Qt::QueuedConnection);
}

void TMedienBib::Clear()
{
    {
        std::lock_guard lock(CSMedienBib);
        for (TAudioFile* f : Mp3ListePfadSort)
            delete f;
        for (TAudioFile* f : UpdateList)
            delete f;
        Mp3ListePfadSort.clear();
        Mp3ListeArtistSort.clear();
        AlleArtists.clear();
        tmpMp3ListePfadSort.clear();
        tmpMp3ListeArtistSort.clear();
        UpdateList.clear();
        ST_Ordnerlist.clear();
    }
    {
        std::lock_guard lock(CSDrives);
        FUsedDrives.clear();
        FUsedDrivesString.clear();
    }
    Send(WM_MEDIENBIB, 8, -1);
}

long TMedienBib::FindPfadIndex(const QString& aFolder, const QString& aName) const
{
    long low = 0, high = long(Mp3ListePfadSort.size()) - 1;
    while (low <= high) {
        const long middle = (low + high) / 2;
        const TAudioFile* e = Mp3ListePfadSort[size_t(middle)];
        int c = CompareText(aFolder, e->Ordner());
        if (c == 0) c = CompareText(aName, e->Dateiname());
        if (c < 0) {
            high = middle - 1;
        } else if (c > 0) {
            low = middle + 1;
        } else {
            // Texts equal in the sort order may still be two paths (case matters on this file
            // system): look through the run of equal neighbours for the exact one.
            auto exact = [&](long i) {
                const TAudioFile* x = Mp3ListePfadSort[size_t(i)];
                return x->Dateiname() == aName && x->Ordner() == aFolder;
            };
            auto equal = [&](long i) {
                const TAudioFile* x = Mp3ListePfadSort[size_t(i)];
                return CompareText(aFolder, x->Ordner()) == 0 && CompareText(aName, x->Dateiname()) == 0;
            };
            if (exact(middle)) return middle;
            for (long i = middle - 1; i >= 0 && equal(i); --i)
                if (exact(i)) return i;
            for (long i = middle + 1; i < long(Mp3ListePfadSort.size()) && equal(i); ++i)
                if (exact(i)) return i;
            return -1;
        }
    }
    return -1;
}

TAudioFile* TMedienBib::GetAudioFileWithFilename(const QString& AFilename) const
{
    QString folder, name;
    splitPath(AFilename, folder, name);
    const long i = FindPfadIndex(folder, name);
    return i < 0 ? nullptr : Mp3ListePfadSort[size_t(i)];
}

bool TMedienBib::AudioFileExists(const QString& AFilename) const
{
    return GetAudioFileWithFilename(AFilename) != nullptr;
}

bool TMedienBib::UpdateListContains(const QString& aPfad) const
{
    return std::any_of(UpdateList.begin(), UpdateList.end(),
                       [&](const TAudioFile* f) { return f->Pfad() == aPfad; });
}

void TMedienBib::RebuildUsedDrivesString()
{
    FUsedDrivesString.clear();
    for (const TDrive& d : FUsedDrives)
        FUsedDrivesString.append(d.Drive);
}

void TMedienBib::SetUsedDrives(TDriveList aDrives)
{
    std::lock_guard lock(CSDrives);
    FUsedDrives = std::move(aDrives);
    RebuildUsedDrivesString();
}

void TMedienBib::RegisterDrivesOfEntries(const TAudioFileList& aEntries)
{
    std::lock_guard lock(CSDrives);
    const QList<TVolumeInfo> volumes = VolumeSource().Volumes();
    bool added = false;
    const QString* previous = nullptr;
    for (const TAudioFile* f : aEntries) {
        const QString& folder = f->Ordner();
        if (previous && *previous == folder) continue;
        previous = &folder;
        if (IsNetworkPath(folder)) continue;
        QString root;
        for (const TVolumeInfo& v : volumes)
            if (!v.Root.isEmpty() && v.Root.size() > root.size() && folder.startsWith(v.Root)) root = v.Root;
        if (root.isEmpty() || FindDriveByRoot(FUsedDrives, root) >= 0) continue;
        TDrive d;
        d.GetInfo(root);
        FUsedDrives.append(d);
        added = true;
    }
    if (added) RebuildUsedDrivesString();
}

TDriveList TMedienBib::GetUsedDrivesList() const
{
    std::lock_guard lock(CSDrives);
    return FUsedDrives;
}

QStringList TMedienBib::UsedDrivesString() const
{
    std::lock_guard lock(CSDrives);
    return FUsedDrivesString;
}

int TMedienBib::AddAudioFile(TAudioFile* AudioFile)
{
    Send(WM_MEDIENBIB, 100, 3);
    int position = -1;
    {
        std::lock_guard lock(CSMedienBib);
        UpdateList.push_back(AudioFile);
        mergeInto(Mp3ListePfadSort, UpdateList, tmpMp3ListePfadSort, PathLess{});
        RegisterDrivesOfEntries(UpdateList);
        mergeInto(Mp3ListeArtistSort, UpdateList, tmpMp3ListeArtistSort, DisplayLess{});
        QStringList lines = displayLines(tmpMp3ListeArtistSort, AudioFile->Pfad(), &position);
        std::swap(Mp3ListePfadSort, tmpMp3ListePfadSort);
        std::swap(Mp3ListeArtistSort, tmpMp3ListeArtistSort);
        AlleArtists = std::move(lines);
        tmpMp3ListePfadSort.clear();
        tmpMp3ListeArtistSort.clear();
        UpdateList.clear();
        SetChanged(true);
    }
    Send(WM_MEDIENBIB, 100, 0);
    return position;
}

void TMedienBib::DeleteAudiofile(int Index, TAudioFile* Audiofile)
{
    {
        std::lock_guard lock(CSMedienBib);
        TAudioFile* removed = nullptr;
        if (Index >= 0 && size_t(Index) < Mp3ListeArtistSort.size()) {
            removed = Mp3ListeArtistSort[size_t(Index)];
            Mp3ListeArtistSort.erase(Mp3ListeArtistSort.begin() + Index);
            if (Index < AlleArtists.size()) AlleArtists.removeAt(Index);
        }
        if (Audiofile) {
            const long i = FindPfadIndex(Audiofile->Ordner(), Audiofile->Dateiname());
            if (i >= 0) {
                TAudioFile* entry = Mp3ListePfadSort[size_t(i)];
                if (entry != removed) {
                    // Never leave a freed entry in the display list.
                    auto it = std::find(Mp3ListeArtistSort.begin(), Mp3ListeArtistSort.end(), entry);
                    if (it != Mp3ListeArtistSort.end()) {
                        const auto line = it - Mp3ListeArtistSort.begin();
                        Mp3ListeArtistSort.erase(it);
                        if (line < AlleArtists.size()) AlleArtists.removeAt(line);
                    }
                }
                Mp3ListePfadSort.erase(Mp3ListePfadSort.begin() + i);
                delete entry;
            }
        }
    }
    SetChanged(true);
}

void TMedienBib::RebuildArtistList(const QString& Pfad)
{
    sortForDisplay(Mp3ListeArtistSort, DisplayLess{});
    int position = -1;
    AlleArtists = displayLines(Mp3ListeArtistSort, Pfad, &position);
    Send(WM_MEDIENBIB, 8, position);
}

void TMedienBib::NewFilesUpdate(bool NewBib)
{
    SetChangeAfterUpdate(!NewBib);
    if (NewBib) SetChanged(false);
    Send(WM_MEDIENBIB, 100, 2);
    QThread* t = QThread::create([this] { MergeThreadBody(); });
    t->setParent(this);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    FHnd_UpdateThread = t;
    t->start();
}

void TMedienBib::MergeThreadBody()
{
    // A merge started while the last one still sends its final messages waits for it.
    std::lock_guard jobLock(FJobLock);
    if (UpdateList.empty()) {
        Send(WM_MEDIENBIB, 5, 0);
    } else {
        Send(WM_MEDIENBIB, 2, 0);
        // Entries of a library file come in path order already.
        if (!std::is_sorted(UpdateList.begin(), UpdateList.end(), PathLess{})) sortByPath(UpdateList);
        mergeInto(Mp3ListePfadSort, UpdateList, tmpMp3ListePfadSort, PathLess{});
        if (ChangeAfterUpdate()) RegisterDrivesOfEntries(UpdateList);
        Send(WM_MEDIENBIB, 3, 0);
        Send(WM_MEDIENBIB, 100, 3);
        const DisplayLess displayLess;
        sortForDisplay(UpdateList, displayLess);
        // The display list is re-sorted as a copy: the window may still read the current one.
        TAudioFileList display = Mp3ListeArtistSort;
        if (!std::is_sorted(display.begin(), display.end(), displayLess))
            sortForDisplay(display, displayLess);
        mergeInto(display, UpdateList, tmpMp3ListeArtistSort, displayLess);
        display = TAudioFileList();
        QStringList lines = displayLines(tmpMp3ListeArtistSort, QString(), nullptr);
        // The state messages of the swap go out before the lock is taken, so that a window
        // handling them can never wait for the lock held here.
        Send(WM_MEDIENBIB, 3, 0);
        Send(WM_MEDIENBIB, 100, 3);
        {
            std::lock_guard lock(CSMedienBib);
            std::swap(Mp3ListePfadSort, tmpMp3ListePfadSort);
            std::swap(Mp3ListeArtistSort, tmpMp3ListeArtistSort);
            AlleArtists.swap(lines);
        }
        Post(WM_PLAYLIST, 1, SynchNewFilesWithMedienBibS.load() ? 1 : 0);
        SynchNewFilesWithMedienBibS.store(true);
        Send(WM_MEDIENBIB, 8, 0);
        {
            std::lock_guard lock(CSMedienBib);
            tmpMp3ListePfadSort = TAudioFileList();
            tmpMp3ListeArtistSort = TAudioFileList();
            UpdateList.clear();
        }
        Send(WM_MEDIENBIB, 5, 0);
        if (ChangeAfterUpdate()) SetChanged(true);
    }
    Send(WM_MEDIENBIB, 100, 0);
}

void TMedienBib::Abort()
{
    FAborted.store(true);
    FUpdateStatus.exchange(0);
}

void TMedienBib::WaitForJob()
{
    for (QThread* t : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        QPointer<QThread> guard(t);
        QEventLoop loop;
        connect(t, &QThread::finished, &loop, &QEventLoop::quit);
        if (!t->isFinished()) loop.exec();
        if (guard) guard->wait();
    }
    // Deliver what the finished job posted last.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

TDriveCheck TMedienBib::NewConnectedDrive()
{
    if (UpdateStatus() != 0) {
        ++NewDrivesNotificationCount;
        return TDriveCheck::Deferred;
    }
    NewDrivesNotificationCount = 0;
    std::lock_guard entriesLock(CSMedienBib);
    std::lock_guard drivesLock(CSDrives);
    SetUsedDrives(ReattachDrives(FUsedDrives, GetConnectedDrives()));
    const bool moved = std::any_of(FUsedDrives.begin(), FUsedDrives.end(),
                                   [](const TDrive& d) { return d.Drive != d.OldChar; });
    if (!moved) return TDriveCheck::Unchanged;
    TDriveCheck result = TDriveCheck::Changed;
    bool first = true;
    QString previous, oldRoot, newRoot;
    for (TAudioFile* f : Mp3ListePfadSort) {
        if (first || previous != f->Ordner()) {
            first = false;
            previous = f->Ordner();
            if (IsNetworkPath(f->Ordner())) {
                oldRoot.clear();
                newRoot.clear();
            } else {
                const int d = FindDriveOfFolder(FUsedDrives, f->Ordner(), true);
                if (d < 0 || FUsedDrives[d].Drive.isEmpty()) {
                    result = TDriveCheck::Failed;
                    break;
                }
                oldRoot = FUsedDrives[d].OldChar;
                newRoot = FUsedDrives[d].Drive;
            }
        }
        f->SetNewDriveChar(oldRoot, newRoot);
    }
    // Entries that moved may stand elsewhere in path order; the search needs the order.
    sortByPath(Mp3ListePfadSort);
    return result;
}

} // namespace sonavo::library

/*
 * Keeps the library's entries as TAudioFile pointers in two lists: Mp3ListePfadSort in path order,
 * through which Clear and the destructor free them, and Mp3ListeArtistSort in the display order of
 * two process-wide sort keys, with AlleArtists holding one display text per display line. New
 * entries wait in UpdateList and are merged into both lists, at once by AddAudioFile or on a child
 * thread by NewFilesUpdate; new lists are built aside and swapped in under CSMedienBib. Messages
 * to the owner's thread go through Deliver and DeliverLater, which drop everything between Abort
 * and ResumeAfterAbort. FUsedDrives, under CSDrives, records the drives of entry folders and is
 * re-attached when volumes change, moving the entries' paths.
 */
#include "library/medienbib.h"

#include "library/bytestream.h"
#include "library/suche.h"
#include "library/textcompare.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace sonavo::library {

// Shared by every TMedienBib. Recursive because a holder calls code that takes the lock again:
// MoveToNewRoots holds CSDrives and calls SetUsedDrives, which locks it once more.
std::recursive_mutex TMedienBib::CSMedienBib;
std::recursive_mutex TMedienBib::CSDrives;

namespace {

// Entries lie all over the heap; walking a list of a million of them waits on memory unless the
// next ones are fetched ahead.
inline void fetchAhead(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}

// Process-wide and read by every DisplayLess; constructing a TMedienBib resets them to artist and
// title.
std::atomic<TAudioFileStringIndex> gSortKey1{siArtist};
std::atomic<TAudioFileStringIndex> gSortKey2{siTitel};

int compareKey(const TAudioFile& a, const TAudioFile& b, TAudioFileStringIndex key)
{
    if (key == siFileAge) return CompareText(a.FileAgeSortString(), b.FileAgeSortString());
    return CompareText(a.StringSlot(key), b.StringSlot(key));
}

struct PathLess
{
    // Folder, then file name: the order of Mp3ListePfadSort that FindPfadIndex searches.
    bool operator()(const TAudioFile* a, const TAudioFile* b) const
    {
        return TMedienBib::ComparePath(*a, *b) < 0;
    }
};

struct DisplayLess
{
    // Taken when the comparer is made, so one sort or merge keeps its keys even if the setting
    // changes meanwhile.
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

// Finds a text seen before by its content: artists, albums, folders, genres and years repeat
// through a library, and each distinct text needs its key and its place only once.
class TextTable
{
public:
    // Capacity is the smallest power of two, at least 16, that is not below 2n, so at most half
    // the slots fill and a probe always meets a free one; n = 100 gives 256.
    explicit TextTable(size_t n)
    {
        size_t capacity = 16;
        while (capacity < 2 * n)
            capacity *= 2;
        FSlots.assign(capacity, {0, kFree});
    }
    // The number of a text equal to s (same characters), or stores `fresh` for s and returns it.
    template <typename TextOf> quint32 Find(QStringView s, quint32 fresh, TextOf textOf)
    {
        const size_t hash = qHash(s);
        const size_t mask = FSlots.size() - 1;
        for (size_t i = (hash * 0x9E3779B97F4A7C15ull) >> 24 & mask;; i = (i + 1) & mask) {
            if (FSlots[i].second == kFree) {
                FSlots[i] = {hash, fresh};
                return fresh;
            }
            // Hashes filter first; equal hashes compare the texts, with a shortcut when both views
            // point at the same characters.
            if (FSlots[i].first == hash) {
                const QStringView other = textOf(FSlots[i].second);
                if ((other.data() == s.data() && other.size() == s.size()) || other == s)
                    return FSlots[i].second;
            }
        }
    }

private:
    static constexpr quint32 kFree = UINT32_MAX;
    std::vector<std::pair<size_t, quint32>> FSlots;
};

// The rank of every text: equal texts (as CompareText sees them) get equal ranks, a text that goes
// first a smaller one. The distinct texts are sorted once by byte keys (the first 16 bytes kept
// with each text); the comparison decides only where a text has no key.
std::vector<quint32> rankTexts(const std::vector<QStringView>& views, const TTextKeys& keyMaker)
{
    constexpr quint32 kNoKey = UINT32_MAX;
    struct Text
    {
        // The first 16 key bytes packed with the first byte highest and zero padding, so comparing
        // the two words compares those bytes in order.
        quint64 head[2];
        quint32 at;
        quint32 length; // kNoKey: no key
        quint32 id;
        QStringView text;
    };
    const size_t n = views.size();
    std::vector<quint32> textOf(n);
    std::vector<Text> texts;
    std::string bytes;
    TextTable table(n);
    auto textOfId = [&texts](quint32 id) { return texts[id].text; };
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) fetchAhead(views[i + 8].data());
        const QStringView s = views[i];
        const quint32 fresh = quint32(texts.size());
        // Each view gets the number of the first equal text seen; only a new text gets a key and
        // an entry in texts, so its id equals its place before the sort.
        const quint32 known = table.Find(s, fresh, textOfId);
        textOf[i] = known;
        if (known != fresh) continue;
        Text t{{0, 0}, 0, kNoKey, fresh, s};
        const size_t at = bytes.size();
        // Keys go into one shared buffer; when Append fails, or the length or offset does not fit
        // 32 bits, the text keeps kNoKey and is ordered by CompareText.
        if (keyMaker.Append(s, bytes) && bytes.size() - at < kNoKey && at <= UINT32_MAX) {
            t.at = quint32(at);
            t.length = quint32(bytes.size() - at);
            const unsigned char* k = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
            for (quint32 j = 0; j < 16 && j < t.length; ++j)
                t.head[j / 8] |= quint64(k[j]) << (8 * (7 - j % 8));
        }
        texts.push_back(t);
    }
    auto compare = [&bytes](const Text& a, const Text& b) {
        // Keyed texts compare by bytes, heads first, then the rest, then length, so a key that is
        // a prefix of another goes first.
        if (a.length != kNoKey && b.length != kNoKey) {
            for (int h = 0; h < 2; ++h)
                if (a.head[h] != b.head[h]) return a.head[h] < b.head[h] ? -1 : 1;
            // Equal heads with a key of at most 16 bytes: that key is whole in its head, and the
            // other is either the same or longer.
            if (a.length <= 16 || b.length <= 16)
                return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
            // Both keys are longer than 16 bytes here, so each has bytes past its head.
            const int r = std::memcmp(bytes.data() + a.at + 16, bytes.data() + b.at + 16,
                                      std::min(a.length, b.length) - 16);
            if (r != 0) return r < 0 ? -1 : 1;
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        }
        return CompareText(a.text, b.text);
    };
    std::sort(texts.begin(), texts.end(), [&](const Text& a, const Text& b) { return compare(a, b) < 0; });
    std::vector<quint32> rankOf(texts.size());
    quint32 rank = 0;
    // Neighbours that compare equal share a rank: sorted texts A, A2, B with A and A2 equal get 0,
    // 0 and 1.
    for (size_t t = 0; t < texts.size(); ++t) {
        if (t > 0 && compare(texts[t - 1], texts[t]) != 0) ++rank;
        rankOf[texts[t].id] = rank;
    }
    for (quint32& t : textOf)
        t = rankOf[t];
    return textOf;
}

// Sorts entries by up to three text fields, the first deciding first: one walk over the entries
// takes their texts, each field's texts are ranked, then the entries are sorted by their ranks.
void sortByFields(TAudioFileList& list, std::initializer_list<TAudioFileStringIndex> fields)
{
    const size_t n = list.size();
    const std::vector<TAudioFileStringIndex> field(fields);
    std::vector<std::vector<QStringView>> views(field.size(), std::vector<QStringView>(n));
    std::vector<QString> ageTexts; // the file age texts, made here
    // Reserving n up front means ageTexts never reallocates, so every view into it stays valid
    // until the sort ends.
    if (std::find(field.begin(), field.end(), siFileAge) != field.end()) ageTexts.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n)
            for (TAudioFileStringIndex k : field)
                fetchAhead(&list[i + 8]->StringSlot(k == siFileAge ? siOrdner : k));
        const TAudioFile* f = list[i];
        for (size_t k = 0; k < field.size(); ++k) {
            if (field[k] != siFileAge) {
                views[k][i] = f->StringSlot(field[k]);
            } else {
                if (i == 0 || f->FileAge() != list[i - 1]->FileAge())
                    ageTexts.push_back(f->FileAgeSortString());
                views[k][i] = ageTexts.back();
            }
        }
    }
    struct Item
    {
        quint32 rank[3];
        quint32 index;
    };
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {{0, 0, 0}, quint32(i)};
    const TTextKeys keyMaker;
    // At most three fields are ranked; unused rank slots stay 0 and never decide.
    for (size_t k = 0; k < field.size() && k < 3; ++k) {
        const std::vector<quint32> ranks = rankTexts(views[k], keyMaker);
        for (size_t i = 0; i < n; ++i)
            items[i].rank[k] = ranks[i];
    }
    // Only integers are compared here; std::sort is not stable, so entries equal in every field
    // may end in any order.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.rank[0] != b.rank[0]) return a.rank[0] < b.rank[0];
        if (a.rank[1] != b.rank[1]) return a.rank[1] < b.rank[1];
        return a.rank[2] < b.rank[2];
    });
    TAudioFileList sorted(n);
    for (size_t i = 0; i < n; ++i)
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
    // Keys artist and artist give artist, title; keys title and artist give just those two.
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
        // The text object is fetched sixteen entries ahead and its characters eight ahead, so both
        // are near when the loop arrives.
        if (i + 16 < list.size()) fetchAhead(&list[i + 16]->AudioDataString());
        if (i + 8 < list.size()) fetchAhead(list[i + 8]->AudioDataString().constData());
        lines.append(list[i]->AudioDataString());
        // The first line with this path is noted; an empty notePfad leaves -1.
        if (notedPos && *notedPos < 0 && !notePfad.isEmpty() && list[i]->Pfad() == notePfad)
            *notedPos = int(i);
    }
    return lines;
}

void splitPath(QStringView path, QStringView& folder, QStringView& name)
{
    // The delimiter stays with the folder: 'a/b/c.mp3' gives 'a/b/' and 'c.mp3'; without a
    // delimiter d ends at -1, the folder is empty and the whole path is the name.
    qsizetype d = path.size() - 1;
    while (d >= 0 && !IsPathDelimiter(path[d]))
        --d;
    folder = path.first(d + 1);
    name = path.sliced(d + 1);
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
    // The search builder is stopped and joined before anything else, then jobs are aborted.
    if (FSearchBuilder.joinable()) {
        {
            std::lock_guard lock(CSMedienBib);
            FSearchBuilderStop = true;
        }
        FSearchWake.notify_all();
        FSearchBuilder.join();
    }
    Abort();
    // A job thread may wait in a sent message; dropping the queued calls releases it.
    for (QThread* t : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        // Each child thread is waited for in 10 ms steps, with queued calls to this object dropped
        // between them.
        while (!t->wait(10))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // Entries are freed only after every child thread has stopped; the display list holds the same
    // pointers and is not freed through.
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
    // Testing both ways turns the strict order into -1, 0 or 1; entries equal in both keys and in
    // title give 0.
    return less(&a, &b) ? -1 : (less(&b, &a) ? 1 : 0);
}

void TMedienBib::Deliver(const std::function<void()>& aEmit)
{
    if (FAborted.load()) return;
    // On the owner's thread aEmit runs directly; from a job thread the call below blocks until the
    // owner's thread has run or dropped the lambda, which is why aEmit may be captured by
    // reference. The caller must hold no lock the owner's thread could be waiting for.
    if (QThread::currentThread() == thread()) {
        aEmit();
        return;
    }
    // Aborted while the call waited for the owner's thread: it is dropped there.
    QMetaObject::invokeMethod(
        this,
        [this, &aEmit] {
            if (!FAborted.load()) aEmit();
        },
        Qt::BlockingQueuedConnection);
}

void TMedienBib::DeliverLater(std::function<void()> aEmit)
{
    if (FAborted.load()) return;
    // Does not wait, so the function is moved into the posted call; it still keeps its place among
    // other calls queued to this object.
    QMetaObject::invokeMethod(
        this,
        [this, emitter = std::move(aEmit)] {
            if (!FAborted.load()) emitter();
        },
        Qt::QueuedConnection);
}

void TMedienBib::SetJobState(TJobState aState)
{
    if (FAborted.load()) return;
    // Stored before the signal, so the state can be read at once, before the owner's thread hears
    // it; after Abort the stored status stays 0.
    FUpdateStatus.exchange(int(aState));
    Deliver([this, aState] { emit JobStateChanged(aState); });
}

void TMedienBib::Clear()
{
    {
        std::lock_guard lock(CSMedienBib);
        // Entries are freed through the path list and UpdateList; the other lists only point at
        // them and are emptied under the same lock.
        for (TAudioFile* f : Mp3ListePfadSort)
            delete f;
        for (TAudioFile* f : UpdateList)
            delete f;
        Mp3ListePfadSort.clear();
        Mp3ListeArtistSort.clear();
        SearchTextsChanged();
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
    Deliver([this] { emit DisplayRefilled(-1); });
}

long TMedienBib::FindPfadIndex(QStringView aFolder, QStringView aName) const
{
    // Binary search in the order PathLess keeps, comparing with CompareText; -1 when no entry
    // matches.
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
    QStringView folder, name;
    splitPath(AFilename, folder, name);
    const long i = FindPfadIndex(folder, name);
    return i < 0 ? nullptr : Mp3ListePfadSort[size_t(i)];
}

bool TMedienBib::AudioFileExists(const QString& AFilename) const
{
    return GetAudioFileWithFilename(AFilename) != nullptr;
}

bool TMedienBib::AddToUpdateList(TAudioFile* aAudioFile)
{
    // The entry is taken over either way: a file without an audio signature is deleted here, so
    // after false the caller's pointer is gone.
    if (aAudioFile->IsFile() && !HasAudioSignature(aAudioFile->Pfad())) {
        delete aAudioFile;
        return false;
    }
    UpdateList.push_back(aAudioFile);
    return true;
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
    // Input in path order keeps each folder together, so skipping a folder equal to the one before
    // looks up each drive once; network folders get no drive.
    for (const TAudioFile* f : aEntries) {
        const QString& folder = f->Ordner();
        if (previous && *previous == folder) continue;
        previous = &folder;
        if (IsNetworkPath(folder)) continue;
        QString root;
        for (const TVolumeInfo& v : volumes)
            if (!v.Root.isEmpty() && v.Root.size() > root.size() && folder.startsWith(v.Root)) root = v.Root;
        // A local folder that no volume holds falls back to its file system root, so every local
        // entry has a drive; a root already listed is not added twice.
        if (root.isEmpty()) root = RootOfUnlistedFolder(folder);
        if (FindDriveByRoot(FUsedDrives, root) >= 0) continue;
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

// Merges one entry on the calling thread the way a merge job does, together with whatever already
// waits in UpdateList; position is the first display line with the entry's path, or -1.
int TMedienBib::AddAudioFile(TAudioFile* AudioFile)
{
    SetJobState(TJobState::Busy);
    int position = -1;
    {
        std::lock_guard lock(CSMedienBib);
        UpdateList.push_back(AudioFile);
        mergeInto(Mp3ListePfadSort, UpdateList, tmpMp3ListePfadSort, PathLess{});
        RegisterDrivesOfEntries(UpdateList);
        mergeInto(Mp3ListeArtistSort, UpdateList, tmpMp3ListeArtistSort, DisplayLess{});
        QStringList lines = displayLines(tmpMp3ListeArtistSort, AudioFile->Pfad(), &position);
        // The tmp lists are swapped in, then emptied together with UpdateList, so the entries now
        // belong to the path list.
        std::swap(Mp3ListePfadSort, tmpMp3ListePfadSort);
        std::swap(Mp3ListeArtistSort, tmpMp3ListeArtistSort);
        SearchTextsChanged();
        AlleArtists = std::move(lines);
        tmpMp3ListePfadSort.clear();
        tmpMp3ListeArtistSort.clear();
        UpdateList.clear();
        SetChanged(true);
    }
    SetJobState(TJobState::Idle);
    Deliver([this, position] { emit EntryAdded(position); });
    return position;
}

void TMedienBib::DeleteAudiofile(int Index, TAudioFile* Audiofile)
{
    bool lineRemoved = false;
    {
        std::lock_guard lock(CSMedienBib);
        SearchTextsChanged();
        TAudioFile* removed = nullptr;
        if (Index >= 0 && size_t(Index) < Mp3ListeArtistSort.size()) {
            removed = Mp3ListeArtistSort[size_t(Index)];
            Mp3ListeArtistSort.erase(Mp3ListeArtistSort.begin() + Index);
            if (Index < AlleArtists.size()) AlleArtists.removeAt(Index);
            lineRemoved = true;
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
    // EntryRemoved goes out only when a display line was dropped.
    if (lineRemoved) Deliver([this, Index] { emit EntryRemoved(Index); });
}

void TMedienBib::RebuildArtistList(const QString& Pfad)
{
    const int position = ResortDisplay(Pfad);
    Deliver([this, position] { emit DisplayRefilled(position); });
}

int TMedienBib::ResortDisplay(const QString& Pfad)
{
    return ResortDisplay(Pfad, Mp3ListeArtistSort);
}

int TMedienBib::ResortDisplay(const QString& Pfad, TAudioFileList aDisplay)
{
    // Sorted as a copy: the window may still read the current list.
    sortForDisplay(aDisplay, DisplayLess{});
    int position = -1;
    // Lines are made before the lock, so CSMedienBib is held only for the swaps; position is the
    // first line with Pfad, or -1.
    QStringList lines = displayLines(aDisplay, Pfad, &position);
    // The search's worker reads the list under the lock.
    std::lock_guard lock(CSMedienBib);
    std::swap(Mp3ListeArtistSort, aDisplay);
    SearchTextsChanged();
    AlleArtists.swap(lines);
    return position;
}

bool TMedienBib::ChangeEigenschaften(int& Index, const QString& Pfad, const QString& Artist,
                                     const QString& Titel, const QString& Album, const QString& Jahr)
{
    if (UpdateStatus() != 0) return false;
    TAudioFile* entry = nullptr;
    int oldPosition = -1;
    {
        std::lock_guard lock(CSMedienBib);
        // Index -1 means the entry is found by Pfad; any other index must be a display line.
        if (Index < -1 || Index >= int(Mp3ListeArtistSort.size())) return false;
        const QString path = Index == -1 ? Pfad : Mp3ListeArtistSort[size_t(Index)]->Pfad();
        entry = GetAudioFileWithFilename(path);
        if (!entry) return false;
        if (entry->Artist() == Artist && entry->Titel() == Titel && entry->Album() == Album &&
            entry->Year() == Jahr)
            return false;
        SetChanged(true);
        SearchTextsChanged();
        entry->SetArtist(Artist);
        entry->SetTitel(Titel);
        entry->SetAlbum(Album);
        entry->SetYear(Jahr);
        entry->UpdateAudioDataString();
        const auto it = std::find(Mp3ListeArtistSort.begin(), Mp3ListeArtistSort.end(), entry);
        if (it != Mp3ListeArtistSort.end()) oldPosition = int(it - Mp3ListeArtistSort.begin());
    }
    if (Index == -1) {
        // With Index -1 the caller learns the entry's old line and hears it removed before the
        // re-insert.
        Index = oldPosition;
        Deliver([this, Index] { emit EntryRemoved(Index); });
    }
    {
        std::lock_guard lock(CSMedienBib);
        SearchTextsChanged();
        // Only the edited entry left its place: it moves to where the display order puts it now.
        if (oldPosition >= 0) {
            Mp3ListeArtistSort.erase(Mp3ListeArtistSort.begin() + oldPosition);
            if (oldPosition < AlleArtists.size()) AlleArtists.removeAt(oldPosition);
        }
        const DisplayLess less;
        // The rest of the list is still sorted, so a binary search places the entry after all
        // entries equal to it; Index returns that new line.
        const auto at = std::upper_bound(Mp3ListeArtistSort.begin(), Mp3ListeArtistSort.end(), entry, less);
        Index = int(at - Mp3ListeArtistSort.begin());
        Mp3ListeArtistSort.insert(at, entry);
        // AlleArtists is patched in place only when it has one line fewer than the list after the
        // insert; otherwise all lines are rebuilt.
        if (AlleArtists.size() + 1 == qsizetype(Mp3ListeArtistSort.size()))
            AlleArtists.insert(Index, entry->AudioDataString());
        else
            AlleArtists = displayLines(Mp3ListeArtistSort, QString(), nullptr);
    }
    Deliver([this, position = Index] { emit DisplayRefilled(position); });
    return true;
}

void TMedienBib::NewFilesUpdate(bool NewBib)
{
    // A new library starts unchanged, and its merge registers no drives since ChangeAfterUpdate is
    // false.
    SetChangeAfterUpdate(!NewBib);
    if (NewBib) SetChanged(false);
    SetJobState(TJobState::Merging);
    QThread* t = QThread::create([this] { MergeThreadBody(); });
    // As a child of this object the thread is found by WaitForJob and the destructor; it deletes
    // itself after finishing.
    t->setParent(this);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    FHnd_UpdateThread = t;
    t->start();
}

void TMedienBib::MergeThreadBody()
{
    // A merge started while the last one still sends its final messages waits for it.
    std::lock_guard jobLock(FJobLock);
    const auto phase = [this](TJobPhase aPhase) {
        Deliver([this, aPhase] { emit JobPhaseChanged(aPhase); });
    };
    // An empty UpdateList reports Done and Idle and leaves the lists alone.
    if (UpdateList.empty()) {
        phase(TJobPhase::Done);
    } else {
        // Lists are read and built without CSMedienBib; only the swaps take it, so readers holding
        // the lock see either the old lists or the new ones.
        phase(TJobPhase::Preparing);
        // Entries of a library file come in path order already.
        if (!std::is_sorted(UpdateList.begin(), UpdateList.end(), PathLess{})) sortByPath(UpdateList);
        mergeInto(Mp3ListePfadSort, UpdateList, tmpMp3ListePfadSort, PathLess{});
        if (ChangeAfterUpdate()) RegisterDrivesOfEntries(UpdateList);
        phase(TJobPhase::Finishing);
        SetJobState(TJobState::Busy);
        const DisplayLess displayLess;
        // UpdateList is re-sorted into display order only after the path merge has used its path
        // order.
        sortForDisplay(UpdateList, displayLess);
        // The display list is re-sorted as a copy: the window may still read the current one.
        TAudioFileList display = Mp3ListeArtistSort;
        // The display list may no longer follow the current sort keys, so it is re-sorted before
        // merging.
        if (!std::is_sorted(display.begin(), display.end(), displayLess))
            sortForDisplay(display, displayLess);
        mergeInto(display, UpdateList, tmpMp3ListeArtistSort, displayLess);
        display = TAudioFileList();
        QStringList lines = displayLines(tmpMp3ListeArtistSort, QString(), nullptr);
        // The state messages of the swap go out before the lock is taken, so that a window
        // handling them can never wait for the lock held here.
        phase(TJobPhase::Finishing);
        SetJobState(TJobState::Busy);
        {
            std::lock_guard lock(CSMedienBib);
            std::swap(Mp3ListePfadSort, tmpMp3ListePfadSort);
            std::swap(Mp3ListeArtistSort, tmpMp3ListeArtistSort);
            SearchTextsChanged();
            AlleArtists.swap(lines);
        }
        // MergeDone is posted without waiting and carries the synchronise flag as it was; the flag
        // is then reset to true for the next merge.
        DeliverLater(
            [this, synchronise = SynchNewFilesWithMedienBibS.load()] { emit MergeDone(synchronise); });
        SynchNewFilesWithMedienBibS.store(true);
        Deliver([this] { emit DisplayRefilled(0); });
        {
            std::lock_guard lock(CSMedienBib);
            tmpMp3ListePfadSort = TAudioFileList();
            tmpMp3ListeArtistSort = TAudioFileList();
            UpdateList.clear();
        }
        phase(TJobPhase::Done);
        if (ChangeAfterUpdate()) SetChanged(true);
    }
    SetJobState(TJobState::Idle);
}

void TMedienBib::Abort()
{
    // A running job is not stopped: it goes on with every message dropped while FUpdateStatus
    // stays 0.
    FAborted.store(true);
    FUpdateStatus.exchange(0);
}

void TMedienBib::ResumeAfterAbort()
{
    if (!FAborted.load()) return;
    // Still stopping, the old job would otherwise go on and talk again.
    WaitForJob();
    FAborted.store(false);
    // What was not delivered meanwhile is told once: idle, no phase, the lines as they are.
    SetJobState(TJobState::Idle);
    Deliver([this] {
        emit JobPhaseChanged(TJobPhase::Done);
        emit DisplayRefilled(-1);
    });
}

void TMedienBib::WaitForJob()
{
    // Runs a local event loop until each child thread finishes, so the thread's blocking Deliver
    // calls are served meanwhile; this must run on the owner's thread for that to work. The
    // QPointer turns null if the thread object is deleted while the loop runs.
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
    // While a job runs the notice is only counted and Deferred returned; otherwise the count
    // restarts.
    if (UpdateStatus() != 0) {
        ++NewDrivesNotificationCount;
        return TDriveCheck::Deferred;
    }
    NewDrivesNotificationCount = 0;
    const TDriveCheck result = MoveToNewRoots();
    // Paths changed their root: the lines show the new ones (taken after the locks are left).
    if (result == TDriveCheck::Changed || result == TDriveCheck::Failed)
        Deliver([this] { emit DisplayRefilled(-1); });
    return result;
}

TDriveCheck TMedienBib::MoveToNewRoots()
{
    std::lock_guard entriesLock(CSMedienBib);
    std::lock_guard drivesLock(CSDrives);
    // The index ReattachDrives passes is a place in FUsedDrives, which is the remembered list
    // here, so FindDriveOfFolder over FUsedDrives names the same drive; FUsedDrives is replaced
    // only after ReattachDrives returns. Up to three sample paths decide whether the drive's files
    // remain.
    SetUsedDrives(ReattachDrives(FUsedDrives, GetConnectedDrives(), [this](int aDrive) {
        QStringList paths;
        for (const TAudioFile* f : Mp3ListePfadSort)
            if (!IsNetworkPath(f->Ordner()) && FindDriveOfFolder(FUsedDrives, f->Ordner()) == aDrive)
                paths.append(f->Pfad());
        return AnyFileExists(SampleFilesOfDrive(paths));
    }));
    const bool moved = std::any_of(FUsedDrives.begin(), FUsedDrives.end(),
                                   [](const TDrive& d) { return d.Drive != d.OldChar; });
    if (!moved) return TDriveCheck::Unchanged;
    TDriveCheck result = TDriveCheck::Changed;
    bool first = true;
    QString previous, oldRoot, newRoot;
    for (TAudioFile* f : Mp3ListePfadSort) {
        // Path order keeps each folder's entries together, so the drive is found once per folder
        // run, by its old root.
        if (first || previous != f->Ordner()) {
            first = false;
            previous = f->Ordner();
            if (IsNetworkPath(f->Ordner())) {
                oldRoot.clear();
                newRoot.clear();
            } else {
                const int d = FindDriveOfFolder(FUsedDrives, f->Ordner(), true);
                // A local folder under no old root, or whose drive got no root, stops the walk
                // with Failed; later entries keep their old paths, though the list is still
                // re-sorted.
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

#pragma once

#include "library/audiofile.h"
#include "library/drives.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QThread;

namespace sonavo::settings {
struct TSearchSettings;
}

namespace sonavo::library {

enum TSearchOpt : quint8;
class TSearchTexts;

class ByteReader;
class ByteWriter;

using TAudioFileList = std::vector<TAudioFile*>;

// The six settings of the sort menu (1 to 6) as key pairs.
struct TSortSetting
{
    TAudioFileStringIndex Key1;
    TAudioFileStringIndex Key2;
};
TSortSetting SortSettingKeys(int aSetting);

// Result of the drive check after a volume was connected.
enum class TDriveCheck
{
    Deferred,  // a job runs; counted in NewDrivesNotificationCount, run again at idle
    Unchanged, // no drive got another root
    Changed,   // entries moved to their drives' new roots
    Failed,    // "Laufwerke der Mediathek konnten nicht geändert werden!"
};

// Which job runs (UpdateStatus); anything but Idle keeps the library commands off.
enum class TJobState
{
    Idle = 0,
    Searching = 1, // the file search (or taking the playlist over) collects new entries
    Merging = 2,   // new entries are merged (also a library file being loaded)
    Busy = 3,      // refresh, clean-up, adding one entry, or the last phase of a merge
};

// The step a job is at, for the window's selection status line.
enum class TJobPhase
{
    Done,           // the job's work is over: the line is emptied
    Preparing,      // a merge begins
    Finishing,      // a merge swaps in its lists
    Refreshing,     // the refresh re-reads changed files
    CleaningUp,     // the clean-up looks for missing files
    TakingPlaylist, // the playlist's files are taken over
};

// What the refresh found.
struct TAktualisierenCounts
{
    int Updated = 0;
    int NotFound = 0;
};

// Result of SaveToFile.
struct TSaveResult
{
    bool Ok = false;
    // Entries left out because their drive is not in the drive list: the window shows
    // "Mediathek-Fehler!" once for the save.
    int SkippedEntries = 0;
    // The file replaced was one the last load could not read whole; it was kept under this name
    // first. Empty otherwise.
    QString KeptCopy;
    // The damaged file could not be kept, so it was not replaced (Ok is false).
    bool KeepCopyFailed = false;
    // Why the file could not be written (errno; 0 when written or not tried).
    int Errno = 0;
};

// The media library: all entries in path order (owning) and in display order, the display lines,
// the pending entries of the next merge and the drives that hold entries.
class TMedienBib : public QObject
{
    Q_OBJECT
public:
    explicit TMedienBib(QObject* parent = nullptr);
    ~TMedienBib() override;

    // Guards the entry lists (Mp3ListePfadSort, Mp3ListeArtistSort, UpdateList, AlleArtists).
    static std::recursive_mutex CSMedienBib;
    // Guards the drive list; held for the whole reading and writing of the library file.
    static std::recursive_mutex CSDrives;

    // Sort keys of the display order (process-wide; index 1 or 2).
    static TAudioFileStringIndex SortArray(int aIndex);
    static void SetSortArray(int aIndex, TAudioFileStringIndex aKey);
    static void SetSortSetting(int aSetting);

    // Path order and display order of two entries (sign gives the order).
    static int ComparePath(const TAudioFile& a, const TAudioFile& b);
    static int CompareDisplay(const TAudioFile& a, const TAudioFile& b);

    int Count() const { return static_cast<int>(Mp3ListePfadSort.size()); }
    TAudioFile* AudioListe(int aIndex) const { return Mp3ListeArtistSort[size_t(aIndex)]; }
    // Entry at a position of the path order.
    TAudioFile* PfadListe(int aIndex) const { return Mp3ListePfadSort[size_t(aIndex)]; }

    int UpdateStatus() const { return FUpdateStatus.load(); }
    // Sets the state without telling anyone (tests); SetJobState tells the owner's thread.
    void SetUpdateStatus(int v) { FUpdateStatus.exchange(v); }
    // Sets the state and tells it by JobStateChanged (on the owner's thread, waiting for it); the
    // jobs report so, and the commands for the steps they run themselves (the file search,
    // removing one entry). Nothing after Abort.
    void SetJobState(TJobState aState);
    bool Changed() const { return FChanged.load(); }
    void SetChanged(bool v) { FChanged.exchange(v); }
    bool ChangeAfterUpdate() const { return FChangeAfterUpdate.load(); }
    void SetChangeAfterUpdate(bool v) { FChangeAfterUpdate.exchange(v); }

    void Clear();
    TAudioFile* GetAudioFileWithFilename(const QString& AFilename) const;
    bool AudioFileExists(const QString& AFilename) const;
    // Adds one entry at once (the library takes ownership); its display position, or -1, which
    // EntryAdded gives too.
    int AddAudioFile(TAudioFile* AudioFile);
    // Removes the entry at display position Index; Audiofile is the entry standing there. Its line
    // going is told by EntryRemoved.
    void DeleteAudiofile(int Index, TAudioFile* Audiofile);
    void RebuildArtistList(const QString& Pfad);
    // Corrects the texts of one entry (the audio file is not written). Index is a display position,
    // or -1 to address the entry by Pfad (EntryRemoved then gives its old position, for the window
    // to drop its line). False when no job may be disturbed, the entry is unknown or nothing
    // differs (exact comparison); on success Index is the entry's new display position, which
    // DisplayRefilled gives too.
    bool ChangeEigenschaften(int& Index, const QString& Pfad, const QString& Artist, const QString& Titel,
                             const QString& Album, const QString& Jahr);

    // Pending entries (owned until merged); filled on the main thread while no job runs. A file whose
    // content is no audio (HasAudioSignature) is not taken: it is deleted and the result is false.
    bool AddToUpdateList(TAudioFile* aAudioFile);
    bool UpdateListContains(const QString& aPfad) const;
    int UpdateListCount() const { return static_cast<int>(UpdateList.size()); }

    // Starts the merge of the pending entries on a worker thread.
    void NewFilesUpdate(bool NewBib);
    // Starts the refresh (re-reads entries whose file changed) or the clean-up (removes entries
    // whose file is gone) on a worker thread; false when the library has no entries. Neither writes
    // the library file.
    bool Aktualisieren();
    bool Aufraeumen();
    // Takes the files of the playlist over as new entries (copies, tags not read again) and starts
    // their merge; returns the number of new entries (PlaylistTakenOver gives it again later).
    int AddPlaylist2MedienBib(const std::vector<const TAudioFile*>& aPlaylist);
    // Position of the next hit in display order, or -1.
    int Suche(const settings::TSearchSettings& ASearchSettings, int StartIndex, TSearchOpt SearchOpt) const;
    // With aAhead the search's copy of the texts is built on a worker thread after every change,
    // so that the first search after it does not stall the window; without, the first search
    // builds it (the command line).
    void SetSearchTextsAhead(bool aAhead);
    // Waits until the worker has built the copy for the current list (returns at once when it
    // is not building ahead). Never with CSMedienBib held.
    void WaitForSearchTexts() const;
    // Whether the copy for the current list is made.
    bool SearchTextsReady() const;
    // Runs the calling thread's events until no job runs (true), or until aClosing says the
    // program is closing (false).
    bool WaitUntilIdle(const std::function<bool()>& aClosing);
    // Sets the job state to idle and stops delivering job messages (program end).
    void Abort();
    // Undoes Abort when the program does not end after all: waits for the stopped job's thread,
    // tells the state again (idle, phase done, lines refilled keeping the selection) and delivers
    // signals again, so the next job starts clean.
    void ResumeAfterAbort();
    // Runs the calling (main) thread's events until no job thread is left.
    void WaitForJob();

    bool LoadFromFile(const QString& AFilename);
    // Opening another library file: its entries take the place of the current ones. When the file
    // cannot be read (missing, no library, unreadable), the library keeps its entries, drives,
    // changed state and damage note exactly as they were and DisplayRefilled(-1) shows them
    // again; false then.
    bool ReplaceFromFile(const QString& AFilename);
    TSaveResult SaveToFile(const QString& AFilename);
    // The blocks after the header; false when reading stopped at damage.
    bool LoadFromStream(ByteReader& aStream);
    bool LoadDrivesFromStream(ByteReader& aStream);
    bool LoadAudioFilesFromStream(ByteReader& aStream, qint64 MaxSize);
    void SaveDrivesToStream(ByteWriter& aStream);
    // Returns the number of entries left out (no drive).
    int SaveAudioFilesToStream(ByteWriter& aStream);
    // Whether the last load stopped before the end of its file (damaged or cut file).
    bool LastLoadIncomplete() const { return FLastLoadIncomplete; }
    // The file of the last load when it could not be read whole (cut, damaged, or no library at
    // all); the first save over it keeps it as DamagedCopyName first. Empty otherwise.
    QString DamagedFile() const { return FDamagedFile; }
    // Where a damaged library file is kept: "NAME.mbk.defekt", numbered ("NAME.mbk.defekt2", ...)
    // when that name is taken.
    static QString DamagedCopyName(const QString& aFilename);

    TDriveList GetUsedDrivesList() const;
    QStringList UsedDrivesString() const;
    // Re-attaches the drives to the connected volumes and moves entries of drives whose root
    // changed; run when a volume was connected and, when deferred, again when the library is idle.
    TDriveCheck NewConnectedDrive();
    int NewDrivesNotificationCount = 0;

    std::atomic<bool> SynchNewFilesWithMedienBibS{true};
    QString IndexPfad;
    QStringList ST_Ordnerlist;
    bool AutoLoadMedienBib = false;
    bool AutoSaveMedienBib = false;
    QString BibFilename;
    QString InitialDialogFolder;

    // Display lines in display order (the library list box).
    QStringList AlleArtists;

signals:
    // All signals arrive on the thread that owns the library. From a job thread the job waits
    // until they are handled, except MergeDone and PlaylistTakenOver, which are queued; none
    // comes after Abort.

    // UpdateStatus took this value (it changes only as the signal goes out).
    void JobStateChanged(TJobState aState);
    void JobPhaseChanged(TJobPhase aPhase);
    // The display lines were made anew; aRow is the entry to select (-1: none in particular).
    void DisplayRefilled(int aRow);
    // The entry that stood at display position aRow left its place (removed, or moving after
    // ChangeEigenschaften by path).
    void EntryRemoved(int aRow);
    // One entry was added; it stands at display position aRow.
    void EntryAdded(int aRow);
    // New entries are in both lists; with aSynchronise the playlist takes their texts.
    void MergeDone(bool aSynchronise);
    void CleanUpDone(int aRemoved);
    void RefreshDone(const sonavo::library::TAktualisierenCounts& aCounts);
    void PlaylistTakenOver(int aAdded);

private:
    friend class TMedienBibTestAccess;
    // Runs aEmit on the owner's thread and waits for it (at once when called there).
    void Deliver(const std::function<void()>& aEmit);
    // Runs aEmit on the owner's thread later, unless the library was aborted meanwhile.
    void DeliverLater(std::function<void()> aEmit);
    void MergeThreadBody();
    void AktualisierenThreadBody(const QString& aIndexPfad);
    void AufraeumenThreadBody(const QString& aIndexPfad);
    QThread* StartJobThread(std::function<void()> aBody);
    // Sorts the display list (or aDisplay, which then becomes it) again and makes its lines;
    // returns the position of the entry with path Pfad.
    int ResortDisplay(const QString& Pfad);
    int ResortDisplay(const QString& Pfad, TAudioFileList aDisplay);
    // Merge steps 2 to 6 (step 1 and the display re-sort by flags); the new display lines go to
    // aLines, the position of the first entry with path aNotePfad to aNotedPos.
    void MergeSteps(bool aSortPending, bool aRegisterDrives, bool aResortDisplay, QStringList& aLines,
                    const QString& aNotePfad, int* aNotedPos);
    void SwapAndFinish(QStringList& aLines);
    // Drops the search's copy of the texts; called by every change of the display list or of an
    // entry's texts.
    void SearchTextsChanged();
    void RegisterDrivesOfEntries(const TAudioFileList& aEntries);
    void RebuildUsedDrivesString();
    void SetUsedDrives(TDriveList aDrives);
    long FindPfadIndex(QStringView aFolder, QStringView aName) const;

    std::atomic<int> FUpdateStatus{0};
    std::atomic<bool> FChanged{false};
    std::atomic<bool> FChangeAfterUpdate{false};
    std::atomic<bool> FAborted{false};
    bool FLastLoadIncomplete = false;
    QString FDamagedFile;
    // Runs of loaded entries in UpdateList by the drive they were stored under; the drives are
    // re-attached when the whole file is read, with a look at the entries' files.
    struct TLoadedRun
    {
        size_t First = 0;
        size_t End = 0;
        int Drive = -1;
    };
    std::vector<TLoadedRun> FLoadedRuns;
    bool FDrivesLoaded = false;
    void ReattachLoadedDrives();
    // The part of NewConnectedDrive under the locks.
    TDriveCheck MoveToNewRoots();
    bool KeepDamagedFile(const QString& AFilename, TSaveResult& aResult);

    QPointer<QThread> FHnd_UpdateThread;
    QPointer<QThread> FHnd_AktualisierenThread;
    QPointer<QThread> FHnd_AufraeumenThread;
    std::mutex FJobLock; // held by the running merge job

    TDriveList FUsedDrives;
    QStringList FUsedDrivesString;

    TAudioFileList Mp3ListePfadSort;
    TAudioFileList tmpMp3ListePfadSort;
    TAudioFileList Mp3ListeArtistSort;
    TAudioFileList tmpMp3ListeArtistSort;
    TAudioFileList UpdateList;
    // Made by the first search after a change, or ahead by FSearchBuilder (guarded by CSMedienBib;
    // covers the first Count() entries of the display list while it is being built).
    mutable std::unique_ptr<TSearchTexts> FSearchTexts;
    void SearchBuilderBody();
    bool SearchTextsPending() const;
    bool FSearchAhead = false;
    bool FSearchBuilderStop = false;
    mutable std::condition_variable_any FSearchWake;
    std::thread FSearchBuilder;
};

} // namespace sonavo::library

// Internet radio stations: the public directory's stations of the country and the user's station
// file "Radiosender.txt", confirmed against it, loaded once by a worker thread.
#pragma once

#include "library/audiofile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sonavo::playlist {

struct TSender
{
    QString Name;
    QString Url;
    bool operator==(const TSender&) const = default;
};

// How long the window waits for the station worker (context menu, station names while loading) before
// it goes on without stations: a slow directory never holds the window longer.
inline constexpr std::chrono::milliseconds kRadiosenderWaitLimit{3000};

// The public radio directory used when the setting is empty.
inline constexpr const char* kDefaultRadioDirectoryHost = "https://all.api.radio-browser.info";
inline constexpr const char* kRadioDirectoryPath = "/json/stations/bycountry/Austria";
inline constexpr const char* kDefaultStationLine = "Hitradio Ö3 - Österreich";

struct TRadioDirectoryOptions
{
    // "https://host[:port]" or a bare host name; only HTTPS is used.
    QString Host = QString::fromLatin1(kDefaultRadioDirectoryHost);
    // Certificates to trust instead of the system's (PEM); empty = the system's store.
    QString CaFile;
    long ConnectTimeoutMs = 10000;
    long TimeoutMs = 30000;     // the whole transfer
    qint64 MaxBytes = 32 << 20; // a longer answer counts as a failure
    // A saved directory answer to use instead of asking the network.
    std::optional<QByteArray> SavedAnswer;
};

// The request URL for a host setting, or an empty text when the setting is not usable.
QString DirectoryUrl(const QString& AHost);

// Downloads the directory answer; nothing on failure (AError says why). Stops early when
// ATerminated becomes true.
std::optional<QByteArray> DownloadDirectory(const TRadioDirectoryOptions& AOptions,
                                            const std::atomic<bool>* ATerminated, QString* AError = nullptr);

// The usable stations of a directory answer in its order. An answer that is not a JSON array
// gives false and no stations; members of other types than expected are skipped.
bool ParseDirectory(const QByteArray& AJson, std::vector<TSender>& AStations,
                    const std::atomic<bool>* ATerminated = nullptr);

// The station file's lines confirmed and completed against the directory, sorted.
std::vector<TSender> MatchStationFile(const QStringList& ALines, const std::vector<TSender>& AAll,
                                      const std::atomic<bool>* ATerminated = nullptr);

// The station file's lines (the default line when the file does not exist).
QStringList ReadStationFile(const QString& AFilename);

// The playlist record of an offered station (its name without "&", which menus use for accelerators).
std::unique_ptr<sonavo::library::TAudioFile> StationRecord(const TSender& ASender);

QString FindNameFromUrl(const std::vector<TSender>& AOffered, const std::vector<TSender>& AAll,
                        const QString& AUrl);

class TRadiosenderThread
{
public:
    // Starts at once.
    explicit TRadiosenderThread(const QString& ARadiosenderFilename, TRadioDirectoryOptions AOptions = {});
    // Asks the thread to end and waits for it.
    ~TRadiosenderThread();
    TRadiosenderThread(const TRadiosenderThread&) = delete;
    TRadiosenderThread& operator=(const TRadiosenderThread&) = delete;

    void Terminate() { FTerminated.store(true); }
    void WaitFor();
    // Waits at most ALimit; whether the thread has ended.
    bool WaitFor(std::chrono::milliseconds ALimit);
    bool Finished() const { return FFinished.load(); }

    // Readers wait for the thread to end before they read.
    int Count();
    TSender Get(int Index);
    std::vector<TSender> Radiosender();
    std::vector<TSender> AllRadiosender();
    QString FindNameFromUrl(const QString& AUrl);
    // Why the directory gave no stations (empty when it did).
    QString LastError();

    const QString& RadiosenderFilename() const { return FRadiosenderFilename; }

private:
    void Execute();

    std::vector<TSender> FAllRadiosender;
    QString FRadiosenderFilename;
    std::vector<TSender> FRadiosender;
    TRadioDirectoryOptions FOptions;
    QString FLastError;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::mutex FDoneMutex;
    std::condition_variable FDone;
    std::thread FThread;
};

} // namespace sonavo::playlist

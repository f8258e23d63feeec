// The player: a main and a headset output over the sound engine, cross-fading in slide mode, with end
// and near-end notifications, microphone ducking and the one microphone path of the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/player_entry.h"

namespace sonavo::audio {

// Status each output reports through its handler; psNone holds only until the first channel is
// loaded.
enum TPlayerStatus
{
    psNone,
    psPlay,
    psPause,
    psStop,
    // Sent by the end sync and, in slide mode, by the near-end sync before the audio actually
    // ends.
    psEndFile,
    // Reported when Play cannot open the entry as a stream or module.
    psErrFile
};

// Called on the caller's thread, or on the engine's notification thread for psEndFile.
using TPlayerStatusEvent = std::function<void(TPlayerStatus)>;

// The version message when the sound system cannot start.
inline constexpr const char* kEngineVersionMessage =
    "Sonavo-Soundsystem (SDL2/FFmpeg) nicht gefunden oder falsche Version!";

// Owns two outputs over one engine::Engine, main at index 1 and headset at index 2; index 3
// selects the microphone in the volume and device helpers. Copying is deleted, and the sync
// callbacks hold this.
class TPlayer
{
public:
    // Defaults to the program-wide engine; the player holds only a reference, so the engine must
    // outlive it.
    explicit TPlayer(engine::Engine& engine = engine::Engine::global());
    ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // False when the sound system is missing; then VersionMessage() holds the text to show (once).
    bool InitBassEngine(uint32_t AMainDevice, uint32_t AHeadsetDevice, uint32_t AMicrophoneDevice,
                        uint32_t AMicrophoneInput, TPlayerStatusEvent AOnMainPlayerStatus,
                        TPlayerStatusEvent AOnHeadsetPlayerStatus, const std::string& PathToDlls);
    const std::string& VersionMessage() const { return FVersionMessage; }

    // Loads the entry on the chosen output, cross-fading from the previous title in slide mode;
    // IsMicrophoneOnS ducks as if the microphone were on.
    bool Play(const PlayerEntry& AAudioFile, bool HeadsetS, bool StartPlay, double StartPos,
              bool IsMicrophoneOnS);
    // Plays an existing file, using the entry reader for its tags when one is set.
    bool Play(const std::string& AFilename, bool HeadsetS, bool StartPlay, double StartPos);
    // Reloads the output's current entry; false when it has none.
    bool Play(bool HeadsetS, bool StartPlay, double StartPos);
    // Plays a station; both the address and the display name must be non-empty.
    bool PlayUrl(const std::string& AUrl, const std::string& AUrlName, bool HeadsetS, bool StartPlay);
    void Pause(bool HeadsetS);
    void Resume(bool HeadsetS);
    void Stop(bool HeadsetS, bool StreamFree);
    // Takes the shared microphone path down and, with OnS, rebuilds it at AVolume percent; false
    // when the device or the recording fails.
    bool Microphone(bool OnS, double AVolume);
    std::string GenerateMedienBibStFilter() const;

    // Consulted only by the file-name overload of Play.
    void SetEntryReader(EntryReader reader) { FEntryReader = std::move(reader); }

    // Pipe-separated description and pattern pairs with all formats first, built by
    // InitBassEngine.
    const std::string& Filter() const { return FFilter; }
    const std::vector<std::string>& ValidExtensions() const { return FValidExtensions; }
    bool IsValidExtension(const std::string& ext) const; // with leading dot, any case

    std::string MainFilename() const { return Filename(1); }
    std::string HeadsetFilename() const { return Filename(2); }
    std::string MainTitelString() const { return TitelString(1); }
    std::string HeadsetTitelString() const { return TitelString(2); }
    std::optional<PlayerEntry> MainAudioFile() const { return FOut[0].entry; }
    std::optional<PlayerEntry> HeadsetAudioFile() const { return FOut[1].entry; }

    bool MicrophoneFxEcho() const { return FMicrophoneFxEcho; }
    void SetMicrophoneFxEcho(bool value) { SetMicrophoneFx(1, value); }
    bool MicrophoneFxHall() const { return FMicrophoneFxHall; }
    void SetMicrophoneFxHall(bool value) { SetMicrophoneFx(2, value); }

    uint32_t MainDevice() const { return FOut[0].device; }
    uint32_t HeadsetDevice() const { return FOut[1].device; }
    uint32_t MicrophoneDevice() const { return FMicrophoneDevice; }
    void SetMainDevice(uint32_t value) { SetDevice(1, value); }
    void SetHeadsetDevice(uint32_t value) { SetDevice(2, value); }
    void SetMicrophoneDevice(uint32_t value) { SetDevice(3, value); }
    uint32_t MicrophoneInput() const { return FMicrophoneInput; }

    // Percent from 0 to 100; 75 leaves a quarter of the volume while the microphone is on.
    float MainVolumeReduktionByMicrophone() const { return FMainVolumeReduktionByMicrophone; }
    void SetMainVolumeReduktionByMicrophone(float value);

    bool StopAfterTitle() const { return FStopAfterTitle; }
    void SetStopAfterTitle(bool value) { FStopAfterTitle = value; }
    int32_t SlideDelay() const { return FSlideDelay; }
    // Both delays are in milliseconds. A changed SlideDelay affects fades started afterwards, and
    // a changed NearDelay reaches syncs only when they are next installed.
    void SetSlideDelay(int32_t value) { FSlideDelay = value; }
    int32_t NearDelay() const { return FNearDelay; }
    void SetNearDelay(int32_t value) { FNearDelay = value; }
    bool Slidemodus() const { return FSlidemodus; }
    void SetSlidemodus(bool value);
    bool MuteOn() const { return FMuteOn; }
    void SetMuteOn(bool value);
    // True while the program-wide microphone path runs, whichever player started it.
    bool IsMicrophoneOn() const;

    double MainDauer() const { return Dauer(1); }
    double HeadsetDauer() const { return Dauer(2); }
    // Percent from 0 to 100 of a file's length; setting it rounds down to a whole frame.
    double MainProgress() const { return Progress(1); }
    double HeadsetProgress() const { return Progress(2); }
    void SetMainProgress(double value) { SetProgress(1, value); }
    void SetHeadsetProgress(double value) { SetProgress(2, value); }
    double MainTime() const { return Time(1); }
    double HeadsetTime() const { return Time(2); }
    void SetMainTime(double value) { SetTime(1, value); }
    void SetHeadsetTime(double value) { SetTime(2, value); }
    double MainVolume() const { return Volume(1); }
    double HeadsetVolume() const { return Volume(2); }
    double MicrophoneVolume() const { return Volume(3); }
    void SetMainVolume(double value) { SetVolume(1, value); }
    void SetHeadsetVolume(double value) { SetVolume(2, value); }
    void SetMicrophoneVolume(double value) { SetVolume(3, value); }

    TPlayerStatus MainPlayerStatus() const { return FOut[0].status.load(); }
    TPlayerStatus HeadsetPlayerStatus() const { return FOut[1].status.load(); }
    // An empty handler removes the output's syncs, so no end notifications are raised.
    void SetOnMainPlayerStatus(TPlayerStatusEvent handler) { SetHandler(1, std::move(handler)); }
    void SetOnHeadsetPlayerStatus(TPlayerStatusEvent handler) { SetHandler(2, std::move(handler)); }

    // The engine channels behind the outputs (0 = none), for diagnosis and tests.
    engine::Handle MainStream() const { return FOut[0].stream; }
    engine::Handle MainSlideStream() const { return FOut[0].slideStream; }
    engine::Handle HeadsetStream() const { return FOut[1].stream; }
    engine::Handle HeadsetSlideStream() const { return FOut[1].slideStream; }
    // Static because all players share the microphone path.
    static engine::Handle MicrophoneStream();
    engine::Engine& Engine() const { return FEngine; }

    // Whether the output's current title fades (stations always; files of at least
    // max(2 × SlideDelay, NearDelay) / 1000 + 0.5 seconds).
    bool SlideEligible(bool HeadsetS) const { return Eligible(HeadsetS ? 2 : 1); }

private:
    struct Output
    {
        uint32_t device = 0;
        // Read by the notification thread while the owner may replace it.
        std::shared_ptr<const TPlayerStatusEvent> handler;
        // Written by the owner and by the notification thread through Report, hence atomic.
        std::atomic<TPlayerStatus> status{psNone};
        // Engine sync ids on stream; 0 when none is set.
        uint32_t endSync = 0;
        uint32_t nearSync = 0;
        // Ranges 0 to 1 as set by the user; the channel gets TargetVolume, which may be lower.
        float volume = 1.0f;
        // The current channel and the previous one still fading out; 0 when absent, and only one
        // slide stream is kept at a time.
        engine::Handle stream = 0;
        engine::Handle slideStream = 0;
        // What the output plays; it is kept after Stop so Play(bool, ...) can reload it.
        std::optional<PlayerEntry> entry;
    };

    // index must be 1 or 2; the microphone index 3 must never reach these.
    Output& Out(int index) { return FOut[index - 1]; }
    const Output& Out(int index) const { return FOut[index - 1]; }
    void Report(int index, TPlayerStatus status);
    bool Eligible(int index) const;
    float TargetVolume(int index, bool isMicrophoneOnS) const;
    void InstallSyncs(int index);
    void RemoveSyncs(int index);
    void SwitchInputsOff();
    void TakeDownMicrophone();
    void SetMicrophoneFx(int index, bool value);
    void SetDevice(int index, uint32_t value);
    void SetHandler(int index, TPlayerStatusEvent handler);
    std::string Filename(int index) const;
    std::string TitelString(int index) const;
    double Dauer(int index) const;
    double Progress(int index) const;
    void SetProgress(int index, double value);
    double Time(int index) const;
    void SetTime(int index, double value);
    double Volume(int index) const;
    void SetVolume(int index, double value);
    bool IsFileStream(int index) const;

    engine::Engine& FEngine;
    std::string FFilter;
    std::vector<std::string> FValidExtensions;
    Output FOut[2];
    uint32_t FMicrophoneDevice = 0;
    uint32_t FMicrophoneInput = 0;
    float FMicrophoneVolume = 1.0f; // 0 to 1, what the recording input was given last
    // Percent removed from the output volume while the microphone is on.
    float FMainVolumeReduktionByMicrophone = 75.0f;
    bool FMuteOn = false;
    int32_t FNearDelay = 2000;
    bool FStopAfterTitle = false;
    int32_t FSlideDelay = 1500;
    bool FSlidemodus = true;
    bool FMicrophoneFxEcho = false;
    // Engine effect handles on the microphone push stream; 0 when the effect is not applied.
    uint32_t hMicrophoneFxEcho = 0;
    bool FMicrophoneFxHall = false;
    uint32_t hMicrophoneFxHall = 0;
    std::string FVersionMessage;
    // Set by InitBassEngine after the version check.
    bool FEngineReady = false;
    // Optional reader that returns tags for a file name, or nothing.
    EntryReader FEntryReader;
};

} // namespace sonavo::audio

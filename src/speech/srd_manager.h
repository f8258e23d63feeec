// The one way a window hands text to the screen reader: finds the running screen reader at every call
// and forwards to its driver. With none running every call does nothing and returns false.
#pragma once

#include "speech/screen_reader_driver.h"
#include "speech/srd_platform.h"

#include <functional>
#include <memory>
#include <vector>

namespace sonavo::speech {

class TSrdManager
{
public:
    // Makes the drivers in detection order when the manager loads.
    using TDriverFactory = std::function<std::vector<std::unique_ptr<TScreenReaderDriver>>(TSrdPlatform&)>;

    // The drivers of this system: JAWS, NVDA and, on Linux, Orca.
    TSrdManager();
    TSrdManager(std::unique_ptr<TSrdPlatform> APlatform, TDriverFactory AFactory);
    ~TSrdManager();
    TSrdManager(const TSrdManager&) = delete;
    TSrdManager& operator=(const TSrdManager&) = delete;

    void Load();
    void Unload();
    bool IsLoaded() const { return FIsLoaded; }

    QString DetectScreenReader();
    bool HasSpeech();
    bool HasBraille();
    bool Output(const QString& S, bool Interrupt = false);
    bool Speak(const QString& S, bool Interrupt = false);
    bool Braille(const QString& S);
    bool IsSpeaking();
    bool Silence();
    bool Stop() { return Silence(); }

    TScreenReaderDriver* CurrentSRD() const { return FCurrentSRD; }
    const std::vector<std::unique_ptr<TScreenReaderDriver>>& List() const { return FList; }

    // JAWS and NVDA with speech and braille, then the drivers of this platform.
    static std::vector<std::unique_ptr<TScreenReaderDriver>> SystemDrivers(TSrdPlatform& Platform);

private:
    std::unique_ptr<TSrdPlatform> FPlatform;
    TDriverFactory FFactory;
    bool FIsLoaded = false;
    std::vector<std::unique_ptr<TScreenReaderDriver>> FList;
    TScreenReaderDriver* FCurrentSRD = nullptr;
};

} // namespace sonavo::speech

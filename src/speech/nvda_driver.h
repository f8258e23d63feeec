#pragma once

#include "speech/screen_reader_driver.h"
#include "speech/srd_platform.h"

namespace sonavo::speech {

// A process loads only a client library of its own pointer size: NVDA ships one for each.
inline constexpr const char* kNvdaControllerLibrary =
    sizeof(void*) == 8 ? "nvdaControllerClient64.dll" : "nvdaControllerClient32.dll";

// NVDA through its controller client library, loaded for the driver's whole life.
class TScreenReaderDriverNVDA : public TScreenReaderDriver
{
public:
    TScreenReaderDriverNVDA(QString AScreenReaderName, bool ASpeech, bool ABraille, TSrdPlatform& APlatform);

    bool Speak(const QString& S, bool Interrupt) override;
    bool Braille(const QString& S) override;
    bool IsSpeaking() override { return false; }
    bool Silence() override;
    bool IsActive() override;

private:
    TSrdPlatform& FPlatform;
    std::unique_ptr<TNvdaLibrary> Controller;
};

} // namespace sonavo::speech

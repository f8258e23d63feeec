/*
 * Declares the JAWS driver, which holds the platform reference and the automation object it
 * creates and drops as the JAWS window appears and goes.
 */
#pragma once

#include "speech/screen_reader_driver.h"
#include "speech/srd_platform.h"

namespace sonavo::speech {

// JAWS through its automation object; connected while a JAWS window exists.
class TScreenReaderDriverJAWS : public TScreenReaderDriver
{
public:
    TScreenReaderDriverJAWS(QString AScreenReaderName, bool ASpeech, bool ABraille, TSrdPlatform& APlatform);
    ~TScreenReaderDriverJAWS() override;

    bool Speak(const QString& S, bool Interrupt) override;
    bool Braille(const QString& S) override;
    bool IsSpeaking() override { return false; }
    bool Silence() override;
    bool IsActive() override;

    // Only tells whether an object is held; unlike IsActive, it does not look for the window.
    bool Connected() const { return Controller != nullptr; }

private:
    void Connect();
    void Disconnect();

    TSrdPlatform& FPlatform;
    std::unique_ptr<TJawsApi> Controller;
};

} // namespace sonavo::speech

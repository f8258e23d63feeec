#pragma once

#include "speech/screen_reader_driver.h"

#include <functional>

namespace sonavo::speech {

// Orca, the screen reader of Linux desktops, speaking and showing on braille through Orca itself, so the
// user's voice, rate, language, verbosity and braille settings apply. The text goes to Orca as a changed
// description of the object that has the focus in this program; Orca 43 presents such a change of its
// focus object as a message: spoken (cutting what it was saying) and flashed on the braille display.
// While no object of this program has the focus (another program is in front), speech goes to the
// session's speech-dispatcher, which Orca uses too.
class TScreenReaderDriverOrca : public TScreenReaderDriver
{
public:
    // Whether Orca runs; by default an `orca` process of this user.
    using TPresence = std::function<bool()>;

    TScreenReaderDriverOrca(QString AScreenReaderName, bool ASpeech, bool ABraille, TPresence APresence = {});
    ~TScreenReaderDriverOrca() override;

    bool Speak(const QString& S, bool Interrupt) override;
    // Orca offers no braille without speech; Output and Speak carry braille with the speech.
    bool Braille(const QString& S) override;
    bool IsSpeaking() override { return false; }
    // Cuts all speech of the speech-dispatcher session, Orca's own too.
    bool Silence() override;
    bool IsActive() override;
    bool Output(const QString& S, bool Interrupt) override;

    // An `orca` process of this user runs.
    static bool OrcaProcessRuns();

private:
    // The speech-dispatcher connection (an SPDConnection), made at first use; null without one.
    void* SpeechDispatcher();

    TPresence FPresence;
    void* FSpeechd = nullptr;
    bool FSpeechdTried = false;
};

// Sends `text` as the new description of the object with the keyboard focus in this program (for an
// item view its current cell), over Qt's accessibility bus connection. False when nothing of this
// program has the focus or there is no accessibility bus.
bool NotifyFocusedObject(const QString& text);

} // namespace sonavo::speech

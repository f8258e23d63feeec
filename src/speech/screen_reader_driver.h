// The output layer to the user's screen reader: one driver per screen reader behind one interface.
#pragma once

#include <QString>

namespace sonavo::speech {

class TScreenReaderDriver
{
public:
    TScreenReaderDriver(QString AScreenReaderName, bool ASpeech, bool ABraille)
        : FName(std::move(AScreenReaderName)), FHasSpeech(ASpeech), FHasBraille(ABraille)
    {
    }
    virtual ~TScreenReaderDriver() = default;
    TScreenReaderDriver(const TScreenReaderDriver&) = delete;
    TScreenReaderDriver& operator=(const TScreenReaderDriver&) = delete;

    const QString& Name() const { return FName; }
    bool HasSpeech() const { return FHasSpeech; }
    bool HasBraille() const { return FHasBraille; }

    virtual bool Speak(const QString& S, bool Interrupt) = 0;
    virtual bool Braille(const QString& S) = 0;
    virtual bool IsSpeaking() = 0;
    virtual bool Silence() = 0;
    virtual bool IsActive() = 0;
    // Speech and then braille, both always tried; true when either worked.
    virtual bool Output(const QString& S, bool Interrupt)
    {
        const bool spoken = Speak(S, Interrupt);
        const bool shown = Braille(S);
        return spoken || shown;
    }

private:
    QString FName;
    bool FHasSpeech;
    bool FHasBraille;
};

} // namespace sonavo::speech

/*
 * Drives JAWS through an automation object that the platform creates inside a COM apartment.
 * IsActive ties the connection to a JAWS window: without one the object is dropped, with one it is
 * recreated if missing. Output calls fail while no object is held.
 */
#include "speech/jaws_driver.h"

namespace sonavo::speech {

TScreenReaderDriverJAWS::TScreenReaderDriverJAWS(QString AScreenReaderName, bool ASpeech, bool ABraille,
                                                 TSrdPlatform& APlatform)
    : TScreenReaderDriver(std::move(AScreenReaderName), ASpeech, ABraille), FPlatform(APlatform)
{
    Connect();
}

TScreenReaderDriverJAWS::~TScreenReaderDriverJAWS()
{
    Disconnect();
}

void TScreenReaderDriverJAWS::Connect()
{
    FPlatform.ComInitApartment();
    if (!Controller) Controller = FPlatform.CreateJawsApi();
}

void TScreenReaderDriverJAWS::Disconnect()
{
    Controller.reset();
    FPlatform.ComUninitialize();
}

bool TScreenReaderDriverJAWS::IsActive()
{
    if (!FPlatform.WindowExists(QStringLiteral("JFWUI2"), QString())) {
        Disconnect();
        return false;
    }
    if (!Controller) Connect();
    return Controller != nullptr;
}

bool TScreenReaderDriverJAWS::Speak(const QString& S, bool Interrupt)
{
    if (S.isEmpty() || !Controller) return false;
    // An empty result from the automation call counts as failure.
    return Controller->SayString(S, Interrupt).value_or(false);
}

bool TScreenReaderDriverJAWS::Braille(const QString& S)
{
    if (S.isEmpty() || !Controller) return false;
    // The text goes inside a quoted script argument.
    QString text = S;
    // Double quotes become single quotes so the text cannot end the quoted argument early.
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return Controller->RunFunction(QStringLiteral("BrailleString(\"%1\")").arg(text)).value_or(false);
}

bool TScreenReaderDriverJAWS::Silence()
{
    return Controller && Controller->StopSpeech();
}

} // namespace sonavo::speech

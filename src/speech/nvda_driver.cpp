/*
 * Drives NVDA through its controller client library, loaded once when the driver is built. Each
 * call checks that the library and the entry it needs are present; the entries report success as
 * 0.
 */
#include "speech/nvda_driver.h"

namespace sonavo::speech {

TScreenReaderDriverNVDA::TScreenReaderDriverNVDA(QString AScreenReaderName, bool ASpeech, bool ABraille,
                                                 TSrdPlatform& APlatform)
    : TScreenReaderDriver(std::move(AScreenReaderName), ASpeech, ABraille), FPlatform(APlatform),
      Controller(APlatform.LoadNvdaLibrary(QString::fromLatin1(kNvdaControllerLibrary)))
{
}

bool TScreenReaderDriverNVDA::IsActive()
{
    // A missing library or entry means inactive; otherwise NVDA's window must exist and the
    // library must also report NVDA running.
    if (!Controller || !Controller->testIfRunning) return false;
    return FPlatform.WindowExists(QStringLiteral("wxWindowClassNR"), QStringLiteral("NVDA")) &&
           Controller->testIfRunning() == 0;
}

bool TScreenReaderDriverNVDA::Speak(const QString& S, bool Interrupt)
{
    // An interrupting text is dropped when the cancel fails.
    if (Interrupt && !Silence()) return false;
    if (S.isEmpty() || !Controller || !Controller->speakText) return false;
    return Controller->speakText(S) == 0;
}

bool TScreenReaderDriverNVDA::Braille(const QString& S)
{
    if (S.isEmpty() || !Controller || !Controller->brailleMessage) return false;
    return Controller->brailleMessage(S) == 0;
}

bool TScreenReaderDriverNVDA::Silence()
{
    return Controller && Controller->cancelSpeech && Controller->cancelSpeech() == 0;
}

} // namespace sonavo::speech

/*
 * Keeps a list of screen reader drivers and chooses the active one again before every forwarded
 * call. Load builds the list through the factory in detection order and Unload drops it.
 * DetectScreenReader keeps the first driver whose IsActive is true in FCurrentSRD, and each output
 * or query then goes to that driver or returns false. The platform's manager COM use is begun by
 * Load and ended by Unload, so the list lives inside it and nothing is forwarded before Load.
 */
#include "speech/srd_manager.h"

#include "speech/jaws_driver.h"
#include "speech/nvda_driver.h"
#ifdef SONAVO_SPEECH_ORCA
#include "speech/orca_driver.h"
#endif

#include <exception>

namespace sonavo::speech {

// Delegates to the injectable constructor with the running system's platform and SystemDrivers as
// the factory.
TSrdManager::TSrdManager() : TSrdManager(SystemSrdPlatform(), &TSrdManager::SystemDrivers)
{
}

TSrdManager::TSrdManager(std::unique_ptr<TSrdPlatform> APlatform, TDriverFactory AFactory)
    : FPlatform(std::move(APlatform)), FFactory(std::move(AFactory))
{
}

TSrdManager::~TSrdManager()
{
    Unload();
}

std::vector<std::unique_ptr<TScreenReaderDriver>> TSrdManager::SystemDrivers(TSrdPlatform& Platform)
{
    std::vector<std::unique_ptr<TScreenReaderDriver>> list;
    list.push_back(std::make_unique<TScreenReaderDriverJAWS>(QStringLiteral("JAWS"), true, true, Platform));
    list.push_back(std::make_unique<TScreenReaderDriverNVDA>(QStringLiteral("NVDA"), true, true, Platform));
#ifdef SONAVO_SPEECH_ORCA
    list.push_back(std::make_unique<TScreenReaderDriverOrca>(QStringLiteral("Orca"), true, true));
#endif
    return list;
}

void TSrdManager::Load()
{
    // Runs before the loaded check, so a repeated Load still initialises COM for the calling
    // thread; the platform drops an initialisation that thread already had.
    FPlatform->ComInitManager();
    if (FIsLoaded) return;
    FList = FFactory(*FPlatform);
    FCurrentSRD = nullptr;
    FIsLoaded = true;
}

void TSrdManager::Unload()
{
    if (!FIsLoaded) return;
    // Cleared before the list so the pointer never refers to a destroyed driver.
    FCurrentSRD = nullptr;
    FList.clear();
    FPlatform->ComEndManager();
    FIsLoaded = false;
}

QString TSrdManager::DetectScreenReader()
{
    if (!FIsLoaded) return {};
    try {
        // Reset first, so a driver that throws during the walk leaves no earlier choice behind.
        FCurrentSRD = nullptr;
        for (const auto& driver : FList)
            if (driver && driver->IsActive()) {
                FCurrentSRD = driver.get();
                break;
            }
        // IsActive is asked a second time; a driver that stops in between gives an empty name and
        // no current driver.
        if (FCurrentSRD && FCurrentSRD->IsActive()) return FCurrentSRD->Name();
    } catch (const std::exception&) {
    }
    // Reached when no driver is active or one threw a std::exception; both end with no current
    // driver and an empty name.
    FCurrentSRD = nullptr;
    return {};
}

bool TSrdManager::HasSpeech()
{
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->HasSpeech();
}

bool TSrdManager::HasBraille()
{
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->HasBraille();
}

bool TSrdManager::Output(const QString& S, bool Interrupt)
{
    // Empty text returns false before detection, so no driver is probed or reached.
    if (S.isEmpty()) return false;
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->Output(S, Interrupt);
}

bool TSrdManager::Speak(const QString& S, bool Interrupt)
{
    if (S.isEmpty()) return false;
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->Speak(S, Interrupt);
}

bool TSrdManager::Braille(const QString& S)
{
    if (S.isEmpty()) return false;
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->Braille(S);
}

bool TSrdManager::IsSpeaking()
{
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->IsSpeaking();
}

bool TSrdManager::Silence()
{
    DetectScreenReader();
    return FCurrentSRD && FCurrentSRD->Silence();
}

} // namespace sonavo::speech

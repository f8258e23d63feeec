// A stand-in for the system under the JAWS and NVDA drivers: which windows exist, whether the JAWS
// object can be made, which NVDA exports the library has, and every call that reached them.
#pragma once

#include "speech/screen_reader_driver.h"
#include "speech/srd_manager.h"
#include "speech/srd_platform.h"

#include <memory>

#include <QSet>
#include <QStringList>

namespace sonavo::speech::test {

// Shared by reference among the platform, JAWS and NVDA fakes, so it must outlive the manager;
// tests set the fields before Load and read the calls and counters afterwards.
struct TFakeState
{
    QSet<QString> windows; // "class" or "class|title"
    bool jawsInstalled = true;
    std::optional<bool> jawsSayResult = true; // nullopt: the call fails
    // As with jawsSayResult, nullopt makes RunFunction fail.
    std::optional<bool> jawsRunResult = true;
    bool jawsStopWorks = true;
    bool nvdaInstalled = true;
    // Each false leaves that NVDA function unset, as if the library lacked that export.
    bool nvdaHasSpeak = true, nvdaHasBraille = true, nvdaHasCancel = true, nvdaHasTest = true;
    // Returned unchanged by the matching NVDA function.
    int nvdaSpeakResult = 0, nvdaBrailleResult = 0, nvdaCancelResult = 0, nvdaTestResult = 0;
    QStringList calls;
    int comUses = 0; // the JAWS driver's
    // Raised by ComInitManager and lowered by ComEndManager, so zero means every start was ended.
    int managerComUses = 0;
    // Raised when a fake JAWS object is built and lowered when it is destroyed.
    int jawsObjects = 0; // alive
    int nvdaLibraries = 0;
};

class TFakeJawsApi : public TJawsApi
{
public:
    explicit TFakeJawsApi(TFakeState& s) : FState(s) { ++FState.jawsObjects; }
    ~TFakeJawsApi() override { --FState.jawsObjects; }
    std::optional<bool> SayString(const QString& Text, bool Flush) override
    {
        FState.calls << QStringLiteral("JAWS say %1 %2").arg(Text, Flush ? "flush" : "queue");
        return FState.jawsSayResult;
    }
    bool StopSpeech() override
    {
        FState.calls << QStringLiteral("JAWS stop");
        return FState.jawsStopWorks;
    }
    std::optional<bool> RunFunction(const QString& FunctionCall) override
    {
        FState.calls << QStringLiteral("JAWS run %1").arg(FunctionCall);
        return FState.jawsRunResult;
    }

private:
    TFakeState& FState;
};

class TFakeNvdaLibrary : public TNvdaLibrary
{
public:
    explicit TFakeNvdaLibrary(TFakeState& s) : FState(s)
    {
        ++FState.nvdaLibraries;
        TFakeState* st = &s;
        if (s.nvdaHasSpeak)
            speakText = [st](const QString& t) {
                st->calls << "NVDA speak " + t;
                return st->nvdaSpeakResult;
            };
        if (s.nvdaHasBraille)
            brailleMessage = [st](const QString& t) {
                st->calls << "NVDA braille " + t;
                return st->nvdaBrailleResult;
            };
        if (s.nvdaHasCancel)
            cancelSpeech = [st] {
                st->calls << QStringLiteral("NVDA cancel");
                return st->nvdaCancelResult;
            };
        // testIfRunning writes no call, so checks of whether NVDA runs never appear in calls.
        if (s.nvdaHasTest) testIfRunning = [st] { return st->nvdaTestResult; };
    }
    ~TFakeNvdaLibrary() override { --FState.nvdaLibraries; }

private:
    TFakeState& FState;
};

class TFakePlatform : public TSrdPlatform
{
public:
    explicit TFakePlatform(TFakeState& s) : FState(s) {}
    void ComInitManager() override { ++FState.managerComUses; }
    void ComEndManager() override { --FState.managerComUses; }
    void ComInitApartment() override { ++FState.comUses; }
    void ComUninitialize() override { --FState.comUses; }
    bool WindowExists(const QString& ClassName, const QString& Title) override
    {
        // With an empty title the bare class must be listed; with a title the entry must be
        // "class|title", so kNvdaWindow matches only a lookup by both.
        return FState.windows.contains(Title.isEmpty() ? ClassName : ClassName + "|" + Title);
    }
    std::unique_ptr<TJawsApi> CreateJawsApi() override
    {
        // Without JAWS, a null object is returned and no call is recorded.
        if (!FState.jawsInstalled) return nullptr;
        return std::make_unique<TFakeJawsApi>(FState);
    }
    std::unique_ptr<TNvdaLibrary> LoadNvdaLibrary(const QString& Name) override
    {
        // The load attempt is recorded even when it fails.
        FState.calls << "load " + Name;
        if (!FState.nvdaInstalled) return nullptr;
        return std::make_unique<TFakeNvdaLibrary>(FState);
    }

private:
    TFakeState& FState;
};

// A screen reader that is always there and writes down what it is told to say ("!" marks an
// interrupting text).
class TRecordingDriver : public TScreenReaderDriver
{
public:
    explicit TRecordingDriver(QStringList& said) : TScreenReaderDriver("Test", true, true), FSaid(said) {}
    bool Speak(const QString& S, bool Interrupt) override
    {
        // For example, Speak("Abbruch", true) records "!Abbruch".
        FSaid << (Interrupt ? "!" : "") + S;
        return true;
    }
    bool Braille(const QString&) override { return true; }
    bool IsSpeaking() override { return false; }
    bool Silence() override { return true; }
    bool IsActive() override { return true; }

private:
    QStringList& FSaid;
};

// A manager whose only screen reader records into `said`.
inline std::unique_ptr<TSrdManager> RecordingManager(TFakeState& state, QStringList& said)
{
    // said is captured by reference, so the list must outlive the manager.
    return std::make_unique<TSrdManager>(std::make_unique<TFakePlatform>(state), [&said](TSrdPlatform&) {
        std::vector<std::unique_ptr<TScreenReaderDriver>> list;
        list.push_back(std::make_unique<TRecordingDriver>(said));
        return list;
    });
}

// Keys in the form WindowExists looks up: a class alone for JAWS, class and title joined by a bar
// for NVDA.
inline const QString kJawsWindow = QStringLiteral("JFWUI2");
inline const QString kNvdaWindow = QStringLiteral("wxWindowClassNR|NVDA");

} // namespace sonavo::speech::test

// What the JAWS and NVDA drivers need of the system: COM, top-level windows, the JAWS automation object
// and the NVDA client library. Windows provides them; elsewhere nothing runs and nothing loads.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sonavo::speech {

// The JAWS automation object; a call that fails gives nullopt.
class TJawsApi
{
public:
    virtual ~TJawsApi() = default;
    virtual std::optional<bool> SayString(const QString& Text, bool Flush) = 0;
    virtual bool StopSpeech() = 0;
    virtual std::optional<bool> RunFunction(const QString& FunctionCall) = 0;
};

// The loaded NVDA controller client; an entry point the library lacks stays empty. Destruction unloads.
struct TNvdaLibrary
{
    virtual ~TNvdaLibrary() = default;
    std::function<int(const QString&)> speakText;
    std::function<int(const QString&)> brailleMessage;
    std::function<int()> cancelSpeech;
    std::function<int()> testIfRunning;
};

class TSrdPlatform
{
public:
    virtual ~TSrdPlatform() = default;
    // The manager's COM use: multi-threaded; an initialisation that already existed is undone at once.
    virtual void ComInitManager() = 0;
    virtual void ComEndManager() = 0;
    // The JAWS driver's COM use: apartment-threaded, result ignored.
    virtual void ComInitApartment() = 0;
    // Ends one COM use of the calling thread.
    virtual void ComUninitialize() = 0;
    // Whether a top-level window of this class (and, when Title is not empty, this title) exists.
    virtual bool WindowExists(const QString& ClassName, const QString& Title) = 0;
    // The JAWS automation object, or none when it cannot be created.
    virtual std::unique_ptr<TJawsApi> CreateJawsApi() = 0;
    // The library by name from the standard search path, or none.
    virtual std::unique_ptr<TNvdaLibrary> LoadNvdaLibrary(const QString& Name) = 0;
};

// The platform of the running system.
std::unique_ptr<TSrdPlatform> SystemSrdPlatform();

} // namespace sonavo::speech

// Systems without JAWS and NVDA: no such windows, no automation object, no client library.
#include "speech/srd_platform.h"

namespace sonavo::speech {

namespace {

class TNoSrdPlatform : public TSrdPlatform
{
public:
    void ComInitManager() override {}
    void ComEndManager() override {}
    void ComInitApartment() override {}
    void ComUninitialize() override {}
    bool WindowExists(const QString&, const QString&) override { return false; }
    std::unique_ptr<TJawsApi> CreateJawsApi() override { return nullptr; }
    std::unique_ptr<TNvdaLibrary> LoadNvdaLibrary(const QString&) override { return nullptr; }
};

} // namespace

std::unique_ptr<TSrdPlatform> SystemSrdPlatform()
{
    return std::make_unique<TNoSrdPlatform>();
}

} // namespace sonavo::speech

// COM, window lookup, the JAWS automation object and the NVDA client library on Windows.
#include "speech/srd_platform.h"

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
// clang-format on

namespace sonavo::speech {

namespace {

// The JAWS API's dual interface: after IDispatch's seven entries, these six in this order.
struct IJawsApi : public IDispatch
{
    // Declaration order fixes the vtable slots, so these must stay in this order after IDispatch's
    // entries for calls through the pointer to reach the right methods.
    virtual HRESULT STDMETHODCALLTYPE RunScript(BSTR ScriptName, VARIANT_BOOL* Result) = 0;
    virtual HRESULT STDMETHODCALLTYPE SayString(BSTR StringToSpeak, VARIANT_BOOL bFlush,
                                                VARIANT_BOOL* Result) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopSpeech() = 0;
    virtual HRESULT STDMETHODCALLTYPE Enable(VARIANT_BOOL vbNoDDIHooks, VARIANT_BOOL* Result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable(VARIANT_BOOL* Result) = 0;
    virtual HRESULT STDMETHODCALLTYPE RunFunction(BSTR FunctionName, VARIANT_BOOL* Result) = 0;
};

// The class and interface identifiers that CreateJawsApi passes to CoCreateInstance.
const CLSID kJawsClass = {0xCCE5B1E5, 0xB2ED, 0x45D5, {0xB0, 0x9F, 0x8E, 0xC5, 0x4B, 0x75, 0xAB, 0xF4}};
const IID kJawsInterface = {0x123DEDB4, 0x2CF6, 0x429C, {0xA2, 0xAB, 0xCC, 0x80, 0x9E, 0x55, 0x16, 0xCE}};

// Owns a BSTR copy of a QString's UTF-16 code units, with the length passed explicitly. A
// temporary made inside a call expression lives until that full expression ends, so the COM call
// sees a valid string and it is freed right after.
class TBstr
{
public:
    explicit TBstr(const QString& s)
        : FValue(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(s.size())))
    {
    }
    ~TBstr() { SysFreeString(FValue); }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    operator BSTR() const { return FValue; }

private:
    BSTR FValue;
};

class TWindowsJawsApi : public TJawsApi
{
public:
    explicit TWindowsJawsApi(IJawsApi* api) : FApi(api) {}
    // The wrapper owns the one reference CreateJawsApi received and releases it when destroyed.
    ~TWindowsJawsApi() override { FApi->Release(); }

    std::optional<bool> SayString(const QString& Text, bool Flush) override
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        // A failed HRESULT becomes nullopt, kept apart from a call JAWS answered with false.
        if (FAILED(FApi->SayString(TBstr(Text), Flush ? VARIANT_TRUE : VARIANT_FALSE, &result)))
            return std::nullopt;
        return result != VARIANT_FALSE;
    }
    bool StopSpeech() override { return SUCCEEDED(FApi->StopSpeech()); }
    std::optional<bool> RunFunction(const QString& FunctionCall) override
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        if (FAILED(FApi->RunFunction(TBstr(FunctionCall), &result))) return std::nullopt;
        return result != VARIANT_FALSE;
    }

private:
    IJawsApi* FApi;
};

// GetProcAddress gives a generic function pointer; the detour through void (*)() says the cast to the
// export's real type is meant.
template <typename F> F ProcAddress(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class TWindowsNvdaLibrary : public TNvdaLibrary
{
public:
    // Each export found becomes a std::function that hands the QString's null-terminated UTF-16
    // buffer over as a wide string and turns the return code into int; an export the library lacks
    // leaves its member empty.
    explicit TWindowsNvdaLibrary(HMODULE module) : FModule(module)
    {
        using TextFn = unsigned long(__stdcall*)(const wchar_t*);
        using VoidFn = unsigned long(__stdcall*)();
        auto text = [](const QString& s) { return reinterpret_cast<const wchar_t*>(s.utf16()); };
        if (auto f = ProcAddress<TextFn>(module, "nvdaController_speakText"))
            speakText = [f, text](const QString& s) { return int(f(text(s))); };
        if (auto f = ProcAddress<TextFn>(module, "nvdaController_brailleMessage"))
            brailleMessage = [f, text](const QString& s) { return int(f(text(s))); };
        if (auto f = ProcAddress<VoidFn>(module, "nvdaController_cancelSpeech"))
            cancelSpeech = [f] { return int(f()); };
        if (auto f = ProcAddress<VoidFn>(module, "nvdaController_testIfRunning"))
            testIfRunning = [f] { return int(f()); };
    }
    // Unloading the module invalidates the function pointers captured in the members, so they are
    // usable only while this object lives.
    ~TWindowsNvdaLibrary() override { FreeLibrary(FModule); }

private:
    HMODULE FModule;
};

class TWindowsSrdPlatform : public TSrdPlatform
{
public:
    void ComInitManager() override
    {
        // S_FALSE means COM was already initialised on this thread; the extra count this call
        // added is dropped at once.
        if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_FALSE) CoUninitialize();
    }
    void ComEndManager() override { CoUninitialize(); }
    void ComInitApartment() override { (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void ComUninitialize() override { CoUninitialize(); }
    bool WindowExists(const QString& ClassName, const QString& Title) override
    {
        // An empty title becomes null, so FindWindowW matches on the class name alone.
        return FindWindowW(reinterpret_cast<const wchar_t*>(ClassName.utf16()),
                           Title.isEmpty() ? nullptr : reinterpret_cast<const wchar_t*>(Title.utf16())) !=
               nullptr;
    }
    std::unique_ptr<TJawsApi> CreateJawsApi() override
    {
        IJawsApi* api = nullptr;
        // In-process server only; a failed call and a null pointer both give no object.
        if (FAILED(CoCreateInstance(kJawsClass, nullptr, CLSCTX_INPROC_SERVER, kJawsInterface,
                                    reinterpret_cast<void**>(&api))) ||
            !api)
            return nullptr;
        return std::make_unique<TWindowsJawsApi>(api);
    }
    std::unique_ptr<TNvdaLibrary> LoadNvdaLibrary(const QString& Name) override
    {
        // A bare name is looked up on the standard DLL search path; a null module gives no
        // library.
        HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(Name.utf16()));
        if (!module) return nullptr;
        return std::make_unique<TWindowsNvdaLibrary>(module);
    }
};

} // namespace

std::unique_ptr<TSrdPlatform> SystemSrdPlatform()
{
    return std::make_unique<TWindowsSrdPlatform>();
}

} // namespace sonavo::speech

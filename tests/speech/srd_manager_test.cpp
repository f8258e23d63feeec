// The manager's rules and the JAWS and NVDA drivers' logic, over a fake of the system beneath them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <stdexcept>
#include <unistd.h>

#include "fake_platform.h"
#include "speech/jaws_driver.h"
#include "speech/nvda_driver.h"
#include "speech/srd_manager.h"

using namespace sonavo::speech;
using namespace sonavo::speech::test;

namespace {

// Fixture whose manager runs over a TFakePlatform built from `state`, with a factory that lists
// JAWS before NVDA; JawsWinsAndALaterChangeIsFoundAtTheNextCall shows that when both windows
// exist, the first of these is chosen.
struct Manager : ::testing::Test
{
    // Tests steer the fake through this state (windows, call results, which exports exist) and
    // read back `calls` and the object, library and COM counters.
    TFakeState state;
    std::unique_ptr<TSrdManager> manager;

    void SetUp() override
    {
        // JAWS and NVDA as on Windows; the platform's own drivers are tested on their own.
        manager = std::make_unique<TSrdManager>(std::make_unique<TFakePlatform>(state), [](TSrdPlatform& p) {
            std::vector<std::unique_ptr<TScreenReaderDriver>> list;
            list.push_back(std::make_unique<TScreenReaderDriverJAWS>("JAWS", true, true, p));
            list.push_back(std::make_unique<TScreenReaderDriverNVDA>("NVDA", true, true, p));
            return list;
        });
        // Load runs the factory, and building the NVDA driver already logs its library load, so
        // `calls` is cleared to let each test expect only its own calls.
        manager->Load();
        state.calls.clear();
    }
};

// With no window in the fake state nothing is detected, so each entry point returns false, empty
// or null and no platform call is made.
TEST_F(Manager, NoScreenReaderMeansEveryCallDoesNothing)
{
    EXPECT_EQ(manager->DetectScreenReader(), "");
    EXPECT_FALSE(manager->Output("Playlist", false));
    EXPECT_FALSE(manager->Speak("Playlist", true));
    EXPECT_FALSE(manager->Braille("Playlist"));
    EXPECT_FALSE(manager->HasSpeech());
    EXPECT_FALSE(manager->HasBraille());
    EXPECT_FALSE(manager->Silence());
    EXPECT_FALSE(manager->Stop());
    EXPECT_FALSE(manager->IsSpeaking());
    EXPECT_EQ(manager->CurrentSRD(), nullptr);
    // On failure the joined call list shows which calls did happen.
    EXPECT_TRUE(state.calls.isEmpty()) << state.calls.join(", ").toStdString();
    // JAWS installed but not running: its object is let go.
    EXPECT_EQ(state.jawsObjects, 0);
}

// A 64-bit program can load only the 64-bit client library, a 32-bit one only the 32-bit one.
TEST(NvdaDriver, LoadsTheClientLibraryOfItsOwnPointerSize)
{
    // Constructing the driver alone loads the library; the expected name follows this build's
    // pointer size, so an 8-byte pointer expects the 64 variant.
    TFakeState state;
    TFakePlatform platform(state);
    TScreenReaderDriverNVDA driver("NVDA", true, true, platform);
    const QString expected = sizeof(void*) == 8 ? QStringLiteral("nvdaControllerClient64.dll")
                                                : QStringLiteral("nvdaControllerClient32.dll");
    EXPECT_EQ(state.calls, QStringList{"load " + expected});
    EXPECT_EQ(state.nvdaLibraries, 1);
}

// Even with both readers' windows present, an empty text fails Output, Speak and Braille without
// any platform call.
TEST_F(Manager, AnEmptyTextIsRefusedBeforeAnyOutput)
{
    state.windows = {kJawsWindow, kNvdaWindow};
    EXPECT_FALSE(manager->Output("", false));
    EXPECT_FALSE(manager->Speak("", true));
    EXPECT_FALSE(manager->Braille(""));
    EXPECT_TRUE(state.calls.isEmpty()) << state.calls.join(", ").toStdString();
    EXPECT_EQ(manager->CurrentSRD(), nullptr); // no detection either
}

// Detection is repeated at each call, so changes to `state.windows` between calls switch the
// screen reader, drop it or bring it back.
TEST_F(Manager, JawsWinsAndALaterChangeIsFoundAtTheNextCall)
{
    state.windows = {kJawsWindow, kNvdaWindow};
    EXPECT_EQ(manager->DetectScreenReader(), "JAWS");
    // With Interrupt false JAWS queues the speech ("queue"), then sends braille as a BrailleString
    // script call.
    EXPECT_TRUE(manager->Output("Interpret", false));
    EXPECT_EQ(state.calls,
              QStringList({"JAWS say Interpret queue", "JAWS run BrailleString(\"Interpret\")"}));

    // JAWS ends: the next call lets its object go and uses NVDA.
    state.calls.clear();
    // Only NVDA is left, so the next Output drops the JAWS object (jawsObjects 0) and speaks and
    // brailles through NVDA.
    state.windows = {kNvdaWindow};
    EXPECT_TRUE(manager->Output("Titel", false));
    EXPECT_EQ(manager->CurrentSRD()->Name(), "NVDA");
    EXPECT_EQ(state.jawsObjects, 0);
    EXPECT_EQ(state.calls, QStringList({"NVDA speak Titel", "NVDA braille Titel"}));

    // Nothing runs: nothing is said.
    state.calls.clear();
    state.windows.clear();
    EXPECT_FALSE(manager->Speak("Album", false));
    EXPECT_TRUE(state.calls.isEmpty());

    // JAWS starts again: found and connected.
    state.windows = {kJawsWindow};
    // Interrupt true maps to "flush" for JAWS, and jawsObjects back at 1 shows that a new object
    // was made.
    EXPECT_TRUE(manager->Speak("Jahr", true));
    EXPECT_EQ(state.jawsObjects, 1);
    EXPECT_EQ(state.calls, QStringList({"JAWS say Jahr flush"}));
}

// NVDA counts as active only with the kNvdaWindow entry present, the running test exported by the
// library, and that test returning 0; each case builds a fresh state, platform and driver.
TEST_F(Manager, NvdaNeedsItsWindowAndItsRunningTest)
{
    struct Case
    {
        const char* name;
        QSet<QString> windows;
        // Value the fake's running test returns; any nonzero result, such as 1, means not running.
        int testResult;
        // Whether the fake library exports the running test at all.
        bool hasTest;
        bool active;
    };
    const Case cases[] = {
        {"window and test", {kNvdaWindow}, 0, true, true},
        {"window, test says not running", {kNvdaWindow}, 1, true, false},
        {"window with another title", {"wxWindowClassNR|NVDA Einstellungen"}, 0, true, false},
        {"no window", {}, 0, true, false},
        {"no running test in the library", {kNvdaWindow}, 0, false, false},
    };
    for (const Case& c : cases) {
        TFakeState s;
        s.windows = c.windows;
        s.nvdaTestResult = c.testResult;
        s.nvdaHasTest = c.hasTest;
        TFakePlatform platform(s);
        TScreenReaderDriverNVDA nvda("NVDA", true, true, platform);
        EXPECT_EQ(nvda.IsActive(), c.active) << c.name;
    }
}

// Marking JAWS as not installed only takes effect once Unload and Load rebuild the drivers; after
// that, NVDA is chosen even though the JAWS window is present.
TEST_F(Manager, JawsNotInstalledFallsThroughToNvda)
{
    state.jawsInstalled = false;
    manager->Unload();
    manager->Load();
    state.windows = {kJawsWindow, kNvdaWindow};
    EXPECT_EQ(manager->DetectScreenReader(), "NVDA");
}

// Speech gets the text unchanged, while braille, which is sent inside a double-quoted script
// argument, has its double quotes turned into single quotes.
TEST_F(Manager, JawsBrailleGetsSingleQuotesAndSpeechTheTextAsItIs)
{
    state.windows = {kJawsWindow};
    EXPECT_TRUE(manager->Output("Er sagte \"Hallo\"", false));
    EXPECT_EQ(state.calls, QStringList({"JAWS say Er sagte \"Hallo\" queue",
                                        "JAWS run BrailleString(\"Er sagte 'Hallo'\")"}));
}

// An interrupting Speak cancels first; a nonzero cancel result (5 here) makes Speak return false
// before any speak call, and with 0 the speak follows.
TEST_F(Manager, NvdaInterruptThatCannotCancelSaysNothing)
{
    state.windows = {kNvdaWindow};
    state.nvdaCancelResult = 5;
    EXPECT_FALSE(manager->Speak("Titel", true));
    EXPECT_EQ(state.calls, QStringList({"NVDA cancel"}));
    state.calls.clear();
    state.nvdaCancelResult = 0;
    EXPECT_TRUE(manager->Speak("Titel", true));
    EXPECT_EQ(state.calls, QStringList({"NVDA cancel", "NVDA speak Titel"}));
}

// Output returns true when at least one channel succeeds and never calls a channel whose export is
// missing; for "speech fails" (speak 1, braille 0), braille still runs and the result is true.
TEST_F(Manager, OutputTriesBothChannels)
{
    struct Case
    {
        const char* name;
        int speak, braille;
        bool hasSpeak, hasBraille;
        bool result;
    };
    const Case cases[] = {
        {"both work", 0, 0, true, true, true},         {"speech fails", 1, 0, true, true, true},
        {"braille fails", 0, 1, true, true, true},     {"both fail", 1, 1, true, true, false},
        {"no speech export", 0, 0, false, true, true}, {"no exports", 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        TFakeState s;
        s.windows = {kNvdaWindow};
        s.nvdaSpeakResult = c.speak;
        s.nvdaBrailleResult = c.braille;
        s.nvdaHasSpeak = c.hasSpeak;
        s.nvdaHasBraille = c.hasBraille;
        TFakePlatform platform(s);
        TScreenReaderDriverNVDA nvda("NVDA", true, true, platform);
        // Drops the library load logged by the constructor.
        s.calls.clear();
        EXPECT_EQ(nvda.Output("Zielordner", false), c.result) << c.name;
        QStringList expected;
        if (c.hasSpeak) expected << "NVDA speak Zielordner";
        if (c.hasBraille) expected << "NVDA braille Zielordner";
        EXPECT_EQ(s.calls, expected) << c.name;
    }
    // The same for JAWS: braille is tried after a failing speech call.
    TFakeState s;
    s.windows = {kJawsWindow};
    // With no say result the fake's speech call fails, yet braille is still tried and its success
    // makes Output true.
    s.jawsSayResult = std::nullopt;
    TFakePlatform platform(s);
    TScreenReaderDriverJAWS jaws("JAWS", true, true, platform);
    EXPECT_TRUE(jaws.Output("Anzahl", true));
    EXPECT_EQ(s.calls, QStringList({"JAWS say Anzahl flush", "JAWS run BrailleString(\"Anzahl\")"}));
    // Once braille fails as well, neither channel succeeded and Output is false.
    s.jawsRunResult = false;
    EXPECT_FALSE(jaws.Output("Anzahl", true));
}

// For JAWS both Silence and Stop produce "JAWS stop", and Stop reports false when jawsStopWorks is
// cleared; with only NVDA's window present, Silence becomes a cancel, and IsSpeaking logs no call
// for either.
TEST_F(Manager, SilenceAndIsSpeaking)
{
    state.windows = {kJawsWindow};
    EXPECT_TRUE(manager->Silence());
    EXPECT_FALSE(manager->IsSpeaking());
    state.jawsStopWorks = false;
    EXPECT_FALSE(manager->Stop());
    state.windows = {kNvdaWindow};
    EXPECT_TRUE(manager->Silence());
    EXPECT_FALSE(manager->IsSpeaking());
    state.nvdaHasCancel = false; // already loaded: the entry stays
    EXPECT_EQ(state.calls, QStringList({"JAWS stop", "JAWS stop", "NVDA cancel"}));
}

// Reload returns the same driver objects and does not load the NVDA library again, and Unload
// brings every counter back to zero.
TEST_F(Manager, LoadAndUnload)
{
    EXPECT_TRUE(manager->IsLoaded());
    ASSERT_EQ(manager->List().size(), 2u);
    EXPECT_EQ(manager->List()[0]->Name(), "JAWS");
    EXPECT_EQ(manager->List()[1]->Name(), "NVDA");
    EXPECT_TRUE(manager->List()[0]->HasSpeech() && manager->List()[0]->HasBraille());
    const TScreenReaderDriver* first = manager->List()[0].get();
    manager->Load(); // already loaded: the same drivers
    EXPECT_EQ(manager->List()[0].get(), first);
    EXPECT_EQ(state.nvdaLibraries, 1);

    state.windows = {kJawsWindow};
    EXPECT_TRUE(manager->HasSpeech());
    // After Unload the current reader is gone, and detection and output act as if nothing ran,
    // even with the JAWS window present.
    manager->Unload();
    EXPECT_FALSE(manager->IsLoaded());
    EXPECT_EQ(manager->CurrentSRD(), nullptr);
    EXPECT_EQ(state.nvdaLibraries, 0);
    EXPECT_EQ(state.jawsObjects, 0);
    EXPECT_EQ(state.comUses, 0);
    EXPECT_EQ(manager->DetectScreenReader(), "");
    EXPECT_FALSE(manager->Output("Playlist", false));
    manager->Unload(); // nothing happens
}

// A driver whose IsActive throws is treated as inactive, so detection returns an empty name and
// output fails; before Load, detection is empty as well.
TEST(ManagerDetection, AnExceptionCountsAsNoScreenReader)
{
    class TThrowing : public TScreenReaderDriver
    {
    public:
        TThrowing() : TScreenReaderDriver("Kaputt", true, true) {}
        bool Speak(const QString&, bool) override { return true; }
        bool Braille(const QString&) override { return true; }
        bool IsSpeaking() override { return false; }
        bool Silence() override { return true; }
        bool IsActive() override { throw std::runtime_error("kaputt"); }
    };
    TFakeState s;
    TSrdManager manager(std::make_unique<TFakePlatform>(s), [](TSrdPlatform&) {
        std::vector<std::unique_ptr<TScreenReaderDriver>> list;
        list.push_back(std::make_unique<TThrowing>());
        return list;
    });
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_EQ(manager.DetectScreenReader(), ""); // not loaded
    manager.Load();
    EXPECT_EQ(manager.DetectScreenReader(), "");
    EXPECT_FALSE(manager.Output("Playlist", false));
    EXPECT_EQ(manager.CurrentSRD(), nullptr);
}

// The default constructor uses this system's real drivers: JAWS and NVDA, followed by Orca only in
// builds that define SONAVO_SPEECH_ORCA.
TEST(ManagerDetection, ThisSystemsDriversInDetectionOrder)
{
    TSrdManager manager;
    manager.Load();
    QStringList names;
    for (const auto& d : manager.List())
        names << d->Name();
#ifdef SONAVO_SPEECH_ORCA
    EXPECT_EQ(names, QStringList({"JAWS", "NVDA", "Orca"}));
#else
    EXPECT_EQ(names, QStringList({"JAWS", "NVDA"}));
#endif
}

} // namespace

#ifdef SONAVO_SPEECH_ORCA
#include "speech/orca_driver.h"

namespace {

// The driver's last argument tells whether Orca runs; here it always says no, so Orca is never
// detected and output and silence fail.
TEST(OrcaDriver, WithoutOrcaNothingIsSaid)
{
    TFakeState state;
    TSrdManager manager(std::make_unique<TFakePlatform>(state), [](TSrdPlatform&) {
        std::vector<std::unique_ptr<TScreenReaderDriver>> list;
        list.push_back(std::make_unique<TScreenReaderDriverOrca>("Orca", true, true, [] { return false; }));
        return list;
    });
    manager.Load();
    EXPECT_EQ(manager.DetectScreenReader(), "");
    EXPECT_FALSE(manager.Output("Playlist", false));
    EXPECT_FALSE(manager.Silence());
}

// Orca is reported active, yet with no way to reach it every output and query returns false.
TEST(OrcaDriver, RunningOrcaWithNoWayToItSaysFalse)
{
    // No window of this program has the focus and the speech-dispatcher address leads nowhere.
    const QByteArray saved = qgetenv("SPEECHD_ADDRESS");
    // Points speech-dispatcher at a socket path that does not exist, so any connection attempt
    // fails.
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/sonavo-speechd.sock");
    {
        // The inner block destroys the driver before the environment is put back.
        TScreenReaderDriverOrca orca("Orca", true, true, [] { return true; });
        EXPECT_TRUE(orca.IsActive());
        EXPECT_FALSE(orca.Output("Playlist 78 %", false));
        EXPECT_FALSE(orca.Speak("Playlist 78 %", true));
        EXPECT_FALSE(orca.Speak("", false));
        EXPECT_FALSE(orca.Braille("Playlist 78 %")); // only together with speech
        EXPECT_FALSE(orca.Silence());
        EXPECT_FALSE(orca.IsSpeaking());
    }
    // A null value means the variable was unset, which is told apart from one set to an empty
    // value.
    if (saved.isNull())
        qunsetenv("SPEECHD_ADDRESS");
    else
        qputenv("SPEECHD_ADDRESS", saved);
}

// The expected answer is built separately from /proc, counting a process only when its comm is
// exactly "orca" and its real uid is this user's.
TEST(OrcaDriver, FindsAnOrcaProcessOfThisUserOnly)
{
    // No Orca runs in the unit test environment unless a developer's own does; the scan must at least
    // not find this test program, and must agree with what /proc says.
    bool expected = false;
    const QByteArray me = QByteArray::number(getuid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/" + pid + "/comm"), status("/proc/" + pid + "/status");
        // Entries that are not processes, or that end between listing and opening, fail to open
        // and are skipped.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "orca") continue;
        // The match ends at the tab after the first Uid field, so it compares only the real uid
        // and not the effective or saved ones.
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains("\nUid:\t" + me + "\t"))
            expected = true;
    }
    EXPECT_EQ(TScreenReaderDriverOrca::OrcaProcessRuns(), expected);
}

} // namespace
#endif

// The effects list: the scan of a folder tree into submenus, the last index, F8 and F9, and playing on
// the effects player through the engine's offline backend.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>

#include "audio/effekte.h"
#include "audio/player.h"
#include "audio_fixtures.h"

using namespace sonavo::audio;
using namespace sonavo::audio::engine;
using namespace sonavo::audio::test;
namespace fs = std::filesystem;

namespace {

// A fresh folder tree; files named *.wav get a short real WAV, others a few bytes.
fs::path makeTree(const std::string& name, const std::vector<std::string>& files)
{
    // Removing the folder first matters because the same name is reused on every run, so stale
    // files from an earlier run would otherwise change the counts the tests expect.
    const fs::path root = tempDir("effekte") / name;
    fs::remove_all(root);
    fs::create_directories(root);
    for (const std::string& f : files) {
        const fs::path p = root / f;
        fs::create_directories(p.parent_path());
        // Both spellings are checked so the tree can hold upper-case extensions too; each such
        // file is 4410 frames at 0.5, which is 100 ms at 44100 Hz.
        if (p.extension() == ".wav" || p.extension() == ".WAV")
            writeFloatWav(p, constantFrames(4410, 0.5f));
        else
            std::ofstream(p) << "kein Klang";
    }
    return root;
}

std::string withSlash(const fs::path& p)
{
    // TEffekte takes its folder as a string ending in a slash, so every construction here goes
    // through this helper.
    return p.string() + "/";
}

// Captions of a menu and its items, sorted by caption (the scan keeps the file system's order).
std::map<std::string, std::vector<std::string>> captions(const TEffekte& e)
{
    // Menus are keyed by caption, so a second menu with the same caption would overwrite the
    // first; the expectation below makes such a duplicate fail instead of vanishing silently.
    std::map<std::string, std::vector<std::string>> m;
    for (const TEffektMenu& menu : e.Menus()) {
        std::vector<std::string> items;
        for (const TEffektItem& item : menu.Items)
            items.push_back(item.Caption);
        std::sort(items.begin(), items.end());
        EXPECT_FALSE(m.count(menu.Caption)) << menu.Caption;
        m[menu.Caption] = items;
    }
    return m;
}

TEST(EffektCaption, ReplacesOnlyTheLowerCaseForms)
{
    // Only the lower-case forms _ue, _ae and _oe are replaced, each at any position. "_UE" stays
    // as it is, and "__ue" keeps one underscore and becomes "_ü".
    const std::pair<std::string, std::string> cases[] = {
        {"Gl_ueckwunsch", "Glückwunsch"},
        {"K_aese_oel", "Käseöl"},
        {"_UE_Ae_OE", "_UE_Ae_OE"},
        {"Applaus", "Applaus"},
        {"_ue_ue", "üü"},
        {"Bl_uete_ae", "Blüteä"},
        {"__ue", "_ü"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EffektCaption(in), out) << in;
}

TEST(Effekte, TreeBecomesSubmenusAtAnyDepth)
{
    // Seven items are expected: Glückwunsch, Start, gross, klein, Ton, oben and unten. The root's
    // own WAV, non-WAV files, and folders without a WAV of their own (Leer, Nur Ordner) give no
    // menu entries.
    const fs::path root = makeTree("tree", {
                                               "direkt.wav", // not offered
                                               "Jingles/Gl_ueckwunsch.wav",
                                               "Jingles/Start.WAV",
                                               "Jingles/liesmich.txt",         // not a WAV file
                                               "Jingles/Gong.mp3",             // not a WAV file
                                               "Nur Ordner/Applaus/gross.wav", // parent has no WAV
                                               "Nur Ordner/Applaus/klein.wav",
                                               "Nur Ordner/T_oene/Ton.wav",
                                               "Leer/liesmich.txt",
                                               "Tief/oben.wav",
                                               "Tief/Unter/unten.wav",
                                           });
    TEffekte e(withSlash(root));
    EXPECT_EQ(e.Count(), 7);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Jingles", {"Glückwunsch", "Start"}},
        {"Applaus", {"gross", "klein"}},
        {"Töne", {"Ton"}},
        {"Tief", {"oben"}},
        {"Unter", {"unten"}},
    };
    EXPECT_EQ(captions(e), expected);
    // Tags count through the list in menu order and name each item's file.
    int next = 0;
    for (const TEffektMenu& menu : e.Menus())
        for (const TEffektItem& item : menu.Items) {
            EXPECT_EQ(item.Tag, next++);
            const fs::path file = e.GetItem(item.Tag);
            EXPECT_TRUE(fs::exists(file)) << file;
            // The caption is expected to come from the file's stem run through EffektCaption, e.g.
            // Gl_ueckwunsch.wav gives Glückwunsch.
            EXPECT_EQ(EffektCaption(file.stem().string()), item.Caption);
        }
    // Depth first: a folder's submenu comes before those of its sub-folders.
    std::vector<std::string> order;
    for (const TEffektMenu& menu : e.Menus())
        order.push_back(menu.Caption);
    const auto at = [&](const char* caption) { return std::find(order.begin(), order.end(), caption); };
    // The check requires Unter to sit immediately after Tief, not just somewhere after it.
    EXPECT_EQ(at("Tief") + 1, at("Unter"));
    // Out-of-range indexes return an empty path; 7 is one past the last tag.
    EXPECT_EQ(e.GetItem(-1), "");
    EXPECT_EQ(e.GetItem(7), "");
}

TEST(Effekte, MissingFolderAndLinkLoop)
{
    TEffekte none(withSlash(tempDir("effekte") / "gibt-es-nicht"));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(none.Menus().empty());
    EXPECT_FALSE(none.CanPlayRandom());
    EXPECT_EQ(none.RandomIndex(), -1);

    const fs::path root = makeTree("loop", {"A/eins.wav"});
    // The link A/zurueck points back at the root, so the scan must stop at the loop and still
    // count eins.wav exactly once.
    fs::create_directory_symlink(root, root / "A" / "zurueck");
    TEffekte loop(withSlash(root));
    EXPECT_EQ(loop.Count(), 1);
}

TEST(Effekte, LastIndexBounds)
{
    const fs::path root = makeTree("bounds", {"A/1.wav", "A/2.wav", "B/3.wav"});
    TEffekte e(withSlash(root));
    ASSERT_EQ(e.Count(), 3);
    EXPECT_EQ(e.LastIndex(), -1);
    EXPECT_FALSE(e.CanRepeat());
    // An index from 0 to Count-1 is stored as given; anything else stores -1 rather than keeping
    // the previous value. For example, 3 after 2 gives -1, and 1 after -2 is stored again.
    // CanRepeat is expected to follow whether the stored value is at least 0.
    const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {3, -1}, {-1, -1}, {-2, -1}, {1, 1}, {100, -1}};
    for (const auto& [value, stored] : cases) {
        e.SetLastIndex(value);
        EXPECT_EQ(e.LastIndex(), stored) << value;
        EXPECT_EQ(e.CanRepeat(), stored >= 0) << value;
    }
}

TEST(Effekte, RandomChoice)
{
    TEffekte one(withSlash(makeTree("one", {"A/einzig.wav"})));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(one.RandomIndex(), 0);

    TEffekte many(withSlash(makeTree("many", {"A/1.wav", "A/2.wav", "B/3.wav", "B/4.wav"})));
    // The seed makes the 400 draws repeatable. With four effects each should come up about 100
    // times, so a threshold of 60 rejects a skewed choice without being flaky.
    many.Seed(7);
    std::map<int, int> seen;
    bool repeated = false;
    int last = -1;
    for (int i = 0; i < 400; ++i) {
        const int index = many.RandomIndex();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
        ++seen[index];
        // Repeats are tracked to show that RandomIndex does not avoid the previous pick.
        repeated = repeated || index == last;
        last = index;
    }
    EXPECT_EQ(seen.size(), 4u);
    for (const auto& [index, n] : seen)
        EXPECT_GT(n, 60) << index; // uniform: about 100 each
    EXPECT_TRUE(repeated);         // the same effect may come twice in a row
}

struct EffectsRig
{
    // Fields are destroyed in reverse order, so the player goes before the engine it was built on.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TPlayer> player;
    std::mutex mutex;
    std::vector<TPlayerStatus> events;

    EffectsRig()
    {
        auto b = std::make_unique<OfflineBackend>();
        // The offline backend gets two named outputs; the player below starts on the first one.
        b->setOutputs({{"Hauptausgabe", true}, {"Kopfhörer", false}});
        engine = std::make_unique<Engine>(std::move(b));
        player = std::make_unique<TPlayer>(*engine);
        player->InitBassEngine(
            1, 1, 0, 0,
            [this](TPlayerStatus s) {
                std::lock_guard lock(mutex);
                events.push_back(s);
            },
            nullptr, "");
    }
};

TEST(Effekte, PlaysOnTheGivenDeviceAtTheGivenVolume)
{
    const fs::path root = makeTree("play", {"A/eins.wav", "A/zwei.wav"});
    TEffekte e(withSlash(root));
    EffectsRig rig;
    // The values are device 2, volume 40 and a reduction of 50. The checks after this call show
    // that setup also clears slide mode, delays, stop-after-title and the microphone effects.
    SetUpEffectsPlayer(*rig.player, {2, 40, 50.0f});
    EXPECT_FALSE(rig.player->Slidemodus());
    EXPECT_EQ(rig.player->SlideDelay(), 0);
    EXPECT_EQ(rig.player->NearDelay(), 0);
    EXPECT_FALSE(rig.player->StopAfterTitle());
    EXPECT_FALSE(rig.player->MicrophoneFxEcho());
    EXPECT_FALSE(rig.player->MicrophoneFxHall());
    EXPECT_EQ(rig.player->MainVolumeReduktionByMicrophone(), 50.0f);
    EXPECT_EQ(rig.player->MainDevice(), 2u);
    EXPECT_NEAR(rig.player->MainVolume(), 40.0, 1e-4);

    // The playlist moved to device 1 at volume 78 since: the effect follows.
    ASSERT_TRUE(e.Play(1, *rig.player, 1, 78));
    EXPECT_EQ(e.LastIndex(), 1);
    EXPECT_EQ(rig.player->MainDevice(), 1u);
    EXPECT_NEAR(rig.player->MainVolume(), 78.0, 1e-4);
    EXPECT_EQ(rig.player->MainFilename(), e.GetItem(1));
    EXPECT_EQ(rig.player->MainPlayerStatus(), psPlay);
    std::vector<float> out(2 * 441);
    // 441 frames is 10 ms. out[200] is the left sample of frame 100, expected at 0.5 × 0.78 =
    // 0.39.
    ASSERT_TRUE(rig.engine->renderOffline(1, out.data(), 441));
    EXPECT_NEAR(out[200], 0.5f * 0.78f, 0.01f);

    // F9 repeats it; F8 with a seed picks a valid one and remembers it.
    ASSERT_TRUE(e.PlayLast(*rig.player, 1, 78));
    EXPECT_EQ(rig.player->MainFilename(), e.GetItem(1));
    // Which index the random choice picks is not checked, only that LastIndex now names the file
    // that is playing.
    ASSERT_TRUE(e.PlayRandom(*rig.player, 1, 78));
    EXPECT_EQ(rig.player->MainFilename(), e.GetItem(e.LastIndex()));
}

TEST(Effekte, NothingToPlayWithoutEffectsOrHistory)
{
    // The only WAV lies directly in the root, so Count is 0 and there is also no last index to
    // repeat.
    TEffekte e(withSlash(makeTree("empty", {"direkt.wav"})));
    EffectsRig rig;
    EXPECT_FALSE(e.PlayRandom(*rig.player, 1, 80));
    EXPECT_FALSE(e.PlayLast(*rig.player, 1, 80));
    EXPECT_FALSE(e.Play(0, *rig.player, 1, 80));
    EXPECT_EQ(rig.player->MainPlayerStatus(), psNone);
    EXPECT_EQ(e.LastIndex(), -1);
}

TEST(Effekte, TheEndOfAnEffectStopsItsOutput)
{
    TEffekte e(withSlash(makeTree("end", {"A/kurz.wav"})));
    EffectsRig rig;
    SetUpEffectsPlayer(*rig.player, {1, 100, 75.0f});
    ASSERT_TRUE(e.PlayRandom(*rig.player, 1, 100));
    std::vector<float> out(2 * 8820);
    // Rendering 8820 frames covers 200 ms, twice the file's length, so the end of the file is
    // reached during rendering.
    ASSERT_TRUE(rig.engine->renderOffline(1, out.data(), 8820)); // 200 ms, the file lasts 100 ms
    // Waiting for the syncs makes sure the end-of-file status has been delivered before events is
    // read.
    rig.engine->waitForSyncs();
    {
        std::lock_guard lock(rig.mutex);
        ASSERT_FALSE(rig.events.empty());
        EXPECT_EQ(rig.events.back(), psEndFile);
    }
    // On psEndFile, StopAtEnd is expected to move the player to psStop while keeping its stream.
    StopAtEnd(*rig.player, psEndFile);
    EXPECT_EQ(rig.player->MainPlayerStatus(), psStop);
    EXPECT_NE(rig.player->MainStream(), 0u); // the stream is kept
    // Frame 8000 is about 181 ms, past the 100 ms file, so the output there must be silent.
    EXPECT_NEAR(out[2 * 8000], 0.0f, 1e-6f);
}

} // namespace

namespace {

TEST(Effekte, AFreshInstallationHasTheShippedEffects)
{
    // This reads the Effekte folder under the program directory, not a temporary tree, so it
    // checks the effects that are actually shipped.
    TEffekte e(std::string(SONAVO_PROGRAM_DIR) + "/Effekte/");
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Jingles", {"Fanfare", "Schönen Tag"}},
        {"Geräusche", {"Applaus", "Gong"}},
    };
    EXPECT_EQ(captions(e), expected);
}

} // namespace

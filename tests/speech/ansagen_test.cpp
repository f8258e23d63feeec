// The extra notices: the switch, each state once, and their texts.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "speech/ansagen.h"
#include "speech/nvda_driver.h"
#include "speech/srd_manager.h"

using namespace sonavo::speech;
using namespace sonavo::speech::test;

namespace {

TEST(Ansagen, SwitchAndEachStateOnce)
{
    TFakeState state;
    // Only the NVDA window exists, so NVDA is the one reader that can be found.
    state.windows = {kNvdaWindow};
    // NVDA only: a real Orca of this user (another test's) must not join in.
    TSrdManager manager(std::make_unique<TFakePlatform>(state), [](TSrdPlatform& p) {
        std::vector<std::unique_ptr<TScreenReaderDriver>> list;
        list.push_back(std::make_unique<TScreenReaderDriverNVDA>("NVDA", true, true, p));
        return list;
    });
    manager.Load();
    // Drops the calls made while loading, so the comparison below sees only the notices.
    state.calls.clear();
    TAnsagen ansagen(manager);

    EXPECT_TRUE(ansagen.Zustand("Sommerwind - Spielt ab"));
    EXPECT_FALSE(ansagen.Zustand("Sommerwind - Spielt ab")); // the title timer's next tick
    EXPECT_TRUE(ansagen.Zustand("Sommerwind - Pausiert"));
    EXPECT_TRUE(ansagen.Ansage("Playlist 78 %"));
    EXPECT_TRUE(ansagen.Ansage("Playlist 78 %")); // a key pressed twice is heard twice
    // An empty text is never sent and counts as not said.
    EXPECT_FALSE(ansagen.Ansage(""));
    ansagen.SetEnabled(false);
    EXPECT_FALSE(ansagen.Ansage("Mikro an"));
    // While disabled, nothing is said but the state is still noted, which is why the same state
    // stays silent after re-enabling below.
    EXPECT_FALSE(ansagen.Zustand("Sommerwind - Gestoppt"));
    ansagen.SetEnabled(true);
    EXPECT_FALSE(ansagen.Zustand("Sommerwind - Gestoppt")); // already the known state
    // Forgetting the noted state lets the same state text be spoken again.
    ansagen.ZustandVergessen();
    EXPECT_TRUE(ansagen.Zustand("Sommerwind - Gestoppt"));
    QStringList expected;
    // Each notice that was said reaches NVDA as a speak call followed by a braille call, in the
    // order the notices were made, so the repeated volume text appears twice.
    for (const char* s : {"Sommerwind - Spielt ab", "Sommerwind - Pausiert", "Playlist 78 %", "Playlist 78 %",
                          "Sommerwind - Gestoppt"})
        expected << QStringLiteral("NVDA speak %1").arg(s) << QStringLiteral("NVDA braille %1").arg(s);
    EXPECT_EQ(state.calls, expected);

    state.windows.clear(); // no screen reader: nothing said, the state still noted
    EXPECT_FALSE(ansagen.Zustand("Regen - Spielt ab"));
}

TEST(Ansagen, Texts)
{
    EXPECT_EQ(LautstaerkeAnsage("Playlist", 78), "Playlist 78 %");
    EXPECT_EQ(LautstaerkeAnsage("Headset", 0), "Headset 0 %");
    EXPECT_EQ(SchalterAnsage("Mikro", true), "Mikro an");
    EXPECT_EQ(SchalterAnsage("Echo", false), "Echo aus");
    // Thousands are grouped with dots, and a negative count such as -5 is expected as 0.
    const std::pair<qint64, const char*> counts[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {35000, "35.000"}, {1000023, "1.000.023"}, {-5, "0"}};
    for (const auto& [n, text] : counts)
        EXPECT_EQ(SucheBeendetAnsage(n), QStringLiteral("Suche beendet: %1 Audiodateien gefunden").arg(text));
    EXPECT_EQ(SucheLaeuftAnsage(1200), "1.200 Audiodateien gefunden");
    EXPECT_EQ(Bestaetigung(TBestaetigung::TitelHinzu, Tausender(3)), "3 Titel hinzugefügt");
    EXPECT_EQ(Bestaetigung(TBestaetigung::Standard), "Standardeinstellungen wiederhergestellt");
    // A count of one takes the singular noun.
    EXPECT_EQ(SucheBeendetAnsage(1), QStringLiteral("Suche beendet: 1 Audiodatei gefunden"));
}

} // namespace

/*
 * Checks ComputeMenuStates against a table of single rules. Each case starts from the same playing
 * state, changes a few fields and compares one enabled flag, reached through a member pointer.
 * NameOf turns that pointer back into a name through EnabledItemFields, so a failure names its
 * menu item. A second test checks the checked marks, a visibility flag and MainMenuTwin, which
 * maps popup item names to their main menu twins.
 */
#include "command_rules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sonavo::app;

namespace {
// The baseline for each case: five titles, the third one current, status 1 (playing) and a file,
// so that seek items apply.
TCommandState Playing(int count, int current)
{
    TCommandState s;
    s.PlaylistCount = count;
    s.CurrentIndex = current;
    s.PlaylistStatus = 1;
    s.CurrentIsFile = true;
    return s;
}

// Compares member pointers against the field table. An item missing from the table prints "?".
const char* NameOf(bool TEnabledItems::*item)
{
    for (const auto& f : EnabledItemFields())
        if (f.Field == item) return f.Name;
    return "?";
}
} // namespace

TEST(CommandRules, EnablingTable)
{
    struct TCase
    {
        bool TEnabledItems::*Item;
        std::function<void(TCommandState&)> Set;
        bool Enabled;
    };
    // Each row changes only what its rule needs. Weiter is off at index 4 of 5 unless
    // PlayingRandom is set, and off for a single title. Zurueck is off at index 0 and while
    // playing at random. Stop is off at status 3 unless effects are playing. Suchen needs two
    // entries and no update at status 1. NachOben needs selection above 0, and NachUnten is off on
    // the last row. Kopieren is off at UpdateStatus 3 but on at 1, while Entfernen is off at 1.
    const TCase cases[] = {
        {&TEnabledItems::MM_S_PlayPause, [](TCommandState& s) { s = {}; }, false},
        {&TEnabledItems::MM_S_PlayPause, [](TCommandState&) {}, true},
        {&TEnabledItems::MM_S_Weiter, [](TCommandState& s) { s.CurrentIndex = 4; }, false},
        {&TEnabledItems::MM_S_Weiter, [](TCommandState& s) { s.CurrentIndex = 4, s.PlayingRandom = true; },
         true},
        {&TEnabledItems::MM_S_Weiter, [](TCommandState& s) { s.PlaylistCount = 1, s.CurrentIndex = 0; },
         false},
        {&TEnabledItems::MM_S_Zurueck, [](TCommandState& s) { s.CurrentIndex = 0; }, false},
        {&TEnabledItems::MM_S_Zurueck, [](TCommandState&) {}, true},
        {&TEnabledItems::MM_S_Zurueck, [](TCommandState& s) { s.PlayingRandom = true; }, false},
        {&TEnabledItems::MM_S_Stop, [](TCommandState& s) { s.PlaylistStatus = 3; }, false},
        {&TEnabledItems::MM_S_Stop, [](TCommandState& s) { s.PlaylistStatus = 3, s.EffectsPlaying = true; },
         true},
        {&TEnabledItems::MM_S_Stop, [](TCommandState& s) { s.PlaylistStatus = 2; }, true},
        {&TEnabledItems::MM_S_StopHeadset, [](TCommandState&) {}, false},
        {&TEnabledItems::MM_S_StopHeadset, [](TCommandState& s) { s.HeadsetStatus = 2; }, true},
        {&TEnabledItems::MM_S_AllesStoppen,
         [](TCommandState& s) { s.PlaylistStatus = 3, s.HeadsetStatus = 1; }, true},
        {&TEnabledItems::MM_S_AllesStoppen, [](TCommandState& s) { s.PlaylistStatus = 3; }, false},
        {&TEnabledItems::MM_S_Vorspulen, [](TCommandState& s) { s.CurrentIsFile = false; }, false},
        {&TEnabledItems::MM_F_AktuellerTitel, [](TCommandState& s) { s.CurrentIndex = -1; }, false},
        {&TEnabledItems::MM_F_NaechsterTitel, [](TCommandState&) {}, true},
        {&TEnabledItems::MM_F_NaechsterTitel, [](TCommandState& s) { s.PlayingRandom = true; }, false},
        {&TEnabledItems::MM_F_NaechsterTitel, [](TCommandState& s) { s.CurrentIndex = 4; }, false},
        {&TEnabledItems::MM_MB_Suchen, [](TCommandState& s) { s.LibraryCount = 1; }, false},
        {&TEnabledItems::MM_MB_Suchen, [](TCommandState& s) { s.LibraryCount = 2; }, true},
        {&TEnabledItems::MM_MB_Suchen, [](TCommandState& s) { s.LibraryCount = 2, s.UpdateStatus = 1; },
         false},
        {&TEnabledItems::MM_MB_SucheVor, [](TCommandState& s) { s.LibraryCount = 2; }, false},
        {&TEnabledItems::MM_MB_SucheVor,
         [](TCommandState& s) { s.LibraryCount = 2, s.SearchSettings = true; }, true},
        {&TEnabledItems::MM_MB_Leeren, [](TCommandState& s) { s.LibraryCount = 1; }, true},
        {&TEnabledItems::MM_MB_Computer, [](TCommandState& s) { s.UpdateStatus = 2; }, false},
        {&TEnabledItems::MM_PL_ZufallsPlaylist, [](TCommandState&) {}, false},
        {&TEnabledItems::MM_PL_Speichern, [](TCommandState&) {}, false},
        {&TEnabledItems::MM_PL_Speichern, [](TCommandState& s) { s.PlaylistChanged = true; }, true},
        {&TEnabledItems::MM_PL_Aktualisieren, [](TCommandState& s) { s.LibraryCount = 3; }, true},
        {&TEnabledItems::MM_Ef_Zufall, [](TCommandState&) {}, false},
        {&TEnabledItems::MM_Ef_Wiederholen, [](TCommandState& s) { s.LastEffectIndex = 0; }, true},
        {&TEnabledItems::MM_Mikrofon, [](TCommandState&) {}, false},
        {&TEnabledItems::MM_E_Endlos, [](TCommandState& s) { s.PlayingRandom = true; }, false},
        {&TEnabledItems::PM_PL_NachOben, [](TCommandState& s) { s.PlaylistSelected = 0; }, false},
        {&TEnabledItems::PM_PL_NachOben, [](TCommandState& s) { s.PlaylistSelected = 1; }, true},
        {&TEnabledItems::PM_PL_NachUnten, [](TCommandState& s) { s.PlaylistSelected = 4; }, false},
        {&TEnabledItems::PM_PL_PlayHeadset, [](TCommandState& s) { s.PlaylistSelected = -1; }, false},
        {&TEnabledItems::PM_MB_Kopieren,
         [](TCommandState& s) { s.LibraryCount = 2, s.LibrarySelected = 0, s.UpdateStatus = 3; }, false},
        {&TEnabledItems::PM_MB_Kopieren,
         [](TCommandState& s) { s.LibraryCount = 2, s.LibrarySelected = 0, s.UpdateStatus = 1; }, true},
        {&TEnabledItems::PM_MB_Entfernen,
         [](TCommandState& s) { s.LibraryCount = 2, s.LibrarySelected = 0, s.UpdateStatus = 1; }, false},
        {&TEnabledItems::PM_MB_HeadsetVorspulen,
         [](TCommandState& s) { s.HeadsetStatus = 2, s.HeadsetIsFile = true; }, false},
        {&TEnabledItems::PM_MB_HeadsetVorspulen,
         [](TCommandState& s) { s.HeadsetStatus = 1, s.HeadsetIsFile = true; }, true},
    };
    // A fresh copy of the baseline for each case keeps one case's changes out of the next.
    for (const TCase& c : cases) {
        TCommandState s = Playing(5, 2);
        c.Set(s);
        const TMenuStates m = ComputeMenuStates(s);
        EXPECT_EQ(m.Enabled.*c.Item, c.Enabled) << NameOf(c.Item);
    }
}

TEST(CommandRules, MarksAndTwins)
{
    // Everything not set here keeps its default, so the marks follow only these three flags.
    TCommandState s;
    s.MicrophoneOn = true;
    s.Hall = true;
    s.PlayingShuffle = true;
    const TMenuStates m = ComputeMenuStates(s);
    // Ein and Aus are opposite marks, and only the echo or hall that is on gets checked.
    EXPECT_TRUE(m.Checked.MM_Mik_Ein);
    EXPECT_FALSE(m.Checked.MM_Mik_Aus);
    EXPECT_FALSE(m.Checked.MM_Mik_Echo);
    EXPECT_TRUE(m.Checked.MM_Mik_Hall);
    // Endlos is checked while PlayingShuffle is set.
    EXPECT_TRUE(m.Checked.MM_E_Endlos);
    EXPECT_FALSE(m.Visible.MM_H_Aktualisierung);
    // A PM_ name, also with a Cti_ part after the prefix, maps to its MM_ twin. PM_PL_Kopieren has
    // no twin and comes back unchanged.
    EXPECT_EQ(MainMenuTwin("PM_S_Stop"), QStringLiteral("MM_S_Stop"));
    EXPECT_EQ(MainMenuTwin("PM_Cti_S_Weiter"), QStringLiteral("MM_S_Weiter"));
    EXPECT_EQ(MainMenuTwin("PM_PL_Kopieren"), QStringLiteral("PM_PL_Kopieren"));
}

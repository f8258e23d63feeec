// The sound effects list: WAV files in the sub-folders of "Effekte/" beside the program, one submenu per
// folder, with the random and repeat choices and the set-up of the player that plays them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sonavo::audio {

class TPlayer;

// One item of a submenu: its caption and its tag (the index into the effects list).
struct TEffektItem
{
    std::string Caption;
    int Tag = -1;
    bool operator==(const TEffektItem&) const = default;
};

// One submenu of "Effekte": a folder that holds WAV files, in the order the scan met the folders.
struct TEffektMenu
{
    std::string Caption;
    std::vector<TEffektItem> Items;
    bool operator==(const TEffektMenu&) const = default;
};

// A folder or file name as menu caption: "_ue", "_ae", "_oe" (lower case only) become "ü", "ä", "ö".
std::string EffektCaption(const std::string& name);

class TEffekte
{
public:
    // APfad: the effects folder with its trailing separator. Scans at once; a missing folder gives
    // no effects.
    explicit TEffekte(std::string APfad);

    int Count() const { return static_cast<int>(FItems.size()); }
    // Full path of effect Index; empty outside 0 .. Count - 1.
    std::string GetItem(int Index) const;
    const std::string& Pfad() const { return FPfad; }
    // The submenus the window puts in front of the menu's own items, in this order.
    const std::vector<TEffektMenu>& Menus() const { return FMenus; }

    int LastIndex() const { return FLastIndex; }
    // Below -1 or above Count - 1 becomes -1.
    void SetLastIndex(int Value);

    // The menu commands' enabling: random while there are effects, repeat once one was played.
    bool CanPlayRandom() const { return Count() > 0; }
    bool CanRepeat() const { return FLastIndex >= 0; }

    // Plays effect Index on the main output of the effects player, on the playlist's main device at the
    // playlist volume (track bar position 0 to 100); sets LastIndex first. False when there is no such
    // effect or the file could not be played.
    bool Play(int Index, TPlayer& Player, uint32_t MainDevice, int Volume);
    // F8: one effect gives index 0, more a uniformly random one (the same may come twice in a row).
    bool PlayRandom(TPlayer& Player, uint32_t MainDevice, int Volume);
    // F9: the last effect again; nothing when none was played.
    bool PlayLast(TPlayer& Player, uint32_t MainDevice, int Volume);

    // The index F8 would choose; -1 without effects.
    int RandomIndex();
    void Seed(uint32_t value) { FRandom.seed(value); }

private:
    void Scan(const std::string& folder);

    std::string FPfad;
    std::vector<std::string> FItems;
    std::vector<TEffektMenu> FMenus;
    int FLastIndex = -1;
    std::mt19937 FRandom{std::random_device{}()};
};

// What the effects player takes over from the playlist player.
struct TEffectsPlayerSettings
{
    uint32_t MainDevice = 1;
    int MainVolume = 80; // playlist volume track bar position, 0 to 100
    float MainVolumeReduktionByMicrophone = 75.0f;
};

// The effects player's whole set-up, at start and after every device or volume change: no
// cross-fading, no slide or near delay, no stop after the title, no echo or reverb, and the playlist's
// main device, volume and microphone ducking. The microphone itself stays with the playlist player: the
// program has one microphone path. The window's status handler stops the main output when an effect
// ends (StopAtEnd).
void SetUpEffectsPlayer(TPlayer& Player, const TEffectsPlayerSettings& Settings);

// What the effects player's status handler does on the main thread: at the end of an effect its main
// output stops, keeping the stream.
void StopAtEnd(TPlayer& Player, int PlayerStatus);

} // namespace sonavo::audio

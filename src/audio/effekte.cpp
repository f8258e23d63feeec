/*
 * Builds the effects list once, in the constructor, from the WAV files found in the sub-folders
 * below the effects folder. Each sub-folder that holds WAV files gives one submenu, and its item
 * tags are indexes into FItems. Play records the chosen index in FLastIndex and then drives the
 * given TPlayer; PlayRandom and PlayLast only pick an index and go through Play.
 */
#include "audio/effekte.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "audio/player.h"

namespace sonavo::audio {

namespace fs = std::filesystem;

namespace {

// Searching resumes after the inserted text, so text produced by a replacement is never matched
// again.
void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

bool isWav(const fs::path& file)
{
    std::string ext = file.extension().string();
    // Lower-cases the extension, so ".WAV" and ".Wav" count as WAV files too.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav";
}

// Entries of one folder in the order the file system gives them; nothing when it cannot be read.
std::vector<fs::directory_entry> entriesOf(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An error from opening or advancing ends the walk, and entries read before the error are
    // kept.
    for (; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    return entries;
}

} // namespace

std::string EffektCaption(const std::string& name)
{
    std::string s = name;
    replaceAll(s, "_ue", "ü");
    replaceAll(s, "_ae", "ä");
    replaceAll(s, "_oe", "ö");
    return s;
}

TEffekte::TEffekte(std::string APfad) : FPfad(std::move(APfad))
{
    // The scan runs only here, so the items and menus stay fixed for the object's life. A missing
    // folder makes canonical fail and leaves both lists empty.
    Scan(FPfad);
}

std::string TEffekte::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) return {};
    return FItems[static_cast<size_t>(Index)];
}

void TEffekte::SetLastIndex(int Value)
{
    // With Count 3, the value 2 is kept and 3 becomes -1; with no effects, every value becomes -1.
    FLastIndex = Value < -1 || Value > Count() - 1 ? -1 : Value;
}

void TEffekte::Scan(const std::string& root)
{
    // Depth first; a folder reached twice (a link back up the tree) is scanned once.
    std::set<fs::path> seen;
    // The generic lambda takes itself as a parameter, because a lambda cannot name itself in order
    // to recurse.
    auto visit = [&](auto&& self, const fs::path& folder) -> void {
        std::error_code ec;
        const fs::path canonical = fs::canonical(folder, ec);
        // canonical resolves links, so a folder reached again through a link gives a path already
        // in seen and is skipped.
        if (ec || !seen.insert(canonical).second) return;
        for (const fs::directory_entry& entry : entriesOf(folder)) {
            // Only sub-folders become menus, so WAV files lying directly in the root folder are
            // never listed. An entry whose type cannot be read counts as no folder.
            if (!entry.is_directory(ec)) continue;
            const fs::path sub = entry.path();
            std::vector<fs::path> files;
            for (const fs::directory_entry& f : entriesOf(sub))
                if (!f.is_directory(ec) && isWav(f.path())) files.push_back(f.path());
            if (!files.empty()) {
                TEffektMenu menu{EffektCaption(sub.filename().string()), {}};
                for (const fs::path& file : files) {
                    // The tag is Count() before the push on the next line, so it equals the path's
                    // index: with 2 items already listed, the tag is 2 and the path goes to
                    // FItems[2].
                    menu.Items.push_back({EffektCaption(file.stem().string()), Count()});
                    FItems.push_back(file.string());
                }
                FMenus.push_back(std::move(menu));
            }
            // The recursion follows the sub-folder's own menu, so a folder's submenu comes before
            // the submenus of its descendants.
            self(self, sub);
        }
    };
    visit(visit, fs::path(root));
}

bool TEffekte::Play(int Index, TPlayer& Player, uint32_t MainDevice, int Volume)
{
    // An out-of-range Index clears LastIndex to -1, so repeat stays disabled after a failed call.
    SetLastIndex(Index);
    if (FLastIndex < 0) return false;
    if (Player.MainDevice() != MainDevice) Player.SetMainDevice(MainDevice);
    Player.SetMainVolume(std::clamp(Volume, 0, 100));
    return Player.Play(GetItem(FLastIndex), false, true, 0);
}

int TEffekte::RandomIndex()
{
    if (Count() == 0) return -1;
    // A single effect is chosen without drawing from the generator.
    if (Count() == 1) return 0;
    // Both bounds are inclusive.
    return std::uniform_int_distribution<int>(0, Count() - 1)(FRandom);
}

bool TEffekte::PlayRandom(TPlayer& Player, uint32_t MainDevice, int Volume)
{
    const int index = RandomIndex();
    return index >= 0 && Play(index, Player, MainDevice, Volume);
}

bool TEffekte::PlayLast(TPlayer& Player, uint32_t MainDevice, int Volume)
{
    return FLastIndex >= 0 && Play(FLastIndex, Player, MainDevice, Volume);
}

void SetUpEffectsPlayer(TPlayer& Player, const TEffectsPlayerSettings& Settings)
{
    Player.SetSlidemodus(false);
    Player.SetSlideDelay(0);
    Player.SetNearDelay(0);
    Player.SetStopAfterTitle(false);
    Player.SetMicrophoneFxEcho(false);
    Player.SetMicrophoneFxHall(false);
    Player.SetMainVolumeReduktionByMicrophone(Settings.MainVolumeReduktionByMicrophone);
    if (Player.MainDevice() != Settings.MainDevice) Player.SetMainDevice(Settings.MainDevice);
    Player.SetMainVolume(std::clamp(Settings.MainVolume, 0, 100));
}

void StopAtEnd(TPlayer& Player, int PlayerStatus)
{
    if (PlayerStatus == psEndFile) Player.Stop(false, false);
}

} // namespace sonavo::audio

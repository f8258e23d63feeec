// Random titles from the library appended to the playlist.
#include "library/medienbib.h"
#include "playlist/playlist.h"
#include "settings/dialog_settings.h"

#include <mutex>

namespace sonavo::playlist {

namespace {

// The year of a record as a whole number; 0 when the text is not one.
int YearNumber(const TAudioFile& f)
{
    bool ok = false;
    const int y = f.Year().trimmed().toInt(&ok);
    return ok ? y : 0;
}

bool WithinLimits(const TAudioFile& f, const sonavo::settings::TRandomSettings& s)
{
    if (s.CBoxDauer && (f.Dauer() < s.MinDauer || f.Dauer() > s.MaxDauer)) return false;
    if (s.CBoxJahr) {
        const int y = YearNumber(f);
        if (y < s.VonJahr || y > s.BisJahr) return false;
    }
    return true;
}

} // namespace

int TPlaylist::AddRandom(const sonavo::settings::TRandomSettings& ARandomSettings)
{
    if (!FMedienBib || ARandomSettings.Anzahl <= 0) return 0;
    std::vector<std::unique_ptr<TAudioFile>> candidates;
    {
        std::lock_guard lock(sonavo::library::TMedienBib::CSMedienBib);
        const int n = FMedienBib->Count();
        for (int i = 0; i < n; ++i) {
            const TAudioFile* f = FMedienBib->AudioListe(i);
            if (f && WithinLimits(*f, ARandomSettings))
                candidates.push_back(std::make_unique<TAudioFile>(*f));
        }
    }
    int added = 0;
    while (!candidates.empty() && added < ARandomSettings.Anzahl) {
        size_t pick = 0;
        if (candidates.size() > 1) {
            std::uniform_int_distribution<size_t> draw(0, candidates.size() - 1);
            pick = draw(FRandom);
        }
        // Keep the order of the rest unimportant: the drawn one leaves by a swap with the last.
        std::swap(candidates[pick], candidates.back());
        AddDauer(*candidates.back());
        FPlaylist.push_back(std::move(candidates.back()));
        candidates.pop_back();
        ++added;
    }
    if (added > 0) FChanged = true;
    return added;
}

} // namespace sonavo::playlist

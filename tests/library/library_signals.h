#pragma once
// The library's signals as one stream of (kind, code, value) records, so that a test can state the
// order of everything a job said in one table. The kinds and codes are the test's shorthand.
#include "library/medienbib.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace sonavo::library::test {

// Kinds: the library's own state, phase and list signals, and those meant for the playlist.
inline constexpr int WM_MEDIENBIB = 1624;
inline constexpr int WM_PLAYLIST = 1824;

// Codes of WM_MEDIENBIB: 100 job state (value: the state), 8 display refilled (row), 9 entry
// removed (row), 11 clean-up done (count), 13 refresh done ("updated|not found"), and the phases
// 2 preparing, 3 finishing, 5 done, 10 cleaning up, 12 refreshing. Of WM_PLAYLIST: 1 merge done
// (1: synchronise), 3 taking the playlist over, 4 playlist taken over (count). EntryAdded has no
// code: adding one entry was told by its state changes alone; a test that wants it connects to it.
inline int PhaseCode(TJobPhase phase)
{
    switch (phase) {
    case TJobPhase::Done:
        return 5;
    case TJobPhase::Preparing:
        return 2;
    case TJobPhase::Finishing:
        return 3;
    case TJobPhase::Refreshing:
        return 12;
    case TJobPhase::CleaningUp:
        return 10;
    case TJobPhase::TakingPlaylist:
        return 3;
    }
    return -1;
}

using TLibrarySignalSink = std::function<void(int kind, int code, const QVariant& value)>;

// Calls aSink for every signal of aBib, in the order they arrive.
inline void OnLibrarySignal(TMedienBib& aBib, TLibrarySignalSink aSink)
{
    const auto sink = std::make_shared<TLibrarySignalSink>(std::move(aSink));
    QObject::connect(&aBib, &TMedienBib::JobStateChanged,
                     [sink](TJobState s) { (*sink)(WM_MEDIENBIB, 100, int(s)); });
    QObject::connect(&aBib, &TMedienBib::JobPhaseChanged, [sink](TJobPhase p) {
        (*sink)(p == TJobPhase::TakingPlaylist ? WM_PLAYLIST : WM_MEDIENBIB, PhaseCode(p), 0);
    });
    QObject::connect(&aBib, &TMedienBib::DisplayRefilled, [sink](int row) { (*sink)(WM_MEDIENBIB, 8, row); });
    QObject::connect(&aBib, &TMedienBib::EntryRemoved, [sink](int row) { (*sink)(WM_MEDIENBIB, 9, row); });
    QObject::connect(&aBib, &TMedienBib::CleanUpDone, [sink](int n) { (*sink)(WM_MEDIENBIB, 11, n); });
    QObject::connect(&aBib, &TMedienBib::RefreshDone, [sink](const TAktualisierenCounts& c) {
        (*sink)(WM_MEDIENBIB, 13, QStringLiteral("%1|%2").arg(c.Updated).arg(c.NotFound));
    });
    QObject::connect(&aBib, &TMedienBib::MergeDone,
                     [sink](bool synchronise) { (*sink)(WM_PLAYLIST, 1, synchronise ? 1 : 0); });
    QObject::connect(&aBib, &TMedienBib::PlaylistTakenOver, [sink](int n) { (*sink)(WM_PLAYLIST, 4, n); });
}

} // namespace sonavo::library::test

/*
 * Wires the library menu's refresh, clean-up and playlist take-over items to jobs on the core's
 * media library. Each job is refused while UpdateStatus() is non-zero and otherwise starts only
 * after a Yes to a question. Results arrive later through the library's RefreshDone, CleanUpDone
 * and PlaylistTakenOver signals, and each handler shows a box unless the window is closing. A
 * refresh that found missing entries can, on Yes, set tag 1 and start the single-shot timer, whose
 * handler waits for the library to be idle and then cleans up without asking again.
 */
#include "commands/library_job_commands.h"

#include "commands/window_context.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "window_texts.h"

#include "library/audiofile.h"
#include "library/medienbib.h"
#include "playlist/playlist.h"

#include <QAction>

#include <vector>

namespace sonavo::app {

TLibraryJobCommands::TLibraryJobCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                         QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    // The connections drop the bool results; the menu items only start the jobs.
    connect(FMenus.MM_MB_Aktualisieren, &QAction::triggered, this,
            &TLibraryJobCommands::MedienBibAktualisieren);
    connect(FMenus.MM_MB_Aufraeumen, &QAction::triggered, this, &TLibraryJobCommands::MedienBibAufraeumen);
    connect(FMenus.MM_MB_AddPlaylist2MedienBib, &QAction::triggered, this,
            &TLibraryJobCommands::PlaylistInMedienBibAufnehmen);
    // Single shot at 25 ms, so the clean-up runs from the event loop after OnRefreshDone and its
    // question box have returned, not inside them.
    TimerAufraeumen.setObjectName(QStringLiteral("TimerAufraeumen"));
    TimerAufraeumen.setSingleShot(true);
    TimerAufraeumen.setInterval(25);
    connect(&TimerAufraeumen, &QTimer::timeout, this, &TLibraryJobCommands::OnTimerAufraeumen);

    library::TMedienBib& bib = FCore.MedienBib();
    connect(&bib, &library::TMedienBib::RefreshDone, this, &TLibraryJobCommands::OnRefreshDone);
    // The count picks the text: removed 3 gives EntfernteAudiodateien(3), while 0 says all files
    // are still present.
    connect(&bib, &library::TMedienBib::CleanUpDone, this, [this](int removed) {
        if (FWindow.Closing()) return;
        FWindow.Message(QMessageBox::Information, removed > 0 ? texts::EntfernteAudiodateien(removed)
                                                              : texts::AlleAudiodateienInMediathekVorhanden);
    });
    connect(&bib, &library::TMedienBib::PlaylistTakenOver, this, [this](int added) {
        if (FWindow.Closing()) return;
        FWindow.Message(QMessageBox::Information,
                        added > 0 ? texts::HinzugefuegteAudiodateien(added) : texts::SchonAlleInMediathek);
    });
}

// Before a refresh or clean-up, the selected entry's path goes to the library's IndexPfad; row -1,
// or row 5 with Count 5, stores an empty string.
void TLibraryJobCommands::MerkeIndexPfad()
{
    library::TMedienBib& bib = FCore.MedienBib();
    const int row = FWindow.LibrarySelector().SelectedIndex();
    bib.IndexPfad = row >= 0 && row < bib.Count() ? bib.AudioListe(row)->Pfad() : QString();
}

bool TLibraryJobCommands::MedienBibAktualisieren()
{
    // A non-zero status means a library job is still running, so nothing is asked and false is
    // returned.
    if (FCore.MedienBib().UpdateStatus() != 0) return false;
    if (FWindow.Message(QMessageBox::Question, texts::MediathekAktualisierenFrage,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    MerkeIndexPfad();
    // Returns only whether the job started; its counts come later through RefreshDone.
    return FCore.MedienBib().Aktualisieren();
}

bool TLibraryJobCommands::MedienBibAufraeumen()
{
    if (FCore.MedienBib().UpdateStatus() != 0) return false;
    if (FWindow.Message(QMessageBox::Question, texts::MediathekAufraeumenFrage,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    MerkeIndexPfad();
    return FCore.MedienBib().Aufraeumen();
}

bool TLibraryJobCommands::PlaylistInMedienBibAufnehmen()
{
    if (FCore.MedienBib().UpdateStatus() != 0) return false;
    if (FWindow.Message(QMessageBox::Question, texts::PlaylistAufnehmenFrage,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    const playlist::TPlaylist& pl = FCore.PlayList();
    // Pointers into the playlist, in playlist order; an empty playlist passes an empty vector, and
    // true is returned either way, since the result comes through PlaylistTakenOver.
    std::vector<const library::TAudioFile*> entries;
    entries.reserve(size_t(pl.Count()));
    for (int i = 0; i < pl.Count(); ++i)
        entries.push_back(pl.Playlist(i));
    FCore.MedienBib().AddPlaylist2MedienBib(entries);
    return true;
}

void TLibraryJobCommands::OnTimerAufraeumen()
{
    // The tag is cleared before it is checked, so a timeout that was not started by OnRefreshDone
    // with tag 1 does nothing.
    const int tag = FTimerAufraeumenTag;
    FTimerAufraeumenTag = 0;
    if (tag != 1 || FWindow.Closing()) return;
    library::TMedienBib& bib = FCore.MedienBib();
    // The refresh that asked is still finishing; the clean-up follows without a second question.
    if (!bib.WaitUntilIdle([this] { return FWindow.Closing(); })) return;
    MerkeIndexPfad();
    bib.Aufraeumen();
}

void TLibraryJobCommands::OnRefreshDone(const library::TAktualisierenCounts& c)
{
    if (FWindow.Closing()) return;
    // Updated 0 and NotFound 0 means already current; Updated 4 with NotFound 2 asks about
    // removing the two; Updated 4 with NotFound 0 only reports the 4.
    if (c.Updated == 0 && c.NotFound == 0) {
        FWindow.Message(QMessageBox::Information, texts::MediathekBereitsAktuell);
    } else if (c.NotFound > 0) {
        if (FWindow.Message(QMessageBox::Question, texts::NichtGefundeneEntfernenFrage(c.Updated, c.NotFound),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            // Tag 1 marks the coming timeout as this refresh's clean-up.
            FTimerAufraeumenTag = 1;
            TimerAufraeumen.start();
        }
    } else {
        FWindow.Message(QMessageBox::Information, texts::AktualisierteAudiodateien(c.Updated));
    }
}

} // namespace sonavo::app

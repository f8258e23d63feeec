/*
 * Collects the German message texts of the main window in one place: the close-query boxes, the
 * playlist and library questions, file dialog filters and passing status lines. Fixed texts are
 * inline constants, so every file that includes this header shares one object per text. Texts that
 * carry a file name or a count are functions defined in window_texts.cpp, which fill in the value
 * and group counts where a sentence shows a total. The library job status texts are constants
 * here, and JobPhaseText in that file returns them by phase.
 */
#pragma once
// The German texts of the main window's boxes, questions and passing status lines, in one place.
// (What the screen reader reads from the window's own lines is built in status_texts.)
#include <QString>

namespace sonavo::library {
// An enum class declared without a base has int as its base, so this declaration matches the
// library's definition only while that one keeps int too.
enum class TJobPhase;
}

namespace sonavo::app {

// The modal boxes of the close query and their answers.
enum class TCloseBox
{
    // The quit question while a title is still playing.
    PlaybackRunning,
    // Asks whether the changed playlist is saved before quitting.
    SavePlaylist,
    // The quit question while a library job is running.
    LibraryBusy,
    SaveLibrary,
    // Saving the library failed while quitting; this is the only box that uses libraryFile.
    LibraryNotSaved,
    SettingsNotSaved,
    // The automatic library save failed; this text carries no file name.
    LibraryAutoSaveFailed
};
// libraryFile defaults to empty, since only LibraryNotSaved shows it.
QString CloseBoxText(TCloseBox box, const QString& libraryFile = {});

} // namespace sonavo::app

namespace sonavo::app::texts {

// Playback
QString NichtAbspielbar(bool isStation, const QString& path);

// Window
// Said when "In Symbolablage minimieren" finds no notification area to go to.
inline const QString KeineSymbolablageMinimiert =
    QStringLiteral("Keine Symbolablage vorhanden: Sonavo wurde minimiert");

// Playlist files
// The file dialogs show these in Qt's form (QtNameFilters).
inline const QString PlaylistSaveFilter =
    QStringLiteral("Playlist-Dateien (*.m3u;*.m3u8;*.txt)|*.m3u;*.m3u8;*.txt");
// Each description is followed by its patterns after a '|', with patterns separated by ';'; the
// open filter adds an all-files pair that the save filter leaves out.
inline const QString PlaylistOpenFilter =
    QStringLiteral("Playlist-Dateien (*.m3u;*.m3u8;*.txt)|*.m3u;*.m3u8;*.txt|Alle Dateien (*.*)|*.*");
inline const QString SpeicherePlaylist = QStringLiteral("Speichere Playlist");
inline const QString LadePlaylistLeeren = QStringLiteral("Lade Playlist (aktuelle Playlist wird geleert)");
inline const QString LadePlaylistAnhaengen = QStringLiteral("Lade Playlist (an aktuelle Playlist anhängen)");
// Same wording as CloseBoxText's SavePlaylist box, but a separate string, so changing one leaves
// the other as it is.
inline const QString PlaylistAenderungenSpeichern = QStringLiteral("Änderungen an der Playlist speichern?");
inline const QString LadePlaylist = QStringLiteral("Lade Playlist...");
// A general playlist loading error; PlaylistNichtGeladen also names the file.
inline const QString FehlerBeimLadenDerPlaylist = QStringLiteral("Fehler beim Laden der Playlist!");
QString PlaylistNichtGespeichert(const QString& file);
QString PlaylistNichtGeladen(const QString& file);
QString PlaylistDateiExistiertNicht(const QString& file);

// Library
inline const QString MediathekOpenFilter = QStringLiteral("Mediathek (*.mbk)|*.mbk|Alle Dateien (*.*)|*.*");
inline const QString MediathekSaveFilter = QStringLiteral("Mediathek (*.mbk)|*.mbk");
inline const QString LadeMediathekTitel = QStringLiteral("Lade Mediathek");
inline const QString SpeichereMediathekTitel = QStringLiteral("Speichere Mediathek");
// Same wording as CloseBoxText's SaveLibrary box, but a separate string.
inline const QString MediathekAenderungenSpeichern = QStringLiteral("Änderungen an der Mediathek speichern?");
inline const QString LadeMediathek = QStringLiteral("Lade Mediathek...");
inline const QString MediathekFehler = QStringLiteral("Mediathek-Fehler!");
inline const QString FehlerBeimLadenDerEinstellungen = QStringLiteral("Fehler beim Laden der Einstellungen!");
inline const QString FehlerBeimLadenDerMediathek = QStringLiteral("Fehler beim Laden der Mediathek!");
// Shown while the computer is already being searched for audio files.
inline const QString ComputerWirdDurchsucht = QStringLiteral("Computer wird gerade durchsucht!");
inline const QString MediathekWirklichLeeren = QStringLiteral("Soll die Mediathek wirklich geleert werden?");
inline const QString ComputerUntersuchenFrage =
    QStringLiteral("Möchten Sie Ihren Computer nach Audiodateien untersuchen lassen?");
inline const QString WurzelverzeichnisWaehlen =
    QStringLiteral("Bitte Wurzelverzeichnis der Audiodateien wählen");
inline const QString NichtInMediathekAufnehmen =
    QStringLiteral("Die Audiodatei wurde nicht in der Mediathek gefunden! Soll sie aufgenommen werden?");
inline const QString LaufwerkeNichtGeaendert =
    QStringLiteral("Laufwerke der Mediathek konnten nicht geändert werden!");
inline const QString SucheGestartet = QStringLiteral("Suche gestartet...");
// This and the next constant are the status lines JobPhaseText gives for the preparing and
// finishing phases.
inline const QString MediathekWirdVorbereitet = QStringLiteral("Mediathek wird vorbereitet...");
inline const QString MediathekFastFertig = QStringLiteral("Mediathek fast fertig...");
// Not one of the texts JobPhaseText returns.
inline const QString FuelleMediathek = QStringLiteral("Fülle Mediathek...");
// Takes the name as it is to be shown and inserts it unchanged.
QString MediathekNichtGespeichert(const QString& shownName);
// keptAs names the copy that the partly read library is kept as before the next save.
QString MediathekTeilweiseGelesen(const QString& file, const QString& keptAs);
// Said when the damaged library could not be backed up; the sentence states that it is then not
// overwritten.
QString BeschaedigteMediathekNichtGesichert(const QString& file);
QString BeschaedigteMediathekAufbewahrt(const QString& keptAs);
QString MediathekNichtGeladen(const QString& file);
// pending is the number of folders in front of the one shown, e.g. "(3) Suche "Musik"...".
QString SucheOrdner(int pending, const QString& folder);
// The running count of audio files found, shown without grouping points.
QString SucheAudiodateienGefunden(int pending);

// Library jobs and the library search
inline const QString MediathekAktualisierenFrage = QStringLiteral("Soll die Mediathek aktualisiert werden?");
inline const QString MediathekAufraeumenFrage =
    QStringLiteral("Sollen alle nicht vorhandenen Audiodateien aus der Mediathek entfernt werden?");
inline const QString PlaylistAufnehmenFrage =
    QStringLiteral("Soll die aktuelle Playlist in die Mediathek aufgenommen werden?");
// Status lines of the cleaning, refreshing and playlist-adding phases, as JobPhaseText returns
// them.
inline const QString MediathekAufraeumen = QStringLiteral("Mediathek aufräumen...");
inline const QString AktualisiereMediathek = QStringLiteral("Aktualisiere Mediathek...");
inline const QString FuegePlaylistHinzu = QStringLiteral("Füge Playlist hinzu...");
// The selection status line while a library job is at a phase (empty once it is done).
QString JobPhaseText(library::TJobPhase phase);
inline const QString AlleAudiodateienInMediathekVorhanden =
    QStringLiteral("Alle Audiodateien aus der Mediathek sind vorhanden!");
// Said when a library refresh finds nothing to change.
inline const QString MediathekBereitsAktuell = QStringLiteral("Die Mediathek ist bereits aktuell!");
inline const QString SchonAlleInMediathek =
    QStringLiteral("Es sind schon alle Audiodateien in der Mediathek vorhanden!");
inline const QString KeineAudiodateiGefunden =
    QStringLiteral("Keine geeignete Audiodatei in gesamter Mediathek gefunden!");
inline const QString KeineAudiodateiMehr = QStringLiteral("Keine Audiodatei mehr gefunden!");
// The question after a refresh that missed files.
QString NichtGefundeneEntfernenFrage(int updated, int notFound);
QString HinzugefuegteAudiodateien(int count);

// Settings and looks
inline const QString Schriftart = QStringLiteral("Schriftart");
inline const QString SchriftfarbeWaehlen = QStringLiteral("Schriftfarbe wählen");

// Playlist editing
inline const QString AudiodateienAnhaengenTitel = QStringLiteral("Audiodateien anhängen");
// Said when the clipboard offers nothing that can be appended to the playlist.
inline const QString ZwischenablageOhneAudiodateien =
    QStringLiteral("Die Zwischenablage enthält keine Audiodateien!");
inline const QString PlaylistLeerenFrage = QStringLiteral("Soll die Playlist wirklich geleert werden?");
inline const QString PlaylistAktualisierenFrage =
    QStringLiteral("Soll die aktuelle Playlist mit der Mediathek aktualisiert werden?");
inline const QString AktualisierePlaylist = QStringLiteral("Aktualisiere Playlist...");
// Said when a playlist refresh finds nothing to change.
inline const QString PlaylistBereitsAktuell = QStringLiteral("Die Playlist ist bereits aktuell!");
inline const QString PlaylistAufraeumenFrage =
    QStringLiteral("Sollen alle nicht vorhandenen Audiodateien aus der Playlist entfernt werden?");
inline const QString PlaylistAufraeumen = QStringLiteral("Playlist aufräumen...");
inline const QString AlleAudiodateienInPlaylistVorhanden =
    QStringLiteral("Alle Audiodateien aus der Playlist sind vorhanden!");
// The entry shown when no radio station is there.
inline const QString KeineRadiosender = QStringLiteral("(Keine)");
// The folder is inserted as passed.
QString KeineAudiodateienImOrdner(const QString& folder);
// 1 file name, 2 artist, 3 title, 4 shuffle.
QString PlaylistSortierenFrage(int modus);
QString AktualisierteAudiodateien(int updated);
// Both counts are grouped, and the question refers to the playlist.
QString AktualisiertUndNichtGefunden(int updated, int missing);
// The count is grouped like the others.
QString EntfernteAudiodateien(int removed);

} // namespace sonavo::app::texts

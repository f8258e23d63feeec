#pragma once
// The German texts of the main window's boxes, questions and passing status lines, in one place.
// (What the screen reader reads from the window's own lines is built in status_texts.)
#include <QString>

namespace sonavo::app {

// The modal boxes of the close query and their answers.
enum class TCloseBox
{
    PlaybackRunning,
    SavePlaylist,
    LibraryBusy,
    SaveLibrary,
    LibraryNotSaved,
    SettingsNotSaved,
    LibraryAutoSaveFailed
};
QString CloseBoxText(TCloseBox box, const QString& libraryFile = {});

} // namespace sonavo::app

namespace sonavo::app::texts {

// Playback
QString NichtAbspielbar(bool isStation, const QString& path);

// Playlist files
inline const QString PlaylistSaveFilter = QStringLiteral("Playlist-Dateien (*.m3u *.m3u8 *.txt)");
inline const QString PlaylistOpenFilter =
    QStringLiteral("Playlist-Dateien (*.m3u *.m3u8 *.txt);;Alle Dateien (*.*)");
inline const QString SpeicherePlaylist = QStringLiteral("Speichere Playlist");
inline const QString LadePlaylistLeeren = QStringLiteral("Lade Playlist (aktuelle Playlist wird geleert)");
inline const QString LadePlaylistAnhaengen = QStringLiteral("Lade Playlist (an aktuelle Playlist anhängen)");
inline const QString PlaylistAenderungenSpeichern = QStringLiteral("Änderungen an der Playlist speichern?");
inline const QString LadePlaylist = QStringLiteral("Lade Playlist...");
inline const QString FehlerBeimLadenDerPlaylist = QStringLiteral("Fehler beim Laden der Playlist!");
QString PlaylistNichtGespeichert(const QString& file);
QString PlaylistNichtGeladen(const QString& file);
QString PlaylistDateiExistiertNicht(const QString& file);

// Library
inline const QString MediathekOpenFilter = QStringLiteral("Mediathek (*.mbk);;Alle Dateien (*)");
inline const QString MediathekSaveFilter = QStringLiteral("Mediathek (*.mbk)");
inline const QString LadeMediathekTitel = QStringLiteral("Lade Mediathek");
inline const QString SpeichereMediathekTitel = QStringLiteral("Speichere Mediathek");
inline const QString MediathekAenderungenSpeichern = QStringLiteral("Änderungen an der Mediathek speichern?");
inline const QString LadeMediathek = QStringLiteral("Lade Mediathek...");
inline const QString MediathekFehler = QStringLiteral("Mediathek-Fehler!");
inline const QString FehlerBeimLadenDerEinstellungen = QStringLiteral("Fehler beim Laden der Einstellungen!");
inline const QString FehlerBeimLadenDerMediathek = QStringLiteral("Fehler beim Laden der Mediathek!");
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
inline const QString MediathekWirdVorbereitet = QStringLiteral("Mediathek wird vorbereitet...");
inline const QString MediathekFastFertig = QStringLiteral("Mediathek fast fertig...");
inline const QString FuelleMediathek = QStringLiteral("Fülle Mediathek...");
QString MediathekNichtGespeichert(const QString& shownName);
QString MediathekNichtGeladen(const QString& file);
QString SucheOrdner(int pending, const QString& folder);
QString SucheAudiodateienGefunden(int pending);

// Settings and looks
inline const QString Schriftart = QStringLiteral("Schriftart");

} // namespace sonavo::app::texts

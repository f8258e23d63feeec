/*
 * Builds the German message texts of the main window. CloseBoxText maps each close-query box to
 * its question or error. JobPhaseText maps a library job phase to one of the status constants
 * declared in the header. The remaining functions put file names and counts into fixed sentences,
 * with counts grouped by GroupedNumber except in the two search lines.
 */
#include "window_texts.h"

#include "status_texts.h"

#include "library/medienbib.h"

#include <QFileInfo>

namespace sonavo::app {

QString CloseBoxText(TCloseBox box, const QString& libraryFile)
{
    // Every enumerator of TCloseBox has its own case, so the fall-through below is reached only
    // with a value outside the enumeration.
    switch (box) {
    case TCloseBox::PlaybackRunning:
        return QStringLiteral("Wiedergabe läuft gerade. Soll das Programm trotzdem beendet werden?");
    case TCloseBox::SavePlaylist:
        return QStringLiteral("Änderungen an der Playlist speichern?");
    case TCloseBox::LibraryBusy:
        return QStringLiteral("Mediathek ist in Arbeit! Soll trotzdem beendet werden?");
    case TCloseBox::SaveLibrary:
        return QStringLiteral("Änderungen an der Mediathek speichern?");
    case TCloseBox::LibraryNotSaved:
        // Only the file name is shown: "/x/musik.mbk" becomes "musik.mbk".
        return QStringLiteral("Die Mediathek \"%1\" konnte nicht gespeichert werden!")
            .arg(QFileInfo(libraryFile).fileName());
    case TCloseBox::SettingsNotSaved:
        return QStringLiteral("Fehler beim Speichern der Einstellungen!");
    case TCloseBox::LibraryAutoSaveFailed:
        return QStringLiteral("Fehler beim Speichern der Mediathek!");
    }
    // An empty text for any value the switch does not know.
    return {};
}

} // namespace sonavo::app

namespace sonavo::app::texts {

QString JobPhaseText(library::TJobPhase phase)
{
    switch (phase) {
    case library::TJobPhase::Preparing:
        // The phases return the same string objects as the header constants, so a change to a
        // constant changes the status line too.
        return MediathekWirdVorbereitet;
    case library::TJobPhase::Finishing:
        return MediathekFastFertig;
    case library::TJobPhase::Refreshing:
        return AktualisiereMediathek;
    case library::TJobPhase::CleaningUp:
        return MediathekAufraeumen;
    case library::TJobPhase::TakingPlaylist:
        return FuegePlaylistHinzu;
    // Done clears the status line by giving an empty string.
    case library::TJobPhase::Done:
        break;
    }
    return {};
}

QString NichtAbspielbar(bool isStation, const QString& path)
{
    // The path is inserted as given, folder included, unlike the close box's library name.
    return (isStation ? QStringLiteral("Der Radiosender \"%1\" konnte nicht abgespielt werden!")
                      : QStringLiteral("Die Audiodatei \"%1\" konnte nicht abgespielt werden!"))
        .arg(path);
}

QString PlaylistNichtGespeichert(const QString& file)
{
    return QStringLiteral("Die Playlist \"%1\" konnte nicht gespeichert werden!").arg(file);
}

QString PlaylistNichtGeladen(const QString& file)
{
    return QStringLiteral("Die Playlist \"%1\" konnte nicht geladen werden!").arg(file);
}

QString PlaylistDateiExistiertNicht(const QString& file)
{
    return QStringLiteral("Die Playlist-Datei \"%1\" existiert nicht!").arg(file);
}

QString MediathekNichtGespeichert(const QString& shownName)
{
    // The name is shown exactly as passed; CloseBoxText with LibraryNotSaved gives the same
    // sentence but cuts a path down to its file name.
    return QStringLiteral("Die Mediathek \"%1\" konnte nicht gespeichert werden!").arg(shownName);
}

QString MediathekTeilweiseGelesen(const QString& file, const QString& keptAs)
{
    // The two names fill %1 and %2 in one arg call, so neither is scanned for placeholders.
    return QStringLiteral(
               "Die Mediathek \"%1\" konnte nur teilweise gelesen werden. Vor dem nächsten Speichern "
               "wird sie als \"%2\" aufbewahrt.")
        .arg(file, keptAs);
}

QString BeschaedigteMediathekNichtGesichert(const QString& file)
{
    return QStringLiteral("Die beschädigte Mediathek \"%1\" konnte nicht gesichert werden und wird nicht "
                          "überschrieben!")
        .arg(file);
}

QString BeschaedigteMediathekAufbewahrt(const QString& keptAs)
{
    return QStringLiteral("Die beschädigte Mediathek wurde als \"%1\" aufbewahrt.").arg(keptAs);
}

QString MediathekNichtGeladen(const QString& file)
{
    return QStringLiteral("Die Mediathek \"%1\" konnte nicht geladen werden!").arg(file);
}

QString SucheOrdner(int pending, const QString& folder)
{
    // The count is inserted plain, without grouping points: 3 pending in "Musik" gives "(3) Suche
    // "Musik"...".
    return QStringLiteral("(%1) Suche \"%2\"...").arg(pending).arg(folder);
}

QString SucheAudiodateienGefunden(int pending)
{
    // The count here is not grouped either: 1500 gives "1500", not "1.500".
    return QStringLiteral("Suche Audiodateien ... %1 gefunden").arg(pending);
}

QString KeineAudiodateienImOrdner(const QString& folder)
{
    return QStringLiteral("Im Ordner \"%1\" wurden keine Audiodateien gefunden!").arg(folder);
}

QString PlaylistSortierenFrage(int modus)
{
    // Only 1, 2 and 3 ask for a sort; every other value, 0 and negatives included, asks about
    // shuffling.
    switch (modus) {
    case 1:
        return QStringLiteral("Soll die Playlist nach Dateinamen sortiert werden?");
    case 2:
        return QStringLiteral("Soll die Playlist nach Interpreten sortiert werden?");
    case 3:
        return QStringLiteral("Soll die Playlist nach Titel sortiert werden?");
    default:
        return QStringLiteral("Soll die Playlist gemischt werden?");
    }
}

QString AktualisierteAudiodateien(int updated)
{
    // Counts are grouped: 1234 gives "Aktualisierte Audiodateien: 1.234".
    return QStringLiteral("Aktualisierte Audiodateien: %1").arg(GroupedNumber(updated));
}

QString AktualisiertUndNichtGefunden(int updated, int missing)
{
    // Asks about removing the missing files from the playlist; NichtGefundeneEntfernenFrage has
    // the same counts but asks about the library.
    return QStringLiteral(
               "Aktualisierte Audiodateien: %1\nNicht gefundene Audiodateien: %2\nSollen alle nicht "
               "gefundenen Audiodateien aus der Playlist entfernt werden?")
        .arg(GroupedNumber(updated), GroupedNumber(missing));
}

QString EntfernteAudiodateien(int removed)
{
    // The count is grouped like the others, e.g. 2000 gives "2.000".
    return QStringLiteral("Entfernte Audiodateien: %1").arg(GroupedNumber(removed));
}

QString NichtGefundeneEntfernenFrage(int updated, int notFound)
{
    return QStringLiteral("Aktualisierte Audiodateien: %1\nNicht gefundene Audiodateien: %2\nSollen alle "
                          "nicht gefundenen Audiodateien aus der Mediathek entfernt werden?")
        .arg(GroupedNumber(updated), GroupedNumber(notFound));
}

QString HinzugefuegteAudiodateien(int count)
{
    // Grouped the same way: 1234567 gives "1.234.567".
    return QStringLiteral("Hinzugefügte Audiodateien: %1").arg(GroupedNumber(count));
}

} // namespace sonavo::app::texts

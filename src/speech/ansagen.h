// Spoken notices beyond the field names: a new title or play state, a volume set by key, microphone,
// echo and reverb switched, the end of a library search. Spoken through the manager whatever control
// has the focus, never interrupting, and only while the user's "Ansagen" setting is on.
#pragma once

#include <QString>

namespace sonavo::speech {

class TSrdManager;

class TAnsagen
{
public:
    explicit TAnsagen(TSrdManager& AManager) : FManager(AManager) {}

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    // Says the text (not interrupting); false when switched off, empty or nothing was said.
    bool Ansage(const QString& Text);
    // For a state the window refreshes again and again (title and play state): says the text only when
    // it differs from the state said before, so each change is heard once. With a key, the key is
    // compared instead (a text may hold details that are no news by themselves).
    bool Zustand(const QString& Text);
    bool Zustand(const QString& Text, const QString& Key);
    // Forget the state said last, so that the same state is said again (after a new playlist, say).
    void ZustandVergessen() { FLetzterZustand.clear(); }

private:
    TSrdManager& FManager;
    bool FEnabled = true;
    QString FLetzterZustand;
};

// "Playlist 78 %", "Headset 60 %".
QString LautstaerkeAnsage(const QString& Ausgabe, int Prozent);
// "Mikro an", "Echo aus", "Hall an".
QString SchalterAnsage(const QString& Name, bool An);
// "Suche beendet: 35.000 Audiodateien gefunden" (the count grouped by thousands).
QString SucheBeendetAnsage(qint64 Anzahl);
// "1.200 Audiodateien gefunden", while a search runs.
QString SucheLaeuftAnsage(qint64 Anzahl);

// Confirmations of commands that change nothing the focused control shows. `Name` is an entry's
// short name (artist and title).
enum class TBestaetigung
{
    Angehaengt,      // "Name an die Playlist angehängt"
    Eingefuegt,      // "Name in die Playlist eingefügt"
    Kopiert,         // "Name kopiert"
    Ausgeschnitten,  // "Name ausgeschnitten"
    Gespeichert,     // "Playlist gespeichert: Name" (the file name)
    Vorhoeren,       // "Headset: Name"
    HeadsetPause,    // "Headset pausiert"
    HeadsetWeiter,   // "Headset spielt weiter"
    HeadsetGestoppt, // "Headset gestoppt"
    Position,        // "Position Name" (a duration text)
    HeadsetPosition, // "Headset-Position Name"
    Geraet,          // "Name" (the device chosen)
    Standard,        // "Standardeinstellungen wiederhergestellt"
    KeineEffekte,    // "Keine Effekte vorhanden"
    EffektFehler,    // "Effekt konnte nicht abgespielt werden"
    TitelHinzu,      // "Name Titel hinzugefügt" (the count)
    KopierenFertig,  // "Kopieren fertig"
    KopierenAbbruch, // "Kopieren abgebrochen"
    NichtAktiviert,  // "nicht aktiviert"
};
QString Bestaetigung(TBestaetigung Was, const QString& Name = QString());
// A whole number grouped by thousands: "35.000".
QString Tausender(qint64 Anzahl);

} // namespace sonavo::speech

/*
 * Builds the program's spoken German notices and passes them to the screen reader manager without
 * interrupting. TAnsagen gates every output on its enabled flag, and Zustand drops repeats by
 * keeping the last key said as its only state; the free functions only build texts.
 */
#include "speech/ansagen.h"

#include "speech/srd_manager.h"

namespace sonavo::speech {

bool TAnsagen::Ansage(const QString& Text)
{
    // When switched off or given an empty text, the manager is never called.
    return FEnabled && !Text.isEmpty() && FManager.Output(Text, false);
}

bool TAnsagen::Zustand(const QString& Text)
{
    return Zustand(Text, Text);
}

bool TAnsagen::Zustand(const QString& Text, const QString& Key)
{
    // The key is stored even when nothing is then said, so switching on again does not repeat a
    // state reached meanwhile.
    if (Key == FLetzterZustand) return false;
    FLetzterZustand = Key;
    return Ansage(Text);
}

QString LautstaerkeAnsage(const QString& Ausgabe, int Prozent)
{
    // The final % has no digit after it, so arg leaves it: Playlist and 78 give Playlist 78 %.
    return QStringLiteral("%1 %2 %").arg(Ausgabe).arg(Prozent);
}

QString SchalterAnsage(const QString& Name, bool An)
{
    return Name + (An ? QStringLiteral(" an") : QStringLiteral(" aus"));
}

QString Tausender(qint64 Anzahl)
{
    // Negative counts become 0. Dots go in every three digits from the right, stopping before
    // position 0: 1234567 gives 1234.567, then 1.234.567.
    QString digits = QString::number(Anzahl < 0 ? 0 : Anzahl);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return digits;
}

QString SucheBeendetAnsage(qint64 Anzahl)
{
    return (Anzahl == 1 ? QStringLiteral("Suche beendet: %1 Audiodatei gefunden")
                        : QStringLiteral("Suche beendet: %1 Audiodateien gefunden"))
        .arg(Tausender(Anzahl));
}

QString SucheLaeuftAnsage(qint64 Anzahl)
{
    return (Anzahl == 1 ? QStringLiteral("%1 Audiodatei gefunden")
                        : QStringLiteral("%1 Audiodateien gefunden"))
        .arg(Tausender(Anzahl));
}

QString Bestaetigung(TBestaetigung Was, const QString& Name)
{
    using B = TBestaetigung;
    switch (Was) {
    case B::Angehaengt:
        return QStringLiteral("%1 an die Playlist angehängt").arg(Name);
    case B::Eingefuegt:
        return QStringLiteral("%1 in die Playlist eingefügt").arg(Name);
    case B::Kopiert:
        return QStringLiteral("%1 kopiert").arg(Name);
    case B::Ausgeschnitten:
        return QStringLiteral("%1 ausgeschnitten").arg(Name);
    case B::Gespeichert:
        return QStringLiteral("Playlist gespeichert: %1").arg(Name);
    case B::Vorhoeren:
        return QStringLiteral("Headset: %1").arg(Name);
    case B::HeadsetPause:
        return QStringLiteral("Headset pausiert");
    case B::HeadsetWeiter:
        return QStringLiteral("Headset spielt weiter");
    case B::HeadsetGestoppt:
        return QStringLiteral("Headset gestoppt");
    case B::Position:
        return QStringLiteral("Position %1").arg(Name);
    case B::HeadsetPosition:
        return QStringLiteral("Headset-Position %1").arg(Name);
    case B::Geraet:
        return Name;
    case B::Standard:
        return QStringLiteral("Standardeinstellungen wiederhergestellt");
    case B::KeineEffekte:
        return QStringLiteral("Keine Effekte vorhanden");
    case B::EffektFehler:
        return QStringLiteral("Effekt konnte nicht abgespielt werden");
    case B::TitelHinzu:
        return QStringLiteral("%1 Titel hinzugefügt").arg(Name);
    case B::KopierenFertig:
        return QStringLiteral("Kopieren fertig");
    case B::KopierenAbbruch:
        return QStringLiteral("Kopieren abgebrochen");
    case B::NichtAktiviert:
        return QStringLiteral("nicht aktiviert");
    }
    // Reached only for a value outside the enum; Ansage then rejects the empty text.
    return {};
}

} // namespace sonavo::speech

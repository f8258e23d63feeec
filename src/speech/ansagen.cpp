#include "speech/ansagen.h"

#include "speech/srd_manager.h"

namespace sonavo::speech {

bool TAnsagen::Ansage(const QString& Text)
{
    return FEnabled && !Text.isEmpty() && FManager.Output(Text, false);
}

bool TAnsagen::Zustand(const QString& Text)
{
    if (Text == FLetzterZustand) return false;
    FLetzterZustand = Text;
    return Ansage(Text);
}

QString LautstaerkeAnsage(const QString& Ausgabe, int Prozent)
{
    return QStringLiteral("%1 %2 %").arg(Ausgabe).arg(Prozent);
}

QString SchalterAnsage(const QString& Name, bool An)
{
    return Name + (An ? QStringLiteral(" an") : QStringLiteral(" aus"));
}

QString SucheBeendetAnsage(qint64 Anzahl)
{
    QString digits = QString::number(Anzahl < 0 ? 0 : Anzahl);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return (Anzahl == 1 ? QStringLiteral("Suche beendet: %1 Audiodatei gefunden")
                        : QStringLiteral("Suche beendet: %1 Audiodateien gefunden"))
        .arg(digits);
}

} // namespace sonavo::speech

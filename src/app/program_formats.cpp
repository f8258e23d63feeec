/*
 * Produces German date, time, month and day texts for the whole process from one static
 * German/Germany QLocale. Short names lose a trailing dot, and the January and March names are
 * replaced by fixed forms.
 */
#include "program_formats.h"

#include <QLocale>

namespace sonavo::app {

namespace {
const QLocale& German()
{
    // A function-local static, built once on first use; C++ makes its initialisation thread-safe.
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString WithoutDot(QString s)
{
    // Removes at most one trailing dot; for example "Mo." becomes "Mo".
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}
} // namespace

QString ShortMonthName(int month)
{
    // Three letters, as the short month names have always read in this program.
    const QString name = WithoutDot(German().monthName(month, QLocale::ShortFormat)).left(3);
    // The comparisons ignore case, so "Jan" or "JAN" gives "Jän", and "Mrz" or "Mär" gives "Mär".
    if (name.compare(QLatin1String("JAN"), Qt::CaseInsensitive) == 0) return QStringLiteral("Jän");
    if (name.compare(QLatin1String("MRZ"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("MÄR"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Mär");
    return name;
}

QString LongMonthName(int month)
{
    const QString name = German().monthName(month, QLocale::LongFormat);
    return name.compare(QLatin1String("JANUAR"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Jänner") : name;
}

QString ShortDayName(int day)
{
    return WithoutDot(German().dayName(day, QLocale::ShortFormat));
}

QString DateText(const QDate& date)
{
    // An invalid date gives an empty text rather than Qt's formatting of it.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString TimeText(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("hh:mm")) : QString();
}

void SetProgramLocale()
{
    QLocale::setDefault(German());
}

} // namespace sonavo::app

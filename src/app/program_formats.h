#pragma once
// Process-wide date and time texts: "dd.mm.yyyy", "hh:mm", and the month names "Jän", "Mär", "Jänner".
#include <QDate>
#include <QString>
#include <QTime>

namespace sonavo::app {

QString ShortMonthName(int month); // 1..12
QString LongMonthName(int month);
QString ShortDayName(int day); // 1 Monday .. 7 Sunday
QString DateText(const QDate& date);
QString TimeText(const QTime& time);
// Makes German the default locale of the process (Qt's own texts and number formats).
void SetProgramLocale();

} // namespace sonavo::app

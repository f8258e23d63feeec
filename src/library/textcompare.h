#pragma once

#include <QLocale>
#include <QString>

namespace sonavo::library {

// Locale-aware comparison that ignores case (the library's sort and search order). The sign of the
// result gives the order. Safe to call from several threads at once.
int CompareText(const QString& a, const QString& b);

// Chooses the locale of CompareText; the default is QLocale() at first use. Call it before any
// thread compares (at start, or in tests).
void SetCompareLocale(const QLocale& locale);

} // namespace sonavo::library

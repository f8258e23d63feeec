#pragma once

#include <QLocale>
#include <QString>

namespace sonavo::library {

// Locale-aware comparison that ignores case (the library's sort and search order). The sign of the
// result gives the order. Safe to call from several threads at once.
int CompareText(const QString& a, const QString& b);

// A 64-bit key of the first characters of s, ordered as CompareText orders the texts: when the
// keys of two texts differ, their order is the order of the texts. False when s does not allow a
// key (its beginning is not plain ASCII, or the language has no fast order); then only
// CompareText decides.
bool TextSortPrefix(const QString& s, quint64& key);

// Chooses the locale of CompareText; the default is QLocale() at first use. Call it before any
// thread compares (at start, or in tests).
void SetCompareLocale(const QLocale& locale);

} // namespace sonavo::library

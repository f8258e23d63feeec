#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <string>

namespace sonavo::library {

// Locale-aware comparison that ignores case (the library's sort and search order). The sign of the
// result gives the order. Safe to call from several threads at once.
int CompareText(QStringView a, QStringView b);
inline int CompareText(const QString& a, const QString& b)
{
    return CompareText(QStringView(a), QStringView(b));
}

// Appends a byte key of s to out: for two texts that both have keys, comparing the keys bytewise
// (a key that is the beginning of a longer one goes first) gives the order of CompareText. False,
// with nothing appended, when s has no key (a character outside plain ASCII, or a language
// without a fast order); then only CompareText decides. The empty text has the empty key.
bool AppendTextSortKey(QStringView s, std::string& out);

struct CompareSetup;
// Makes the keys of AppendTextSortKey for many texts in a row, in the order in force when it was
// made.
class TTextKeys
{
public:
    TTextKeys();
    ~TTextKeys();
    bool Append(QStringView s, std::string& out) const;

private:
    std::shared_ptr<const CompareSetup> FSetup;
};

// Chooses the locale of CompareText; the default is QLocale() at first use. Call it before any
// thread compares (at start, or in tests).
void SetCompareLocale(const QLocale& locale);

} // namespace sonavo::library

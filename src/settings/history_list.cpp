/*
 * Keeps a bounded, most-recent-first list of texts and mirrors it into an INI section as numbered
 * "History<n>" keys. AddString is the only way entries enter the list, so trimming, removal of
 * duplicates and the length limit also apply to loaded entries. LoadFromStream feeds the keys in
 * reverse so that the stored order comes back.
 */
#include "settings/history_list.h"

#include "settings/ini_file.h"

#include <QRegularExpression>

namespace sonavo::settings {

THistoryList::THistoryList(int maxLen)
{
    SetMaxLen(maxLen);
}

void THistoryList::AddString(const QString& AString)
{
    const QString text = trimBlanks(AString);
    if (text.isEmpty()) return;
    // Removing before prepending keeps each text at most once. With the list {a, b, c}, adding b
    // gives {b, a, c}.
    FItems.removeAll(text);
    FItems.prepend(text);
    while (FItems.size() > FMaxLen)
        FItems.removeLast();
}

void THistoryList::SetMaxLen(int Value)
{
    if (Value <= 0) return;
    FMaxLen = Value;
    while (FItems.size() > FMaxLen)
        FItems.removeLast();
}

std::optional<QString> THistoryList::Entry(int index) const
{
    if (index < 0 || index >= FItems.size()) return std::nullopt;
    return FItems[index];
}

void THistoryList::SaveToStream(IniFile& Ini, const QString& IniSection, bool ClearS) const
{
    // Keys are numbered from 1 in list order, so entry 0 goes to History1.
    for (int i = 0; i < FItems.size(); ++i)
        Ini.writeString(IniSection, QStringLiteral("History%1").arg(i + 1), FItems[i]);
    if (!ClearS) return;
    // Every numbered key past the list goes, also behind a gap: none of them would ever be read again.
    static const QRegularExpression numbered(QStringLiteral("^history([0-9]+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const QString& key : Ini.keys(IniSection)) {
        const auto match = numbered.match(key);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qlonglong n = match.captured(1).toLongLong(&ok);
        // A key counts as written only if its digits are exactly the number's own spelling and the
        // number lies in 1..Count. So "History01", "History0" and "History9" with three entries
        // are all deleted.
        const bool written = ok && n >= 1 && n <= FItems.size() && match.captured(1) == QString::number(n);
        if (!written) Ini.deleteKey(IniSection, key);
    }
}

void THistoryList::LoadFromStream(const IniFile& Ini, const QString& IniSection)
{
    // Keys above FMaxLen are never read, and a missing or blank key is simply skipped, because
    // AddString ignores empty text.
    for (int n = FMaxLen; n >= 1; --n) {
        const QString value = Ini.readString(IniSection, QStringLiteral("History%1").arg(n), QString());
        if (!value.isEmpty()) AddString(value);
    }
}

} // namespace sonavo::settings

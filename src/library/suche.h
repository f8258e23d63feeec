#pragma once
// The library search: the conditions of the search dialog tested against one entry.
#include "library/audiofile.h"

#include "settings/dialog_settings.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace sonavo::library {

using settings::TSearchSettings;

// Where a search starts: from the selection, from the item after it, or backwards from the item
// before it (the numbers the search menu items carry).
enum TSearchOpt : quint8
{
    soNew = 0,
    soNext = 1,
    soBack = 2,
};

// Whether the settings hold any condition (what forward and backward searching need).
bool IsSearchSettings(const TSearchSettings& aSettings);

// The settings prepared once for a walk over many entries: texts lower-cased unless the case
// matters, the terms split into words.
class TSearchMatcher
{
public:
    explicit TSearchMatcher(const TSearchSettings& aSettings);
    bool Matches(const TAudioFile& aEntry) const;

private:
    bool Contains(QStringView aHaystack, const QString& aNeedle) const;
    bool FCaseSensitive = false;
    bool FTerms = false;
    QStringList FWords;
    QString FInterpret, FTitel, FAlbum;
    int FJahr = 0;
};

// The searched texts of all entries in display order, lower-cased into one UTF-8 buffer (artist,
// title, album and the year as the search reads it, each ended by a zero byte), so that a search
// that visits every entry runs through memory once instead of through a million small strings.
// It only sorts entries out: every entry it lets through is checked with TSearchMatcher, so the
// results are those of the matcher. Built for one list; any change of the list or its texts makes it
// stale. It can be built in steps (Extend), so that a worker can build it while holding the
// library's lock only briefly; until then it covers the first Count() entries.
class TSearchTexts
{
public:
    TSearchTexts();
    explicit TSearchTexts(const std::vector<TAudioFile*>& aEntries);
    int Count() const { return FCount; }
    // Adds the next entries of aEntries (the list it is built from), at most aMax; true once all of
    // them are in.
    bool Extend(const std::vector<TAudioFile*>& aEntries, int aMax);
    // The first (or with aLast the last) entry of aEntries (the list it was built from) in
    // aLow..aHigh that matches, or -1; entries beyond Count() are not looked at.
    int Find(const std::vector<TAudioFile*>& aEntries, const TSearchSettings& aSettings, int aLow, int aHigh,
             bool aLast) const;
    // Bytes held (for measuring).
    size_t MemoryBytes() const;

private:
    struct Query;
    int FindFirst(const std::vector<TAudioFile*>& aEntries, const Query& aQuery, int aLow, int aHigh) const;
    bool Candidate(const Query& aQuery, int aIndex) const;
    std::string FBytes;
    void MakeUnusable();
    std::vector<quint32> FOffsets; // start of each entry, and the end
    std::vector<int> FOwnTexts;    // entries with a broken UTF-16 text: left empty here, matched whole
    int FCount = 0;
    bool FUsable = true; // false when the texts do not fit 32-bit offsets
};

// Lower case of one UTF-16 unit as the search compares texts (the simple case mapping, the same
// for the texts and the settings).
QString SearchLower(QStringView s);

} // namespace sonavo::library

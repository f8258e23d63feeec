#pragma once
// The library search: the conditions of the search dialog tested against one entry.
#include "library/audiofile.h"

#include "settings/dialog_settings.h"

#include <QString>
#include <QStringList>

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

// Lower case of one UTF-16 unit as the search compares texts (the simple case mapping, the same
// for the texts and the settings).
QString SearchLower(QStringView s);

} // namespace sonavo::library

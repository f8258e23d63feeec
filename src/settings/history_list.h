#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The recently used library and playlist files, most recent first (the window shows them as the
// last entries of its "&Mediathek" and "&Playlist" menus).
namespace sonavo::settings {

class IniFile;

class THistoryList
{
public:
    explicit THistoryList(int maxLen = 5);
    virtual ~THistoryList() = default;

    // Puts the trimmed text at the top; an equal entry (exact comparison) moves there. Blank text is ignored.
    void AddString(const QString& AString);
    // Values of 0 or below are ignored; otherwise entries beyond the new maximum are dropped.
    void SetMaxLen(int Value);
    int MaxLen() const { return FMaxLen; }

    int Count() const { return int(FItems.size()); }
    const QString& operator[](int index) const { return FItems[index]; }
    // The entry at `index`, nothing when it is outside the list.
    std::optional<QString> Entry(int index) const;
    const QStringList& Strings() const { return FItems; }
    void Clear() { FItems.clear(); }

    // Writes "History1" (most recent) upward into the section; with ClearS every further "History<n>"
    // key of the section is removed, so that a longer old list leaves nothing behind.
    void SaveToStream(IniFile& Ini, const QString& IniSection, bool ClearS) const;
    // Reads "History<MaxLen>" down to "History1" into the list, so that "History1" ends at the top and
    // entries already listed move to their stored position.
    void LoadFromStream(const IniFile& Ini, const QString& IniSection);

private:
    QStringList FItems;
    int FMaxLen = 5;
};

// The list as the two menus show it.
using THistoryMenuList = THistoryList;

// The section names of the two lists in the settings file.
inline constexpr const char* HistoryMedienBibSection = "HistoryMedienBib";
inline constexpr const char* HistoryPlaylistSection = "HistoryPlaylist";

} // namespace sonavo::settings

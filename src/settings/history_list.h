#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QObject;

// The recently used library and playlist files, most recent first, and their entries at the end of
// the "&Mediathek" and "&Playlist" menus.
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

class THistoryMenuList : public THistoryList
{
public:
    using THistoryList::THistoryList;

    // A new action for entry `Index`: caption "&<n> <file name>", data = Index, `OnClickProc` run
    // on a click. An index outside the list gives an action without caption.
    QAction* GetMenuItem(int Index, QObject* parent, const std::function<void()>& OnClickProc) const;
};

// The name that marks the history actions (and the library menu's separator) of a menu.
inline constexpr const char* HistoryItemName = "thistory";

// Which of the two menus a history belongs to.
enum class THistoryMenuKind
{
    Mediathek, // entries before the menu's last two items, followed by a separator of their own
    Playlist   // entries appended at the end of the menu
};

// Rebuilds the history entries of `menu`: removes every action named "thistory..." and adds one per
// entry of `list`. A click hands the entry's file name (as listed at the moment of the click) to
// `onOpen`. `enabled`: the library menu's entries are disabled while a library job runs.
void FillHistoryMenu(QMenu* menu, const THistoryMenuList& list, THistoryMenuKind kind, bool enabled,
                     const std::function<void(const QString& fileName)>& onOpen);
// Enables or disables every history action of `menu` (the library menu when it opens).
void SetHistoryItemsEnabled(QMenu* menu, bool enabled);

// The messages of a click on an entry whose file no longer exists.
QString MediathekExistiertNichtText(const QString& fileName);
QString PlaylistExistiertNichtText(const QString& fileName);

// The section names of the two lists in the settings file.
inline constexpr const char* HistoryMedienBibSection = "HistoryMedienBib";
inline constexpr const char* HistoryPlaylistSection = "HistoryPlaylist";

} // namespace sonavo::settings

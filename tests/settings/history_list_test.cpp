/*
 * Checks THistoryList: how added entries are ordered, trimmed and capped, and how entries stored
 * as numbered keys in an IniFile section are merged on load and written back with stale keys
 * removed.
 */
#include "settings/history_list.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>

using namespace sonavo::settings;

namespace {

TEST(HistoryList, AddingKeepsTheMostRecentFirst)
{
    struct Case
    {
        const char* name;
        QStringList added;
        QStringList expected;
    };
    // Each case starts from an empty list. Together they show the cap of five dropping the oldest
    // entry, a repeated entry moving to the top instead of being listed twice, blanks being
    // ignored, and trimming before comparing, while the comparison itself keeps case.
    const Case cases[] = {
        {"most recent first", {"/a", "/b"}, {"/b", "/a"}},
        {"a sixth drops the oldest", {"/1", "/2", "/3", "/4", "/5", "/6"}, {"/6", "/5", "/4", "/3", "/2"}},
        {"a listed one moves to the top", {"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b"}},
        {"blanks do nothing", {"/a", "   ", ""}, {"/a"}},
        {"trimmed before comparing", {"/a", "  /a  ", "/b "}, {"/b", "/a"}},
        {"case makes two entries", {"/Musik/A.m3u", "/musik/a.m3u"}, {"/musik/a.m3u", "/Musik/A.m3u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THistoryList list;
        for (const QString& s : c.added)
            list.AddString(s);
        EXPECT_EQ(list.Strings(), c.expected);
    }
}

TEST(HistoryList, MaxLen)
{
    THistoryList list;
    EXPECT_EQ(list.MaxLen(), 5);
    for (const char* s : {"/1", "/2", "/3", "/4"})
        list.AddString(s);
    // Zero and negative lengths are ignored, so the length stays at five.
    list.SetMaxLen(0);
    list.SetMaxLen(-3);
    EXPECT_EQ(list.MaxLen(), 5);
    // Shrinking keeps the newest entries: of /4, /3, /2, /1 only /4 and /3 remain.
    list.SetMaxLen(2);
    EXPECT_EQ(list.Strings(), (QStringList{"/4", "/3"}));
    EXPECT_EQ(list.Entry(1), "/3");
    EXPECT_EQ(list.Entry(2), std::nullopt);
    EXPECT_EQ(list.Entry(-1), std::nullopt);
}

TEST(HistoryList, StoredEntriesLoadAndStaleKeysGo)
{
    IniFile ini =
        IniFile::fromBytes(QByteArray("[HistoryPlaylist]\nHistory1=/1\nHistory2=/2\nhistory3=\nHISTORY4=/4\n"
                                      "History5=/5\nHistory6=/6\nHistory7=/7\nHistory9=/9\nHistory05=/x\n"
                                      "Other=keep\n"));
    THistoryList list;
    list.AddString("/4"); // already listed (the playlist loaded at start): takes its stored place
    list.AddString("/new");
    list.LoadFromStream(ini, "historyplaylist");
    // Entries added before the load follow the loaded ones. An entry that was already stored takes
    // its stored place instead.
    EXPECT_EQ(list.Strings(), (QStringList{"/1", "/2", "/4", "/5", "/new"}));

    list.SaveToStream(ini, "HistoryPlaylist", false);
    EXPECT_TRUE(ini.valueExists("HistoryPlaylist", "History7"));
    list.AddString("/2");
    list.SetMaxLen(3);
    // With true, History keys beyond the list are removed and other keys stay. After adding /2 and
    // capping at three, the list is /2, /1, /4.
    list.SaveToStream(ini, "HistoryPlaylist", true);
    EXPECT_EQ(ini.keys("HistoryPlaylist"), (QStringList{"History1", "History2", "History3", "Other"}));
    EXPECT_EQ(ini.readString("HistoryPlaylist", "History1", {}), "/2");
    EXPECT_EQ(ini.readString("HistoryPlaylist", "History3", {}), "/4");

    THistoryList empty;
    empty.SaveToStream(ini, "HistoryPlaylist", true);
    EXPECT_EQ(ini.keys("HistoryPlaylist"), QStringList{"Other"});
}

} // namespace

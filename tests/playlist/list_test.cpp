// The playlist's list operations: indexes that follow the entries, the duration sum, the events.
#include <gtest/gtest.h>

#include "library/textcompare.h"
#include "playlist/playlist.h"

using namespace sonavo::playlist;
using sonavo::library::at_File;

namespace {

// Builds a file-type record on the heap whose path is folder plus name; the duration defaults to
// 10, so fill(pl, 5) sums to 50.
std::unique_ptr<TAudioFile> rec(const QString& folder, const QString& name, const QString& artist,
                                const QString& titel, int dauer = 10)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->SetPfad(folder + name);
    f->SetArtist(artist);
    f->SetTitel(titel);
    f->SetDauer(dauer);
    // Comes after every setter so that the text built from the fields matches them;
    // ChangeEigenschaften below checks that this text follows a new artist.
    f->UpdateAudioDataString();
    return f;
}

// Entries named "0".."n-1" by title.
void fill(TPlaylist& pl, int n)
{
    // Titles and file names carry the position, so after any reordering titles() shows where each
    // original entry went.
    for (int i = 0; i < n; ++i)
        pl.Add(rec(QStringLiteral("/m/"), QStringLiteral("%1.mp3").arg(i), {}, QString::number(i), 10));
}

// Joins the titles in list order, so a whole order can be compared as one string such as
// "t1,t3,t2".
QString titles(const TPlaylist& pl)
{
    QStringList t;
    for (int i = 0; i < pl.Count(); ++i)
        t << pl.Playlist(i)->Titel();
    return t.join(u',');
}

TEST(PlaylistList, DeleteInsertExchangeMoveTheIndexes)
{
    // a is the index for delete and insert and the first index for exchange; b is read only by
    // exchange.
    struct Case
    {
        const char* op;
        int a, b;
        int index1, index2; // before
        int want1, want2;
    };
    // Each case starts from five entries, 0 to 4. For example, insert at 2 with indexes 2 and 1
    // pushes the current entry to 3, so index1 follows it to 3 while index2, which is before the
    // insert, stays 1.
    const Case cases[] = {
        {"delete", 1, 0, 3, 2, 2, 1},   // before both
        {"delete", 3, 0, 3, 2, 3, 2},   // the current entry: the index names the following one
        {"delete", 4, 0, 4, 3, 3, 3},   // the current and last entry: the new last one
        {"delete", 4, 0, 2, 1, 2, 1},   // after both
        {"delete", 9, 0, 2, 1, 2, 1},   // out of range
        {"insert", 2, 0, 2, 1, 3, 1},   // at the current entry
        {"insert", 0, 0, 2, 1, 3, 2},   // before both
        {"insert", 9, 0, 2, 1, 2, 1},   // appended
        {"exchange", 2, 4, 2, 4, 4, 2}, // both follow their entries
        {"exchange", 0, 1, 2, 3, 2, 3}, {"exchange", 2, 2, 2, 1, 2, 1}, {"exchange", 2, 7, 2, 1, 2, 1},
    };
    for (const Case& c : cases) {
        TPlaylist pl(nullptr);
        fill(pl, 5);
        // Cleared so that the check on Changed below sees only the effect of the one operation.
        pl.SetChanged(false);
        pl.SetPlayingIndex1(c.index1);
        pl.SetPlayingIndex2(c.index2);
        const std::string op = c.op;
        if (op == "delete")
            pl.Delete(c.a);
        else if (op == "insert")
            pl.Insert(c.a, rec(QStringLiteral("/n/"), QStringLiteral("x.mp3"), {}, QStringLiteral("x")));
        else
            pl.Exchange(c.a, c.b);
        EXPECT_EQ(pl.PlayingIndex1(), c.want1) << op << c.a;
        EXPECT_EQ(pl.PlayingIndex2(), c.want2) << op << c.a;
        // Only these cases are expected to leave Changed false: a delete past the five entries,
        // and an exchange with itself or with a second index past the end. An insert at 9 appends
        // and still counts as a change.
        const bool noop = (op == "delete" && c.a >= 5) || (op == "exchange" && (c.a == c.b || c.b >= 5));
        EXPECT_EQ(pl.Changed(), !noop) << op << c.a;
    }
}

TEST(PlaylistList, DurationSumAndEvents)
{
    TPlaylist pl(nullptr);
    QStringList log;
    // Each handler appends to one log, so the joined log at the end checks both which events fire
    // and their order.
    pl.OnAddItem = [&](const TAudioFile& f) { log << "add " + f.Titel(); };
    pl.OnInsertItem = [&](int i, const TAudioFile&) { log << QStringLiteral("insert %1").arg(i); };
    pl.OnDeleteItem = [&](int i) { log << QStringLiteral("delete %1").arg(i); };
    pl.OnExchangeItem = [&](int a, int b) { log << QStringLiteral("exchange %1 %2").arg(a).arg(b); };
    pl.OnClear = [&] { log << "clear"; };
    pl.Add(rec("/m/", "a.mp3", "", "a", 100));
    pl.Add(rec("/m/", "b.mp3", "", "b", 20));
    pl.Insert(0, rec("/m/", "c.mp3", "", "c", 3));
    // The insert puts c first, giving c, a, b with 3 + 100 + 20 = 123.
    EXPECT_EQ(pl.PlaylistDauer(), 123);
    // Turns c, a, b into b, a, c, so deleting index 1 removes a and leaves 20 + 3 = 23.
    pl.Exchange(0, 2);
    pl.Delete(1);
    EXPECT_EQ(pl.PlaylistDauer(), 23);
    pl.Delete(0);
    pl.Delete(0); // the last one: Clear
    EXPECT_EQ(pl.PlaylistDauer(), 0);
    // The third delete shows up as "clear" and not as a third delete event.
    EXPECT_EQ(log.join(u';'), QStringLiteral("add a;add b;insert 0;exchange 0 2;delete 1;delete 0;clear"));
    // Emptying the list resets the playing index to -1.
    EXPECT_EQ(pl.PlayingIndex1(), -1);
}

TEST(PlaylistList, ChangeEigenschaften)
{
    TPlaylist pl(nullptr);
    pl.Add(rec("/m/", "a.mp3", "Art", "Tit"));
    pl.Playlist(0)->SetAlbum("Alb");
    pl.Playlist(0)->SetYear("1999");
    pl.SetChanged(false);
    // Same values as stored: nothing to change, so the result is false.
    EXPECT_FALSE(pl.ChangeEigenschaften(0, "Art", "Tit", "Alb", "1999"));
    // An index past the only entry also gives false, and neither call sets Changed.
    EXPECT_FALSE(pl.ChangeEigenschaften(1, "X", "Y", "", ""));
    EXPECT_FALSE(pl.Changed());
    EXPECT_TRUE(pl.ChangeEigenschaften(0, "Neu", "Tit", "Alb", "1999"));
    EXPECT_TRUE(pl.Changed());
    EXPECT_EQ(pl.Playlist(0)->Artist(), "Neu");
    EXPECT_TRUE(pl.Playlist(0)->AudioDataString().contains("Neu"));
    // A negative index gives a null pointer rather than an entry.
    EXPECT_EQ(pl.Playlist(-1), nullptr);
}

TEST(PlaylistList, SortModes)
{
    // Fixes the collation for text compares, so the orders expected below do not depend on the
    // machine's locale.
    sonavo::library::SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        int modus;
        const char* want;
    };
    // The expected orders match the paths compared without case (/b/z, /B/zz, /c/a), then the
    // artists (Alpha, alpha, zeta), then the titles.
    for (const Case& c : {Case{1, "t1,t3,t2"}, Case{2, "t2,t3,t1"}, Case{3, "t1,t2,t3"}}) {
        TPlaylist pl(nullptr);
        pl.Add(rec("/b/", "z.mp3", "zeta", "t1"));
        pl.Add(rec("/c/", "a.mp3", "Alpha", "t2"));
        pl.Add(rec("/B/", "zz.mp3", "alpha", "t3"));
        pl.SetPlayingIndex1(2);
        pl.SetPlayingIndex2(1);
        pl.SetChanged(false);
        pl.SortListe(c.modus);
        EXPECT_EQ(titles(pl), QString::fromLatin1(c.want)) << c.modus;
        // After sorting in any of these modes, index1 is 0 and index2 is -1, whatever they were
        // before.
        EXPECT_EQ(pl.PlayingIndex1(), 0);
        EXPECT_EQ(pl.PlayingIndex2(), -1);
        EXPECT_TRUE(pl.Changed());
    }
    TPlaylist pl(nullptr);
    fill(pl, 30);
    // A fixed seed makes mode 4's shuffle repeatable, so the inequality below cannot fail by
    // chance on one run and pass on the next.
    pl.SeedRandom(3);
    pl.SortListe(4);
    QStringList t = titles(pl).split(u',');
    QStringList want;
    for (int i = 0; i < 30; ++i)
        want << QString::number(i);
    EXPECT_NE(t, want); // fixed seed: the order changed
    // Sorted by number, because text order would put "10" before "2"; equality with 0..29 proves
    // the shuffle lost and duplicated nothing.
    std::sort(t.begin(), t.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(t, want);
}

} // namespace

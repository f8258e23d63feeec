// The library search over the display order: conditions, terms, case and the walk with its wrap.
#include "fake_volumes.h"
#include "library/medienbib.h"
#include "library/suche.h"
#include "library/textcompare.h"
#include "test_entries.h"

#include <gtest/gtest.h>

using namespace sonavo::library;
using sonavo::library::test::FakeVolumes;

namespace {

TSearchSettings terms(const QString& t, bool caseSensitive = false)
{
    TSearchSettings s;
    s.Begriffe = t;
    s.CBoxGrossKlein = caseSensitive;
    return s;
}

TSearchSettings fields(const QString& artist, const QString& title, const QString& album, int year,
                       bool caseSensitive = false)
{
    TSearchSettings s;
    s.Interpret = artist;
    s.Titel = title;
    s.Album = album;
    s.Jahr = year;
    s.CBoxGrossKlein = caseSensitive;
    return s;
}

TAudioFile* song(const QString& path, const QString& artist, const QString& title, const QString& album,
                 const QString& year)
{
    TAudioFile* f = test::entry(path, artist, title, album);
    f->SetYear(year);
    f->UpdateAudioDataString();
    return f;
}

class SucheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
        TMedienBib::SetSortSetting(1); // artist, title
        volumes.add("/", 1);
        // Display order = this order (sorted by artist, then title).
        for (TAudioFile* f : {
                 song("/m/0.mp3", "ABBA", "Waterloo", "Waterloo", "1974"),                               // 0
                 song("/m/1.mp3", "Bob Marley", "Exodus", "Exodus", "1977"),                             // 1
                 song("/m/2.mp3", "Queen", "Bohemian Rhapsody", "Night at the Opera", "1975"),           // 2
                 song("/m/3.mp3", "Sting", "Desert Rose", "Brand New Day", "1999"),                      // 3
                 song("/m/4.mp3", "The Beatles", "Help!", "Help!", "1965"),                              // 4
                 song("/m/5.mp3", "The Beatles", "Yesterday", "Yesterday and Today", ""),                // 5
                 song("/m/6.mp3", "Zaz", "Je veux", "Zaz", "2019"),                                      // 6
                 song("/m/7.mp3", "Ärzte", "Schrei nach Liebe", "Die Bestie in Menschengestalt", "x93"), // 7
             })
            bib.AddToUpdateList(f);
        bib.NewFilesUpdate(false);
        bib.WaitForJob();
        ASSERT_EQ(bib.AudioListe(7)->Artist(), "Zaz"); // "Ärzte" sorts as "Arzte"
    }
    // Every hit a walk visits, as F3 would: first soNew, then soNext from each hit.
    FakeVolumes volumes;
    TMedienBib bib;
};

} // namespace

TEST_F(SucheTest, HitsFromTheFirstEntry)
{
    // Display order after sorting: ABBA, Ärzte, Bob Marley, Queen, Sting, Beatles x2, Zaz.
    ASSERT_EQ(bib.AudioListe(1)->Artist(), "Ärzte");
    struct Case
    {
        const char* name;
        TSearchSettings settings;
        std::vector<int> hits; // every hit from 0 forwards
    };
    const std::vector<Case> cases{
        {"all words somewhere", terms("beatles help"), {5}},
        {"words in any order and field", terms("help beatles"), {5}},
        {"runs of blanks are one separator", terms("  beatles   help  "), {5}},
        {"a word missing everywhere", terms("beatles yesterday help x"), {}},
        {"year as a word", terms("1975"), {3}},
        {"part of a year", terms("19"), {0, 2, 3, 4, 5, 7}}, // 2019 too; x93 reads as 0
        {"0 matches entries without a year (and 2019)", terms("0"), {1, 6, 7}},
        {"case ignored", terms("abba"), {0}},
        {"case kept", terms("abba", true), {}},
        {"case kept, exact", terms("ABBA", true), {0}},
        {"umlaut lowered", terms("ärzte"), {1}},
        {"umlaut upper", terms("ÄRZTE"), {1}},
        {"artist condition", fields("beat", "", "", 0), {5, 6}},
        {"album condition ignores other fields", fields("", "", "help", 0), {5}},
        {"artist and title", fields("beat", "yes", "", 0), {6}},
        {"album", fields("", "", "opera", 0), {3}},
        {"year only", fields("", "", "", 1999), {4}},
        {"year 0 is any", fields("sting", "", "", 0), {4}},
        {"year must equal", fields("sting", "", "", 1998), {}},
        {"fields ignored when terms are set",
         [] {
             TSearchSettings s = terms("zaz");
             s.Interpret = "queen";
             s.Jahr = 1975;
             return s;
         }(),
         {7}},
        {"case kept for fields", fields("the beatles", "", "", 0, true), {}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (int at = bib.Suche(c.settings, 0, soNew); at >= 0; at = bib.Suche(c.settings, at, soNext))
            got.push_back(at);
        EXPECT_EQ(got, c.hits) << c.name;
    }
}

TEST_F(SucheTest, WalksAndWrapsAsTheCommandsDo)
{
    const TSearchSettings abba = terms("abba");       // only item 0
    const TSearchSettings zaz = terms("zaz");         // only item 7
    const TSearchSettings beatles = terms("beatles"); // items 5 and 6
    struct Case
    {
        const char* name;
        TSearchSettings settings;
        int start;
        TSearchOpt opt;
        int hit;
    };
    const std::vector<Case> cases{
        {"new search starts at the selection", beatles, 5, soNew, 5},
        {"new search from 6 wraps to 5", beatles, 7, soNew, 5},
        {"new search from 5 wraps once to 0", abba, 5, soNew, 0},
        {"new search from 0 goes to the end once", zaz, 0, soNew, 7},
        {"next skips the selection", beatles, 5, soNext, 6},
        {"next from the last finds nothing", beatles, 7, soNext, -1},
        {"next never wraps", abba, 3, soNext, -1},
        {"back skips the selection", beatles, 6, soBack, 5},
        {"back from the first finds nothing", abba, 0, soBack, -1},
        {"back never wraps", zaz, 3, soBack, -1},
        {"back reaches item 0", abba, 7, soBack, 0},
        {"start outside the list", abba, 8, soNew, -1},
        {"no selection", abba, -1, soNew, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bib.Suche(c.settings, c.start, c.opt), c.hit) << c.name;
}

TEST_F(SucheTest, EmptyLibraryFindsNothing)
{
    TMedienBib empty;
    EXPECT_EQ(empty.Suche(terms("a"), 0, soNew), -1);
    EXPECT_EQ(empty.Suche(terms("a"), 0, soBack), -1);
}

TEST(IsSearchSettings, AnyConditionCounts)
{
    EXPECT_FALSE(IsSearchSettings({}));
    TSearchSettings caseOnly;
    caseOnly.CBoxGrossKlein = true;
    EXPECT_FALSE(IsSearchSettings(caseOnly));
    EXPECT_TRUE(IsSearchSettings(terms("x")));
    EXPECT_TRUE(IsSearchSettings(fields("a", "", "", 0)));
    EXPECT_TRUE(IsSearchSettings(fields("", "t", "", 0)));
    EXPECT_TRUE(IsSearchSettings(fields("", "", "l", 0)));
    EXPECT_TRUE(IsSearchSettings(fields("", "", "", 1)));
    EXPECT_FALSE(IsSearchSettings(fields("", "", "", -1)));
}

TEST(SearchMatcher, FindsTextsAnywhereInLongFields)
{
    // Long fields are scanned eight characters at a time: hits at every place, across the blocks,
    // at the very end, and characters beyond ASCII whose lower case is the letter looked for.
    struct Case
    {
        const char* title;
        const char* word;
        bool caseSensitive;
        bool match;
    };
    const std::vector<Case> cases{
        {"abcdefghijklmnopqrstuvwxyz", "a", false, true},
        {"abcdefghijklmnopqrstuvwxyz", "hij", false, true},   // across the first block's end
        {"abcdefghijklmnopqrstuvwxyz", "XYZ", false, true},   // the last three
        {"abcdefghijklmnopqrstuvwxyz", "xyza", false, false}, // would run past the end
        {"abcdefghijklmnopqrstuvwxyz", "opQ", true, false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "klm", false, true},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz!", "z!", false,
         true},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "zz!", false,
         false},
        {"Die \u00c4rzte in der Stra\u00dfe", "\u00e4rzte", false, true},
        {"Die \u00c4rzte in der Stra\u00dfe", "stra\u00dfe", false, true},
        {"273 \u212a (Kelvin) in a long title", "273 k", false, true}, // KELVIN SIGN lowers to k
        {"\U0001F3B5 music note then text", "then", false, true},
        {"", "a", false, false},
    };
    for (const Case& c : cases) {
        TAudioFile f;
        f.SetTitel(QString::fromUtf8(c.title));
        TSearchSettings s;
        s.Begriffe = QString::fromUtf8(c.word);
        s.CBoxGrossKlein = c.caseSensitive;
        EXPECT_EQ(TSearchMatcher(s).Matches(f), c.match) << c.title << " / " << c.word;
        // The title condition compares the same way.
        TSearchSettings t;
        t.Titel = s.Begriffe;
        t.CBoxGrossKlein = c.caseSensitive;
        EXPECT_EQ(TSearchMatcher(t).Matches(f), c.match) << c.title;
    }
}

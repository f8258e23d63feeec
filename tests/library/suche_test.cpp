// The library search over the display order: conditions, terms, case and the walk with its wrap.
#include "fake_volumes.h"
#include "library/medienbib.h"
#include "library/suche.h"
#include "library/textcompare.h"
#include "test_entries.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sonavo::library;
using sonavo::library::test::FakeVolumes;

namespace {

// Settings with only the free terms (Begriffe) and the case flag set; all field conditions keep
// their defaults.
TSearchSettings terms(const QString& t, bool caseSensitive = false)
{
    TSearchSettings s;
    s.Begriffe = t;
    s.CBoxGrossKlein = caseSensitive;
    return s;
}

// Settings with only the field conditions and the case flag; the free terms stay empty, so these
// fields decide the match.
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

// Sets the year after entry() has already built the display line, so the line is refreshed once
// more.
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
    // The German compare locale and sort setting 1 fix the display order used by every hit number
    // below; the /m/ paths lie on the fake volume added at /.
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
        // The entries go in through the update job; WaitForJob blocks until they are merged and
        // sorted, so the assertion below sees the final order.
        bib.NewFilesUpdate(false);
        bib.WaitForJob();
        // With Ärzte at 1, every later entry moves up by one place: Bob 2, Queen 3, Sting 4, the
        // Beatles 5 and 6, Zaz 7. The hits in the cases use these places.
        ASSERT_EQ(bib.AudioListe(7)->Artist(), "Zaz"); // "Ärzte" sorts as "Arzte"
    }
    // Every hit a walk visits, as F3 would: first soNew, then soNext from each hit.
    FakeVolumes volumes;
    // The library under test, searched through Suche over its display order.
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
             // The free terms take precedence: the artist and year set here would match Queen at
             // 3, yet only Zaz at 7 is expected.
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
        // soNew from 0 gives the first hit, and each soNext from a hit gives the following one
        // until -1. Since soNext never wraps, this collects every hit exactly once, in display
        // order.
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
    // soNew looks at the start itself and wraps once to the front; soNext and soBack skip the
    // start and never wrap. For example, beatles with soNew from 7: 7 is no hit, the search wraps
    // to 0, and the first hit is 5. A start of 8 (the count) or -1 gives -1 for soNew.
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
    // An empty library gives -1 in both directions, even from index 0.
    EXPECT_EQ(empty.Suche(terms("a"), 0, soNew), -1);
    EXPECT_EQ(empty.Suche(terms("a"), 0, soBack), -1);
}

TEST(IsSearchSettings, AnyConditionCounts)
{
    // Default settings are no search, and the case flag alone is not a condition. Terms, artist,
    // title, album or a positive year each count; a year of -1 does not.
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
    // Titles of 26 or more characters span several eight-character blocks. The first z title has
    // its '!' as the last character, and the second has no '!', so "zz!" must miss.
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
        // A bare entry whose only text is the title, so every hit here comes from the title.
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

namespace {

// The first (or last) entry in low..high the matcher accepts, one entry after the other.
int straightSearch(const std::vector<TAudioFile*>& entries, const TSearchSettings& s, int low, int high,
                   bool last)
{
    // One matcher for the whole range. With last set, the walk goes from high down, otherwise from
    // low up, and it returns the first accepted index. If low > high, the loop condition fails at
    // once and the result is -1.
    const TSearchMatcher matcher(s);
    for (int i = last ? high : low; i >= low && i <= high; i += last ? -1 : 1)
        if (matcher.Matches(*entries[size_t(i)])) return i;
    return -1;
}

} // namespace

TEST(SearchTexts, FindsWhatTheMatcherFindsOnAVariedLibrary)
{
    // Texts as tags really hold them: umlauts, ß and ẞ, mixed case, empty fields, signs whose lower
    // case is a plain letter, characters beyond the BMP, a zero unit, a broken surrogate, and years
    // that are no plain numbers.
    const QStringList pieces{"ABBA",    "Ärzte",      "ärzte",     "STRASSE",   "Straße",
                             "STRAẞE",  "mötley",     "Motörhead", "Sigur Rós", "\u212a",
                             "k",       "\U0001F3B5", "x",         "",          "Ü",
                             "ü",       "Love",       "LOVE",      "a b",       QString(QChar(0)) + "z",
                             "ΣΊΣΥΦΟΣ", "σίσυφος",    "İstanbul"};
    // Year texts include an empty one, non-numeric ones, a negative one, a date and one with a
    // leading zero.
    const QStringList years{"", "1975", "x93", "-5", "2001-05-01", "0", "0815", "1999"};
    std::vector<std::unique_ptr<TAudioFile>> owned;
    std::vector<TAudioFile*> entries;
    // A fixed seed gives the same 3000 entries on every run. next(n) drops the lowest eight bits
    // of the new seed and takes the rest modulo n, giving 0..n-1.
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    for (int i = 0; i < 3000; ++i) {
        auto f = std::make_unique<TAudioFile>();
        auto text = [&] {
            // One piece, or one time in three, two pieces joined by a blank.
            return pieces[next(pieces.size())] + (next(3) == 0 ? " " + pieces[next(pieces.size())] : "");
        };
        f->SetArtist(text());
        f->SetTitel(text());
        // Roughly a quarter of the entries get an empty album.
        f->SetAlbum(next(4) == 0 ? QString() : text());
        f->SetYear(years[next(years.size())]);
        // Entries 7, 507, 1007 and so on get a title with an unpaired high surrogate; the range
        // start 507 below begins exactly on one of them.
        if (i % 500 == 7) f->SetTitel(QString("broken ") + QChar(0xD800) + "ü"); // lone surrogate
        entries.push_back(f.get());
        owned.push_back(std::move(f));
    }
    // The copy built in one go over all entries; Count tells how many entries a copy covers.
    const TSearchTexts texts(entries);
    ASSERT_EQ(texts.Count(), 3000);
    // Built in steps (as the worker does), it covers the entries added so far, and whole it finds
    // what the copy made at once finds.
    TSearchTexts stepped;
    // Extend adds at most the given number of entries and returns false while entries remain.
    // After 1001, steps of 777 reach 1778 and 2555 (both false), then 3000 (true).
    ASSERT_FALSE(stepped.Extend(entries, 1001));
    ASSERT_EQ(stepped.Count(), 1001);
    // With only 1001 entries covered, a search over 0..2999 must give the last hit of 0..1000, so
    // entries not yet covered are not searched.
    EXPECT_EQ(stepped.Find(entries, terms("sigur"), 0, 2999, true),
              straightSearch(entries, terms("sigur"), 0, 1000, true));
    while (!stepped.Extend(entries, 777)) {}
    ASSERT_EQ(stepped.Count(), 3000);

    const QStringList words{"abba",
                            "ÄRZTE",
                            "ärzte",
                            "straße",
                            "STRASSE",
                            "ẞ",
                            "ß",
                            "k",
                            "\u212a",
                            "ö",
                            "rós",
                            "🎵",
                            "love",
                            "LOVE",
                            "Love",
                            "a b",
                            "19",
                            "0",
                            "-5",
                            "975",
                            "zqx",
                            "ü ü",
                            "σίσ",
                            "ΣΊΣ",
                            "i̇",
                            "broken ü",
                            QString(QChar(0xD800)),
                            QString(QChar(0)),
                            "e ",
                            "  x  "};
    // For each word and both case modes there are three queries: as terms, as artist, and as title
    // with a random album and a year of 0 or 1975. Each mode then adds year -5 alone, a two-word
    // term, and a query with no condition.
    std::vector<TSearchSettings> queries;
    for (bool caseSensitive : {false, true}) {
        for (const QString& w : words) {
            TSearchSettings t;
            t.Begriffe = w;
            t.CBoxGrossKlein = caseSensitive;
            queries.push_back(t);
            TSearchSettings a;
            a.Interpret = w;
            a.CBoxGrossKlein = caseSensitive;
            queries.push_back(a);
            TSearchSettings fields;
            fields.Titel = w;
            fields.Album = words[next(words.size())];
            fields.Jahr = next(2) == 0 ? 0 : 1975;
            fields.CBoxGrossKlein = caseSensitive;
            queries.push_back(fields);
        }
        TSearchSettings yearOnly;
        yearOnly.Jahr = -5;
        yearOnly.CBoxGrossKlein = caseSensitive;
        queries.push_back(yearOnly);
        TSearchSettings twoWords;
        twoWords.Begriffe = "Love 1975";
        twoWords.CBoxGrossKlein = caseSensitive;
        queries.push_back(twoWords);
        TSearchSettings nothing;
        nothing.CBoxGrossKlein = caseSensitive;
        queries.push_back(nothing);
    }
    for (const TSearchSettings& q : queries) {
        const std::string name = (q.Begriffe + "|" + q.Interpret + "|" + q.Titel + "|" + q.Album + "|" +
                                  QString::number(q.Jahr) + (q.CBoxGrossKlein ? " case" : ""))
                                     .toStdString();
        // Whole list, then walks over ranges in both directions, as the search steps through hits.
        for (bool last : {false, true}) {
            ASSERT_EQ(texts.Find(entries, q, 0, 2999, last), straightSearch(entries, q, 0, 2999, last))
                << name;
            ASSERT_EQ(stepped.Find(entries, q, 0, 2999, last), texts.Find(entries, q, 0, 2999, last)) << name;
        }
        int hits = 0;
        // Steps from hit to hit, up to 40 of them, each search starting just after the previous
        // hit. Every index must equal the straight search's first hit from that index.
        for (int at = texts.Find(entries, q, 0, 2999, false); at >= 0 && hits < 40;
             at = texts.Find(entries, q, at + 1, 2999, false), ++hits)
            ASSERT_EQ(at, straightSearch(entries, q, at, 2999, false)) << name;
        // Ranges start at the front, one after it, just before and on a broken entry, and in the
        // middle. Each ends at most 2000 later, capped at 2999, and is searched in both
        // directions.
        for (int low : {0, 1, 499, 507, 1500}) {
            const int high = std::min(2999, low + next(2000));
            for (bool last : {false, true})
                ASSERT_EQ(texts.Find(entries, q, low, high, last),
                          straightSearch(entries, q, low, high, last))
                    << name << " " << low << ".." << high;
        }
    }
}

TEST_F(SucheTest, FollowsEveryChangeOfTheEntries)
{
    const TSearchSettings zqx = terms("zqx");
    ASSERT_EQ(bib.Suche(zqx, 0, soNew), -1); // the search's copy of the texts is made here
    int index = 2;
    // Index 2 (Bob Marley) gets the title Zqx and keeps 1977, so both searches must now hit it.
    // The copy made by the search above must follow the change.
    ASSERT_TRUE(bib.ChangeEigenschaften(index, {}, "Bob Marley", "Zqx", "Exodus", "1977"));
    EXPECT_EQ(bib.Suche(zqx, 0, soNew), index);
    EXPECT_EQ(bib.Suche(terms("1977"), 0, soNew), index);

    // Once the changed entry is deleted, zqx hits nothing.
    bib.DeleteAudiofile(index, bib.AudioListe(index));
    EXPECT_EQ(bib.Suche(zqx, 0, soNew), -1);

    // AddAudioFile returns the new entry's index, and the search must report exactly that index.
    const int added = bib.AddAudioFile(song("/m/new.mp3", "Aaa", "zqx again", "", "2020"));
    ASSERT_GE(added, 0);
    EXPECT_EQ(bib.Suche(zqx, 0, soNew), added);

    // ZZ Top sorts last under setting 1, so after the merge job its album is hit at Count() - 1.
    bib.AddToUpdateList(song("/m/merged.mp3", "ZZ Top", "La Grange", "Tres Hombres", "1973"));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    EXPECT_EQ(bib.Suche(terms("hombres"), 0, soNew), bib.Count() - 1);

    // Another sort order moves the entries: the hits move with them.
    TMedienBib::SetSortSetting(2);
    // Rebuilding under setting 2 reorders the list; the hit must be the same entry at its new
    // place. The setting is put back afterwards because it is set on the class, not on this
    // library.
    bib.RebuildArtistList({});
    const int zz = bib.Suche(terms("grange"), 0, soNew);
    ASSERT_GE(zz, 0);
    EXPECT_EQ(bib.AudioListe(zz)->Titel(), "La Grange");
    TMedienBib::SetSortSetting(1);

    // After Clear the library is empty, and the search finds nothing.
    bib.Clear();
    EXPECT_EQ(bib.Suche(zqx, 0, soNew), -1);
}

// The window has the copy of the texts built ahead on a worker: a search right after a change (the
// copy not or only partly made) finds what a search after the copy is done finds, and both what
// the entries hold.
TEST(SucheAhead, SearchRightAfterAChangeFindsTheSameHits)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    TMedienBib::SetSortSetting(1);
    FakeVolumes volumes;
    volumes.add("/", 1);
    TMedienBib bib;
    // A worker builds the copy of the texts ahead, so a search right after a change can meet a
    // copy that is partly made or not made at all.
    bib.SetSearchTextsAhead(true);
    // Large enough that the worker needs many steps: a search meets a partly made copy.
    for (int i = 0; i < 40000; ++i)
        bib.AddToUpdateList(song(QString("/m/%1/%2.mp3").arg(i / 100).arg(i),
                                 QString("Artist %1").arg(i / 12),
                                 QString("Title %1 %2").arg(i % 7 == 0 ? "Love" : "Night").arg(i),
                                 QString("Album %1").arg(i / 120), QString::number(1960 + i % 60)));
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    const std::vector<TSearchSettings> queries{terms("zqx"), terms("love 1977"),
                                               fields("artist 99", "", "", 0), fields("", "", "", 2001),
                                               terms("NIGHT 11", true)};
    // Every hit forwards from the first item and backwards from the last, as F3 and Shift+F3 go.
    auto walk = [&bib](const TSearchSettings& s) {
        std::vector<int> hits;
        for (int at = bib.Suche(s, 0, soNew); at >= 0 && hits.size() < 30; at = bib.Suche(s, at, soNext))
            hits.push_back(at);
        hits.push_back(-2);
        for (int at = bib.Suche(s, bib.Count(), soBack); at >= 0 && hits.size() < 60;
             at = bib.Suche(s, at, soBack))
            hits.push_back(at);
        return hits;
    };
    // Builds the same layout from a plain matcher scan over the display order: the first 30 hits,
    // -2, then hits from the end until 60 values.
    auto truth = [&bib](const TSearchSettings& s) {
        const TSearchMatcher matcher(s);
        std::vector<int> all;
        for (int i = 0; i < bib.Count(); ++i)
            if (matcher.Matches(*bib.AudioListe(i))) all.push_back(i);
        std::vector<int> hits;
        for (size_t i = 0; i < all.size() && hits.size() < 30; ++i)
            hits.push_back(all[i]);
        hits.push_back(-2);
        for (size_t i = all.size(); i > 0 && hits.size() < 60; --i)
            hits.push_back(all[i - 1]);
        return hits;
    };
    // The changes, in order: one entry edited, one added, index 17 deleted, then a rebuild under
    // sort setting 2. After the rebuild the setting goes back to 1 without another rebuild, so the
    // order stays that of setting 2.
    const std::vector<std::function<void()>> changes{
        [&] {
            int index = 5000;
            ASSERT_TRUE(bib.ChangeEigenschaften(index, {}, "Artist zqx", "Love Title", "Album", "1977"));
        },
        [&] { ASSERT_GE(bib.AddAudioFile(song("/m/new.mp3", "Zqx Night", "Love", "", "2001")), 0); },
        [&] { bib.DeleteAudiofile(17, bib.AudioListe(17)); },
        [&] {
            TMedienBib::SetSortSetting(2);
            bib.RebuildArtistList({});
            TMedienBib::SetSortSetting(1);
        },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        // Each query is checked at once, before the worker has caught up, and again after
        // WaitForSearchTexts has let the copy finish.
        changes[c]();
        for (const TSearchSettings& q : queries) {
            const std::vector<int> expected = truth(q);
            EXPECT_EQ(walk(q), expected) << "change " << c << " right after, " << q.Begriffe.toStdString();
        }
        bib.WaitForSearchTexts();
        for (const TSearchSettings& q : queries)
            EXPECT_EQ(walk(q), truth(q)) << "change " << c << " copy made, " << q.Begriffe.toStdString();
    }
}

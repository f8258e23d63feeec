// Random titles from the library: the limits, drawing without repetition, the count.
#include <gtest/gtest.h>

#include "library/medienbib.h"
#include "playlist/playlist.h"
#include "settings/dialog_settings.h"

#include <QSet>

using namespace sonavo::playlist;
using sonavo::library::at_File;
using sonavo::library::TMedienBib;
using sonavo::settings::TRandomSettings;

namespace {

// One record of the test library: name is used as file name, artist and title, and year stays
// text.
struct Rec
{
    const char* name;
    int dauer;
    const char* year;
};

// A library of the given records, all under /m/, artist = name.
void fillLibrary(TMedienBib& bib, std::initializer_list<Rec> recs)
{
    for (const Rec& r : recs) {
        auto* f = new TAudioFile;
        f->SetAudioType(at_File);
        f->SetPfad(QStringLiteral("/m/%1.mp3").arg(QLatin1String(r.name)));
        f->SetArtist(QLatin1String(r.name));
        f->SetTitel(QLatin1String(r.name));
        f->SetDauer(r.dauer);
        f->SetYear(QLatin1String(r.year));
        f->UpdateAudioDataString();
        bib.AddAudioFile(f);
    }
}

// Starts at from, so entries already in the playlist before AddRandom can be skipped.
QStringList artists(const TPlaylist& pl, int from = 0)
{
    QStringList a;
    for (int i = from; i < pl.Count(); ++i)
        a << pl.Playlist(i)->Artist();
    return a;
}

// Only the count is set; DrawsEachCandidateAtMostOnce relies on the other defaults excluding none
// of its records.
TRandomSettings settings(int anzahl)
{
    TRandomSettings s;
    s.Anzahl = anzahl;
    return s;
}

} // namespace

TEST(AddRandom, LimitsAreInclusiveAndYearsThatAreNoNumberCountAsZero)
{
    TMedienBib bib;
    // Durations sit just inside and just outside 60..240, and years sit on and beside 2015..2025.
    // Three years are an empty text, a text that is no number, and "0".
    fillLibrary(bib, {{"d59", 59, "2000"},
                      {"d60", 60, "2000"},
                      {"d240", 240, "2000"},
                      {"d241", 241, "2000"},
                      {"y2014", 100, "2014"},
                      {"y2015", 100, "2015"},
                      {"y2025", 100, "2025"},
                      {"y2026", 100, "2026"},
                      {"yEmpty", 100, ""},
                      {"yText", 100, "ca. 1990"},
                      {"yZero", 100, "0"}});
    struct Case
    {
        const char* what;
        bool dauer, jahr;
        int minD, maxD, von, bis;
        QStringList want;
    };
    // With 5000 wanted, every candidate is drawn, so the result lists exactly the records that
    // pass the filters. For example, 60..240 keeps d60 and d240 but not d59 or d241.
    const Case cases[] = {
        {"duration 60..240",
         true,
         false,
         60,
         240,
         0,
         0,
         {"d240", "d60", "y2014", "y2015", "y2025", "y2026", "yEmpty", "yText", "yZero"}},
        {"year 2015..2025", false, true, 0, 0, 2015, 2025, {"y2015", "y2025"}},
        {"year from 0 takes years that are no number", false, true, 0, 0, 0, 0, {"yEmpty", "yText", "yZero"}},
        {"year from 1 leaves them out", false, true, 0, 0, 1, 1999, {}},
        {"both", true, true, 100, 100, 2025, 2026, {"y2025", "y2026"}},
        {"one second exactly", true, false, 241, 241, 0, 0, {"d241"}},
        {"none meets the limits", true, false, 1000, 2000, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlaylist pl(nullptr);
        pl.SetMedienBib(&bib);
        TRandomSettings s = settings(5000);
        s.CBoxDauer = c.dauer;
        s.CBoxJahr = c.jahr;
        s.MinDauer = c.minD;
        s.MaxDauer = c.maxD;
        s.VonJahr = c.von;
        s.BisJahr = c.bis;
        // The return value is the number of entries appended, here capped by the number of
        // candidates.
        EXPECT_EQ(pl.AddRandom(s), c.want.size());
        QStringList got = artists(pl);
        // Both sides are sorted because the draw order is random.
        got.sort();
        QStringList want = c.want;
        want.sort();
        EXPECT_EQ(got, want);
        // Changed is set only when at least one entry was appended.
        EXPECT_EQ(pl.Changed(), !c.want.isEmpty());
    }
}

TEST(AddRandom, DrawsEachCandidateAtMostOnceUpToTheWantedCount)
{
    TMedienBib bib;
    fillLibrary(bib, {{"a", 10, ""},
                      {"b", 20, ""},
                      {"c", 30, ""},
                      {"d", 40, ""},
                      {"e", 50, ""},
                      {"f", 60, ""},
                      {"g", 70, ""},
                      {"h", 80, ""},
                      {"i", 90, ""},
                      {"j", 100, ""}});
    struct Case
    {
        int anzahl, want;
    };
    for (const Case c : {Case{3, 3}, Case{9, 9}, Case{10, 10}, Case{5000, 10}}) {
        SCOPED_TRACE(c.anzahl);
        TPlaylist pl(nullptr);
        pl.SetMedienBib(&bib);
        // Entry "a" is already present; it still counts as a candidate, so the cap at 5000 wanted
        // is 10, the library size.
        pl.Add(std::make_unique<TAudioFile>(*bib.AudioListe(0))); // already in the playlist: may come again
        pl.SetChanged(false);
        int events = 0;
        pl.OnAddItem = [&](const TAudioFile&) { ++events; };
        EXPECT_EQ(pl.AddRandom(settings(c.anzahl)), c.want);
        EXPECT_EQ(pl.Count(), 1 + c.want);
        const QStringList got = artists(pl, 1);
        // As many distinct artists as entries appended: no candidate was drawn twice.
        EXPECT_EQ(QSet<QString>(got.begin(), got.end()).size(), c.want) << got.join(u',').toStdString();
        // Random adds raise no OnAddItem event.
        EXPECT_EQ(events, 0);
        EXPECT_TRUE(pl.Changed());
        // Starts at 10 for the entry added before the draw.
        qint64 sum = 10;
        for (int i = 1; i < pl.Count(); ++i)
            sum += pl.Playlist(i)->Dauer();
        EXPECT_EQ(pl.PlaylistDauer(), sum);
    }
}

TEST(AddRandom, OneCandidateIsAppendedAndTheOrderIsRandom)
{
    TMedienBib bib;
    // Only "only" has a duration within 1..200, so just one of five wanted can be appended.
    fillLibrary(bib, {{"only", 100, "2020"}, {"other", 500, "2020"}});
    TPlaylist one(nullptr);
    one.SetMedienBib(&bib);
    TRandomSettings s = settings(5);
    s.CBoxDauer = true;
    s.MinDauer = 1;
    s.MaxDauer = 200;
    EXPECT_EQ(one.AddRandom(s), 1);
    EXPECT_EQ(artists(one), QStringList{QStringLiteral("only")});

    // All candidates wanted: the library's order must not come back every time.
    TMedienBib big;
    fillLibrary(big, {{"a", 1, ""}, {"b", 1, ""}, {"c", 1, ""}, {"d", 1, ""}, {"e", 1, ""}, {"f", 1, ""}});
    QSet<QString> orders;
    // Six entries have 720 orders; more than 10 distinct orders over 20 seeds rules out a draw
    // that keeps the library order.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TPlaylist pl(nullptr);
        pl.SetMedienBib(&big);
        pl.SeedRandom(seed);
        pl.AddRandom(settings(100));
        orders.insert(artists(pl).join(u','));
    }
    EXPECT_GT(orders.size(), 10);
}

TEST(AddRandom, NoLibraryOrEmptyLibraryAppendsNothing)
{
    TPlaylist noBib(nullptr);
    EXPECT_EQ(noBib.AddRandom(settings(100)), 0);
    TMedienBib empty;
    TPlaylist pl(nullptr);
    pl.SetMedienBib(&empty);
    EXPECT_EQ(pl.AddRandom(settings(100)), 0);
    // Nothing appended, so Changed stays false.
    EXPECT_FALSE(pl.Changed());
}

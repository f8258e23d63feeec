// Correcting the texts of a library entry: exact comparison, re-sorting, the message that removes
// the old line when the entry is addressed by its path, and no change while a job runs.
#include "fake_volumes.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "library_signals.h"
#include "test_entries.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace sonavo::library;
using namespace sonavo::library::test;
using sonavo::library::test::entry;
using sonavo::library::test::FakeVolumes;

namespace {

// Each test starts with four entries sorted by artist under a German comparison locale on a single
// fake volume. The Changed flag is reset, and the listener records which display lines
// WM_MEDIENBIB code 9 asks to remove.
class ChangeEigenschaftenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
        TMedienBib::SetSortSetting(1); // artist, then title
        volumes.add("/", 1, "root");
        for (TAudioFile* f :
             {entry("/m/abba.mp3", "Abba", "Waterloo"), entry("/m/beatles.mp3", "Beatles", "Help"),
              entry("/m/cash.mp3", "Cash", "Hurt"), entry("/m/doors.mp3", "Doors", "Riders")})
            bib.AddToUpdateList(f);
        // The entries reach the display list only through the update job, so the fixture waits for
        // it before the tests inspect the order.
        bib.NewFilesUpdate(true);
        bib.WaitForJob();
        bib.SetChanged(false);
        // Only code 9 of WM_MEDIENBIB is kept; its parameter is the display index of the line to
        // remove.
        OnLibrarySignal(bib, [this](int m, int c, const QVariant& p) {
            if (m == WM_MEDIENBIB && c == 9) removed.push_back(p.toInt());
        });
    }
    QStringList displayOrder() const
    {
        QStringList r;
        for (int i = 0; i < bib.Count(); ++i)
            r << bib.AudioListe(i)->Artist();
        return r;
    }
    // AlleArtists must stay parallel to the display list, one built line per entry in the same
    // order.
    void expectLinesMatchDisplay() const
    {
        ASSERT_EQ(bib.AlleArtists.size(), bib.Count());
        for (int i = 0; i < bib.Count(); ++i)
            EXPECT_EQ(bib.AlleArtists[i], bib.AudioListe(i)->AudioDataString()) << i;
    }
    FakeVolumes volumes;
    TMedienBib bib;
    std::vector<int> removed;
};

} // namespace

TEST_F(ChangeEigenschaftenTest, ByDisplayPositionMovesTheEntryToItsSortedPlace)
{
    // The index is in and out: it names the entry by display position and returns where the entry
    // lands after re-sorting. Zappa moves from 0 to 3.
    int index = 0;
    ASSERT_TRUE(bib.ChangeEigenschaften(index, {}, "Zappa", "Peaches", "Hot Rats", "1969"));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(displayOrder(), (QStringList{"Beatles", "Cash", "Doors", "Zappa"}));
    const TAudioFile* f = bib.GetAudioFileWithFilename("/m/abba.mp3");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Titel(), "Peaches");
    EXPECT_EQ(f->Album(), "Hot Rats");
    EXPECT_EQ(f->Year(), "1969");
    EXPECT_EQ(bib.AudioListe(index), f);
    EXPECT_TRUE(bib.Changed());
    EXPECT_TRUE(removed.empty()); // the window removes the line itself
    expectLinesMatchDisplay();
}

TEST_F(ChangeEigenschaftenTest, ByPathTellsTheWindowWhichLineToRemove)
{
    // An index of -1 means the entry is looked up by path. The old line, Doors at 3, is announced
    // for removal, and the returned index 1 is Adele's new place.
    int index = -1;
    ASSERT_TRUE(bib.ChangeEigenschaften(index, "/m/doors.mp3", "Adele", "Hello", {}, "0"));
    EXPECT_EQ(removed, (std::vector<int>{3}));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(displayOrder(), (QStringList{"Abba", "Adele", "Beatles", "Cash"}));
    expectLinesMatchDisplay();
}

TEST_F(ChangeEigenschaftenTest, RefusedCases)
{
    struct Case
    {
        const char* what;
        int index;
        const char* pfad;
        const char* artist;
        const char* titel;
        const char* jahr;
    };
    // Refusals cover identical texts, indexes outside -1 to Count() - 1, a path not in the
    // library, and a path that differs only in case. Each one leaves the index, the order, the
    // Changed flag and the messages untouched.
    const Case cases[] = {
        {"nothing differs", 0, "", "Abba", "Waterloo", ""},
        {"index past the end", 4, "", "X", "Y", ""},
        {"index below -1", -2, "", "X", "Y", ""},
        {"path not in the library", -1, "/m/none.mp3", "X", "Y", ""},
        {"path differs in case only", -1, "/m/ABBA.mp3", "X", "Y", ""},
    };
    for (const Case& c : cases) {
        int index = c.index;
        EXPECT_FALSE(bib.ChangeEigenschaften(index, c.pfad, c.artist, c.titel, {}, c.jahr)) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
    EXPECT_FALSE(bib.Changed());
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(displayOrder(), (QStringList{"Abba", "Beatles", "Cash", "Doors"}));
}

TEST_F(ChangeEigenschaftenTest, ExactComparisonCountsCaseAndAnEmptyYear)
{
    // 'Abba' to 'ABBA' is a change; an empty year confirmed as "0" is one too.
    int index = 0;
    ASSERT_TRUE(bib.ChangeEigenschaften(index, {}, "ABBA", "Waterloo", {}, ""));
    EXPECT_EQ(bib.AudioListe(index)->Artist(), "ABBA");
    index = 0;
    ASSERT_TRUE(bib.ChangeEigenschaften(index, {}, "ABBA", "Waterloo", {}, "0"));
    EXPECT_EQ(bib.AudioListe(index)->Year(), "0");
    EXPECT_TRUE(bib.Changed());
    expectLinesMatchDisplay();
}

TEST_F(ChangeEigenschaftenTest, NothingChangesWhileAJobRuns)
{
    // A nonzero update status blocks both addressing modes. It is reset before the checks so the
    // library reads normally again.
    bib.SetUpdateStatus(2);
    int index = 1;
    EXPECT_FALSE(bib.ChangeEigenschaften(index, {}, "New", "Title", {}, "0"));
    index = -1;
    EXPECT_FALSE(bib.ChangeEigenschaften(index, "/m/cash.mp3", "New", "Title", {}, "0"));
    bib.SetUpdateStatus(0);
    EXPECT_EQ(bib.GetAudioFileWithFilename("/m/beatles.mp3")->Artist(), "Beatles");
    EXPECT_EQ(bib.GetAudioFileWithFilename("/m/cash.mp3")->Artist(), "Cash");
    EXPECT_FALSE(bib.Changed());
}

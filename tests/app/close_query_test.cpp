/*
 * Drives the window's CloseQuery and close through a fixture state and injected callbacks. The ask
 * function stands in for every message box: it records the box kind and text, then answers from a
 * queued list. The close actions record their names in Done, and the save actions fail when told
 * to. Each table case sets the state, queues answers and compares the result, the boxes asked and
 * the actions done in order.
 */
#include "window_fixture.h"

#include <QMessageBox>

using namespace sonavo::app;

namespace {

// The fixture starts with playback stopped and the playlist unchanged, so each test turns on only
// what it needs.
class CloseQuery : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        State.PlaylistStatus = 0;
        State.PlaylistChanged = false;
        // An empty answer queue answers Ok, so a question the case did not expect still gets an
        // answer and shows up in Asked.
        Window->SetAskFunction([this](TCloseBox box, const QString& text) {
            Asked << box;
            Texts << text;
            return Answers.isEmpty() ? int(QMessageBox::Ok) : Answers.takeFirst();
        });
        TCloseActions actions;
        // The result of each save comes from a flag, so a case can make the playlist or library
        // save fail.
        actions.SavePlaylist = [this] {
            Done << "SavePlaylist";
            return SavePlaylistWorks;
        };
        actions.SaveLibrary = [this] {
            Done << "SaveLibrary";
            return SaveLibraryWorks;
        };
        // Only the file name part of this path is expected in the "could not be saved" text.
        actions.LibraryFilename = [] { return QStringLiteral("/home/u/.config/Sonavo/Sonavo.mbk"); };
        actions.AbortLibraryJob = [this] { Done << "Abort"; };
        actions.ResumeLibraryJobs = [this] { Done << "Resume"; };
        actions.StopPlayback = [this] { Done << "Stop"; };
        actions.SaveSettings = [this] {
            Done << "SaveSettings";
            return true;
        };
        Window->SetCloseActions(actions);
    }

    QList<TCloseBox> Asked;
    QStringList Texts;
    QList<int> Answers;
    QStringList Done;
    bool SavePlaylistWorks = true, SaveLibraryWorks = true;
};

// The ask function returns int, so the answers are kept as plain ints.
constexpr int Yes = QMessageBox::Yes, No = QMessageBox::No, Cancel = QMessageBox::Cancel;
using B = TCloseBox;

} // namespace

TEST_F(CloseQuery, Paths)
{
    struct TCase
    {
        const char* Name;
        int Status, UpdateStatus;
        bool PlaylistChanged, LibraryChanged, AutoSave, SavePlaylistWorks, SaveLibraryWorks;
        QList<int> Answers;
        bool Allowed;
        QList<TCloseBox> Asked;
        QStringList Done;
    };
    // Each row lists the state, the queued answers, whether closing is allowed, the boxes asked
    // and the actions done. "playing, Nein" has both lists changed, but No to PlaybackRunning
    // refuses at once, with no save question. "job Nein" refuses after LibraryBusy without asking
    // about the changed library. "auto save" skips the library question altogether.
    const TCase cases[] = {
        {"nothing to ask", 3, 0, false, false, false, true, true, {}, true, {}, {}},
        {"playing, Nein", 1, 0, true, true, false, true, true, {No}, false, {B::PlaybackRunning}, {}},
        {"playing, Ja", 1, 0, false, false, false, true, true, {Yes}, true, {B::PlaybackRunning}, {}},
        {"playlist Abbrechen", 3, 0, true, false, false, true, true, {Cancel}, false, {B::SavePlaylist}, {}},
        {"playlist Nein", 3, 0, true, false, false, true, true, {No}, true, {B::SavePlaylist}, {}},
        {"playlist Ja",
         3,
         0,
         true,
         false,
         false,
         true,
         true,
         {Yes},
         true,
         {B::SavePlaylist},
         {"SavePlaylist"}},
        {"playlist save fails",
         3,
         0,
         true,
         true,
         false,
         false,
         true,
         {Yes},
         false,
         {B::SavePlaylist},
         {"SavePlaylist"}},
        {"job Nein: no library question",
         3,
         1,
         false,
         true,
         false,
         true,
         true,
         {No},
         false,
         {B::LibraryBusy},
         {}},
        {"job Ja", 3, 1, false, false, false, true, true, {Yes}, true, {B::LibraryBusy}, {"Abort"}},
        // The window stays open after the job was stopped: the library reports its jobs again.
        {"job Ja, library Abbrechen",
         3,
         1,
         false,
         true,
         false,
         true,
         true,
         {Yes, Cancel},
         false,
         {B::LibraryBusy, B::SaveLibrary},
         {"Abort", "Resume"}},
        {"library Abbrechen", 3, 0, false, true, false, true, true, {Cancel}, false, {B::SaveLibrary}, {}},
        {"library save fails",
         3,
         0,
         false,
         true,
         false,
         true,
         false,
         {Yes},
         false,
         {B::SaveLibrary, B::LibraryNotSaved},
         {"SaveLibrary"}},
        {"auto save: no library question", 3, 0, false, true, true, true, true, {}, true, {}, {}},
    };
    // Asked and Done are cleared for each case, but Texts is not. It keeps every text across all
    // the cases.
    for (const TCase& c : cases) {
        State.PlaylistStatus = c.Status;
        State.UpdateStatus = c.UpdateStatus;
        State.PlaylistChanged = c.PlaylistChanged;
        State.LibraryChanged = c.LibraryChanged;
        State.AutoSaveMedienBib = c.AutoSave;
        SavePlaylistWorks = c.SavePlaylistWorks;
        SaveLibraryWorks = c.SaveLibraryWorks;
        Answers = c.Answers;
        Asked.clear();
        Done.clear();
        // The case name goes into each failure message, so the failing row can be told apart.
        EXPECT_EQ(Window->CloseQuery(), c.Allowed) << c.Name;
        // As vectors: Qt 6.4's QList comparison hands memcmp a null pointer for empty lists.
        EXPECT_EQ(std::vector<TCloseBox>(Asked.begin(), Asked.end()),
                  std::vector<TCloseBox>(c.Asked.begin(), c.Asked.end()))
            << c.Name;
        EXPECT_EQ(Done, c.Done) << c.Name;
    }
    // The last case asks nothing, so the last text is the LibraryNotSaved message from "library
    // save fails". It shows only the file name, not the folder.
    EXPECT_EQ(Texts.last(), QStringLiteral("Die Mediathek \"Sonavo.mbk\" konnte nicht gespeichert werden!"));
}

TEST_F(CloseQuery, RefusedCloseKeepsRunningAndCloseSavesInOrder)
{
    // Status 1 is playing, and No refuses the close. The window stays visible and is not marked as
    // closing.
    State.PlaylistStatus = 1;
    Answers = {No};
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_FALSE(Window->Closing());

    // With auto-save on and Yes to the playback question, close runs stop, abort, settings and
    // library save in that order, and stops the title timer.
    State.AutoSaveMedienBib = true;
    Answers = {Yes};
    EXPECT_TRUE(Window->close());
    EXPECT_TRUE(Window->Closing());
    EXPECT_EQ(Done, (QStringList{"Stop", "Abort", "SaveSettings", "SaveLibrary"}));
    EXPECT_FALSE(Window->TimerLblTitel.isActive());
}

// A status of 4, 6 or 3 still counts as playing while HandingOver is set. Without it, 3 and 4 ask
// nothing.
TEST_F(CloseQuery, HandOverBetweenTwoTitlesStillAsks)
{
    struct TCase
    {
        const char* Name;
        int Status;
        bool HandingOver;
        bool Asked;
    };
    // 4 end of file, 6 next, 3 stopped: the status the player shows while the next title opens.
    const TCase cases[] = {
        {"end of file, next title on its way", 4, true, true},  {"next", 6, true, true},
        {"stopped while the next title opens", 3, true, true},  {"stopped for good", 3, false, false},
        {"end of file, stop after the title", 4, false, false},
    };
    for (const TCase& c : cases) {
        State.PlaylistStatus = c.Status;
        State.HandingOver = c.HandingOver;
        Answers = {No};
        Asked.clear();
        Done.clear();
        // Each case answers No, so a case that asks must refuse the close, and one that does not
        // ask must allow it.
        EXPECT_EQ(Window->CloseQuery(), !c.Asked) << c.Name;
        EXPECT_EQ(!Asked.isEmpty() && Asked.first() == B::PlaybackRunning, c.Asked) << c.Name;
    }
    // Closing in the middle of a hand-over stops the playback.
    State.PlaylistStatus = 6;
    // Status 6 with a hand-over running: Yes to the question closes the window and stops playback.
    State.HandingOver = true;
    Answers = {Yes};
    Done.clear();
    EXPECT_TRUE(Window->close());
    EXPECT_TRUE(Done.contains(QStringLiteral("Stop")));
}

// The search dialog offscreen: its settings, its rules and its question, with real key presses.
#include "dialogs/search_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using sonavo::app::TSearchDlg;
using sonavo::settings::TSearchSettings;

namespace {

// Builds a TSearchSettings in field order: terms, artist, title, album, year, case flag. The
// defaults give an empty search, so settings("a") sets only the terms and settings("", "", "", "",
// 1) only the year.
TSearchSettings settings(const QString& terms, const QString& artist = {}, const QString& title = {},
                         const QString& album = {}, int year = 0, bool caseSensitive = false)
{
    return {terms, artist, title, album, year, caseSensitive};
}

// Answers the next question box with a button and remembers its text.
struct BoxAnswer
{
    // The first lookup is queued with a zero timer so it runs once the key press has opened the
    // modal box and its exec spins the event loop. The constructor returns before any box exists.
    explicit BoxAnswer(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] { answer(button); });
    }
    void answer(QMessageBox::StandardButton button)
    {
        // Retries every 10 ms until a modal QMessageBox is active and gives up after 200 tries,
        // about two seconds. If no box appears, text stays empty and the test's comparison fails
        // instead of hanging.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (++tries < 200) QTimer::singleShot(10, [this, button] { answer(button); });
            return;
        }
        // The text is read before the click, because the click closes the box.
        text = box->text();
        box->button(button)->click();
    }
    QString text;
    int tries = 0;
};

class SearchDlgTest : public ::testing::Test
{
protected:
    // Shows the dialog and waits until it is exposed, so focus, geometry and key events behave as
    // in a real window. setActiveWindow lets focusWidget report the dialog's fields.
    void SetUp() override
    {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QApplication::setActiveWindow(&dlg);
    }
    // The year field's editable text lives in a child QLineEdit, found with findChild; the tests
    // read and select that text directly.
    QLineEdit* yearText() const { return dlg.Le4Jahr->findChild<QLineEdit*>(); }
    // TEST_F builds a fresh dialog for every test, so no state carries over.
    TSearchDlg dlg;
};

} // namespace

TEST_F(SearchDlgTest, ShowsItsTextsAndNamesEveryFieldByItsLabel)
{
    EXPECT_EQ(dlg.windowTitle(), "Durchsuche Mediathek");
    const QWidget* fields[5] = {dlg.Le0Begriffe, dlg.Le1Artist, dlg.Le2Titel, dlg.Le3Album, dlg.Le4Jahr};
    const char* labels[5] = {"&Begriffe:", "&Interpret:", "&Titel:", "A&lbum:", "&Jahr:"};
    const char* names[5] = {"Begriffe:", "Interpret:", "Titel:", "Album:", "Jahr:"};
    // Each of the five rows is checked for its mnemonic label text, the buddy link that sends the
    // label's shortcut to its field, the accessible name without ampersand, and its layout.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg.Lbl[i]->text(), QString::fromUtf8(labels[i]));
        EXPECT_EQ(dlg.Lbl[i]->buddy(), fields[i]);
        EXPECT_EQ(fields[i]->accessibleName(), QString::fromUtf8(names[i]));
        // Each label stands to the left of its field.
        EXPECT_LT(dlg.Lbl[i]->geometry().right(), fields[i]->geometry().left());
    }
    EXPECT_EQ(dlg.CBox1GrossKlein->text(), "&Groß-/Kleinschreibung beachten");
    EXPECT_EQ(dlg.Btn1Suchen->text(), "&Suchen");
    EXPECT_EQ(dlg.Btn2Leeren->text(), "L&eeren");
    EXPECT_EQ(dlg.Btn3Abbrechen->text(), "&Abbrechen");
    EXPECT_TRUE(dlg.Btn1Suchen->isDefault());
    // The year starts at 0 and shows "0", not a blank text.
    EXPECT_EQ(yearText()->text(), "0");
    EXPECT_EQ(dlg.Le4Jahr->maximum(), 9999);
    // Buttons in one row, 135 wide, the dialog ending 10 below them.
    EXPECT_EQ(dlg.Btn1Suchen->y(), dlg.Btn3Abbrechen->y());
    EXPECT_GE(dlg.Btn1Suchen->width(), 135);
    // geometry().bottom() is the last pixel row of the button, so +1 is the row below it. A button
    // at y 200 with height 25 has bottom 224, which gives a dialog height of 235.
    EXPECT_EQ(dlg.height(), dlg.Btn1Suchen->geometry().bottom() + 1 + 10);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Le0Begriffe);
}

TEST_F(SearchDlgTest, GivesBackItsSettingsTrimmed)
{
    // Every text field comes back trimmed, including a leading control character ("\x01Opera"
    // becomes "Opera"). The year and the case flag pass through unchanged.
    dlg.SetSearchSettings(settings("", " \tQueen\n", "  Bohemian ", "\x01Opera", 1975, true));
    const TSearchSettings got = dlg.GetSearchSettings();
    EXPECT_EQ(got, settings("", "Queen", "Bohemian", "Opera", 1975, true));
    dlg.SetSearchSettings(settings(" beatles help ", "x", "", "", 0));
    EXPECT_EQ(dlg.GetSearchSettings(), settings("beatles help", "x", "", "", 0));
}

TEST_F(SearchDlgTest, SearchButtonOnlyWithSomethingToSearch)
{
    struct Case
    {
        const char* name;
        TSearchSettings s;
        bool enabled;
    };
    // Suchen is enabled only when some text field holds more than blanks or the year is non-zero.
    // The case box alone does not count.
    for (const Case& c :
         {Case{"nothing", settings(""), false}, Case{"blanks only", settings("   ", "  "), false},
          Case{"terms", settings("a"), true}, Case{"artist", settings("", "a"), true},
          Case{"title", settings("", "", "a"), true}, Case{"album", settings("", "", "", "a"), true},
          Case{"year", settings("", "", "", "", 1), true},
          Case{"case box alone", settings("", "", "", "", 0, true), false}}) {
        dlg.SetSearchSettings(c.s);
        EXPECT_EQ(dlg.Btn1Suchen->isEnabled(), c.enabled) << c.name;
    }
    // After every change of a field.
    dlg.SetSearchSettings(settings(""));
    // The same rule holds for typed input. One letter enables Suchen, and erasing it with
    // Backspace disables the button again.
    dlg.Le2Titel->setFocus();
    QTest::keyClicks(dlg.Le2Titel, "x");
    EXPECT_TRUE(dlg.Btn1Suchen->isEnabled());
    QTest::keyClick(dlg.Le2Titel, Qt::Key_Backspace);
    EXPECT_FALSE(dlg.Btn1Suchen->isEnabled());
}

TEST_F(SearchDlgTest, TermsLockTheOtherFieldsWhenTheirFieldIsLeft)
{
    dlg.SetSearchSettings(settings(""));
    dlg.Le0Begriffe->setFocus();
    QTest::keyClicks(dlg.Le0Begriffe, "abba");
    // Typing terms does not lock the other fields yet. The lock follows the focus leaving the
    // terms field, which processEvents delivers.
    EXPECT_FALSE(dlg.Le1Artist->isReadOnly()); // not before the field is left
    dlg.Le1Artist->setFocus();
    QApplication::processEvents();
    for (QLineEdit* e : {dlg.Le1Artist, dlg.Le2Titel, dlg.Le3Album})
        EXPECT_TRUE(e->isReadOnly());
    EXPECT_TRUE(dlg.Le4Jahr->isReadOnly());
}

TEST_F(SearchDlgTest, TypingIntoALockedFieldAsksFirst)
{
    // Pins the question word for word, including the "\r" break, because each case compares the
    // text of the shown box against this constant.
    EXPECT_EQ(
        TSearchDlg::kBegriffeFrage,
        QString::fromUtf8("Interpret, Titel, Album und Jahr können nur dann geändert werden, wenn keine "
                          "Begriffe eingetippt wurden!\r  Sollen die Begriffe geleert werden?"));
    struct Case
    {
        int field; // 1 artist ... 4 year
        QMessageBox::StandardButton answer;
    };
    // Each case presses a key in a locked field while terms are present, then answers the question
    // with No or Yes.
    for (const Case& c : {Case{1, QMessageBox::No}, Case{1, QMessageBox::Yes}, Case{3, QMessageBox::Yes},
                          Case{4, QMessageBox::No}, Case{4, QMessageBox::Yes}}) {
        // Every round starts from the same state, with terms present, so the chosen field is
        // locked again even after a Yes round unlocked it.
        dlg.SetSearchSettings(settings("abba", "Queen", "", "Op", 197));
        QWidget* field = c.field == 1   ? static_cast<QWidget*>(dlg.Le1Artist)
                         : c.field == 3 ? static_cast<QWidget*>(dlg.Le3Album)
                                        : static_cast<QWidget*>(dlg.Le4Jahr);
        field->setFocus();
        // The focus change must be delivered before the key press.
        QApplication::processEvents();
        QString asked;
        {
            // BoxAnswer must exist before the key press, because the press opens the modal box and
            // blocks until BoxAnswer's timer answers it.
            BoxAnswer box(c.answer);
            if (c.field == 4) {
                // End puts the cursor after the existing text, so the key is appended: year 197
                // with 5 becomes 1975, and "Queen" with x becomes "Queenx".
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClick(field, Qt::Key_5);
            } else {
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClicks(field, "x");
            }
            asked = box.text;
        }
        EXPECT_EQ(asked, TSearchDlg::kBegriffeFrage) << c.field;
        const TSearchSettings s = dlg.GetSearchSettings();
        // No leaves everything as it was, and the key is not inserted. Yes empties the terms,
        // unlocks the fields and lets the key through.
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(s, settings("abba", "Queen", "", "Op", 197)) << c.field;
        } else {
            // The terms are gone, the fields editable again, and the key went in.
            EXPECT_EQ(s.Begriffe, "") << c.field;
            EXPECT_FALSE(dlg.Le1Artist->isReadOnly());
            EXPECT_FALSE(dlg.Le4Jahr->isReadOnly());
            const TSearchSettings typed = c.field == 1   ? settings("", "Queenx", "", "Op", 197)
                                          : c.field == 3 ? settings("", "Queen", "", "Opx", 197)
                                                         : settings("", "Queen", "", "Op", 1975);
            EXPECT_EQ(s, typed) << c.field;
        }
    }
}

TEST_F(SearchDlgTest, RefusesTheVerticalBarInEveryField)
{
    dlg.SetSearchSettings(settings(""));
    // Terms last: once they are there, the other fields are locked.
    dlg.Le4Jahr->setFocus();
    // The year goes first, while no terms exist, because typed terms would lock it.
    QTest::keyClicks(dlg.Le4Jahr, "|");
    EXPECT_FALSE(yearText()->text().contains('|'));
    for (QLineEdit* e : {dlg.Le1Artist, dlg.Le2Titel, dlg.Le3Album, dlg.Le0Begriffe}) {
        e->setFocus();
        QTest::keyClicks(e, "a|b");
        // "a|b" must come out as "ab": only the bar is dropped, and the letters around it stay.
        EXPECT_EQ(e->text(), "ab") << e->objectName().toStdString();
    }
}

TEST_F(SearchDlgTest, RefusesTheVerticalBarFromTheClipboard)
{
    // Ctrl+V and the context menu's "Paste" (QLineEdit::paste) bypass the key filter.
    dlg.SetSearchSettings(settings(""));
    QGuiApplication::clipboard()->setText(QStringLiteral("Queen|Bohemian"));
    for (QLineEdit* e : {dlg.Le1Artist, dlg.Le2Titel, dlg.Le3Album, dlg.Le0Begriffe}) {
        e->setFocus();
        // For each field, both Ctrl+V and a direct paste() are checked. After each one, no bar may
        // be in the field or in the stored terms.
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_FALSE(e->text().contains('|')) << e->objectName().toStdString();
        e->paste();
        EXPECT_FALSE(e->text().contains('|')) << e->objectName().toStdString();
        EXPECT_FALSE(dlg.GetSearchSettings().Begriffe.contains('|'));
    }
    // A paste without a bar still goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral("Queen"));
    // Clearing first means the text afterwards shows exactly what one paste added.
    dlg.Le0Begriffe->clear();
    dlg.Le0Begriffe->paste();
    EXPECT_EQ(dlg.Le0Begriffe->text(), QStringLiteral("Queen"));
}

TEST_F(SearchDlgTest, LeerenEmptiesEverythingAndUnlocks)
{
    dlg.SetSearchSettings(settings("abba", "a", "t", "l", 1999, true));
    dlg.Btn2Leeren->setFocus();
    // Space activates the focused button, so Leeren is pressed through the keyboard.
    QTest::keyClick(dlg.Btn2Leeren, Qt::Key_Space);
    // Leeren empties the text fields and the year but keeps the case flag. The later checks show
    // that it unlocks the fields, disables Suchen, returns focus to the terms field and leaves the
    // dialog open.
    EXPECT_EQ(dlg.GetSearchSettings(), settings("", "", "", "", 0, true));
    EXPECT_FALSE(dlg.Le1Artist->isReadOnly());
    EXPECT_FALSE(dlg.Le4Jahr->isReadOnly());
    EXPECT_FALSE(dlg.Btn1Suchen->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), dlg.Le0Begriffe);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(SearchDlgTest, EnteringAFieldSpeaksItsNameAndALabelClickFocusesIt)
{
    // Records every Speak signal; the spoken text is the first argument of each call.
    QSignalSpy spoken(&dlg, &TSearchDlg::Speak);
    dlg.SetSearchSettings(settings(""));
    const QWidget* fields[5] = {dlg.Le0Begriffe, dlg.Le1Artist, dlg.Le2Titel, dlg.Le3Album, dlg.Le4Jahr};
    dlg.CBox1GrossKlein->setFocus();
    // Cleared after the setup's focus changes, so only the label clicks are counted.
    spoken.clear();
    for (int i = 0; i < 5; ++i) {
        // A label click must move the focus to its field. The focus may land on the field itself,
        // on its focus proxy or on a child, like the year's inner line edit.
        QTest::mouseClick(dlg.Lbl[i], Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget() == fields[i] ||
                      QApplication::focusWidget() == fields[i]->focusProxy() ||
                      QApplication::focusWidget()->parentWidget() == fields[i],
                  true)
            << i;
    }
    QStringList names;
    for (const QList<QVariant>& call : spoken)
        names << call.at(0).toString();
    // The year shows "0", and Orca names a labelled field with a text itself.
    EXPECT_EQ(names, (QStringList{"Begriffe", "Interpret", "Titel", "Album"}));
}

TEST_F(SearchDlgTest, LeavingTheYearWritesItsPositionBack)
{
    dlg.SetSearchSettings(settings("", "", "", "", 1999));
    dlg.Le4Jahr->setFocus();
    yearText()->selectAll();
    // Erasing all of the year's text leaves the line edit empty, while the field still holds a
    // value.
    QTest::keyClick(dlg.Le4Jahr, Qt::Key_Backspace);
    EXPECT_EQ(yearText()->text(), "");
    dlg.Le1Artist->setFocus();
    // Leaving the field must write that value back as text, so the year never stays blank.
    QApplication::processEvents();
    EXPECT_EQ(yearText()->text(), QString::number(dlg.Le4Jahr->value()));
}

TEST_F(SearchDlgTest, EnterSearchesAndEscapeCancels)
{
    dlg.SetSearchSettings(settings("abba"));
    dlg.Le0Begriffe->setFocus();
    // Return in a text field triggers the default button Suchen and accepts the dialog.
    QTest::keyClick(dlg.Le0Begriffe, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The dialog is shown again because accepting it hid it; Escape then reaches it and rejects.
    dlg.show();
    dlg.Le0Begriffe->setFocus();
    QTest::keyClick(dlg.Le0Begriffe, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

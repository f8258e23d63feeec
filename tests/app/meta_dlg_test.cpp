// The tag dialog offscreen: filled from a record, its OK and Enter rules, the refused bar, the year
// field, labels that focus their fields, the spoken field names and the texts it gives back.
#include "dialogs/meta_dlg.h"
#include "library/audiofile.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using sonavo::app::JahrPosition;
using sonavo::app::TMetaDlg;
using sonavo::app::TrimBlanksAndControls;
using sonavo::library::at_File;
using sonavo::library::TAudioFile;

namespace {

// Builds the one record the dialog tests open: a file entry with fixed path, artist, title and
// album. The year defaults to "1974"; the tests pass an empty QString to check that an empty year
// shows up as position 0. UpdateAudioDataString is called last, after every field is set.
TAudioFile record(const QString& year = QStringLiteral("1974"))
{
    TAudioFile f;
    f.SetAudioType(at_File);
    f.SetPfad(QStringLiteral("/home/dj/Musik/ABBA - Waterloo.mp3"));
    f.SetArtist(QStringLiteral("Abba"));
    f.SetTitel(QStringLiteral("Waterloo"));
    f.SetAlbum(QStringLiteral("Waterloo"));
    f.SetYear(year);
    f.UpdateAudioDataString();
    return f;
}

class MetaDlgTest : public ::testing::Test
{
protected:
    // Each call makes a new dialog, and the unique_ptr frees the one before. OnSpeak is hooked
    // before show so that anything spoken during showing is recorded. A failed ASSERT inside this
    // void helper only leaves the helper, so the calling test goes on running.
    void open(const TAudioFile& f)
    {
        dlg = std::make_unique<TMetaDlg>(nullptr, f);
        dlg->OnSpeak = [this](const QString& s) { spoken << s; };
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    // This is the application-wide focus widget, so it is null while no widget has focus.
    QWidget* focused() const { return QApplication::focusWidget(); }
    std::unique_ptr<TMetaDlg> dlg;
    QStringList spoken;
};

} // namespace

// Both helpers are free functions, so they are checked without opening a window.
TEST(MetaDlgTexts, TrimAndYearPosition)
{
    // The literal is split after "\x01" because a hex escape takes every hex digit that follows;
    // written as "\x01ABBA" the letters A, B, B, A would become part of the escape. Blanks and
    // control characters are cut only at the two ends, so the inner double blank in the next case
    // stays.
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral(" \t\x01"
                                                   "ABBA \x1f\r\n")),
              "ABBA");
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral(" a  b ")), "a  b");
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral("\x02\x03")), "");
    struct Case
    {
        const char* text;
        int want;
    };
    // Worked cases: " 2001 " is trimmed to 2001, and "12345" is clamped to the upper bound 9999.
    // Empty text, letters, "-5" and the mixed "19a" all give 0.
    for (const Case& c : {Case{"1999", 1999}, Case{"", 0}, Case{"abc", 0}, Case{" 2001 ", 2001},
                          Case{"12345", 9999}, Case{"-5", 0}, Case{"19a", 0}})
        EXPECT_EQ(JahrPosition(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST_F(MetaDlgTest, FilledFromTheRecordWithNamedFields)
{
    open(record());
    EXPECT_EQ(dlg->windowTitle(), "Eigenschaften bearbeiten: \"/home/dj/Musik/ABBA - Waterloo.mp3\"");
    EXPECT_EQ(dlg->Le1Artist->text(), "Abba");
    EXPECT_EQ(dlg->Le2Titel->text(), "Waterloo");
    EXPECT_EQ(dlg->Le3Album->text(), "Waterloo");
    EXPECT_EQ(dlg->Le4Jahr->value(), 1974);
    EXPECT_EQ(dlg->Le4Jahr->minimum(), 0);
    EXPECT_EQ(dlg->Le4Jahr->maximum(), 9999);
    // On opening, the artist field has focus and its whole text is selected, so typing replaces
    // it.
    EXPECT_EQ(focused(), dlg->Le1Artist);
    EXPECT_EQ(dlg->Le1Artist->selectedText(), "Abba");
    EXPECT_TRUE(spoken.isEmpty()); // Orca names a labelled field with a text itself
    EXPECT_TRUE(dlg->Btn1Ok->isEnabled());
    EXPECT_TRUE(dlg->Btn1Ok->isDefault());
    EXPECT_EQ(dlg->Btn1Ok->text(), "O&K");
    EXPECT_EQ(dlg->Btn2Abbrechen->text(), "&Abbrechen");
    // Each row pairs a label with its field. The label keeps its "&" mnemonic, its buddy is the
    // field, and the field's accessible name is the label text with "&" removed. For example,
    // "A&lbum:" becomes "Album:", with the colon kept.
    const std::pair<QLabel*, QWidget*> rows[] = {{dlg->Lbl1Artist, dlg->Le1Artist},
                                                 {dlg->Lbl2Titel, dlg->Le2Titel},
                                                 {dlg->Lbl3Album, dlg->Le3Album},
                                                 {dlg->Lbl4Jahr, dlg->Le4Jahr}};
    const char* labels[] = {"&Interpret:", "&Titel:", "A&lbum:", "&Jahr:"};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].first->text(), QString::fromUtf8(labels[i]));
        EXPECT_EQ(rows[i].first->buddy(), rows[i].second);
        EXPECT_EQ(rows[i].second->accessibleName(), QString::fromUtf8(labels[i]).remove(u'&'));
        // The label's right edge must be left of the field's left edge, or touch it; this puts the
        // label on the left.
        EXPECT_LT(rows[i].first->geometry().right(), rows[i].second->geometry().left() + 1); // label left
    }
    // Tab walks the fields in order; only the emptied one says its name.
    dlg->Le3Album->clear();
    // Three Tabs from the artist field pass title and album and land on the year field. The spoken
    // text is "Album" without the colon, unlike the accessible name checked above.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), dlg->Le4Jahr);
    EXPECT_EQ(spoken, (QStringList{"Album"}));
    // Buttons: below the fields, same width, equal gaps to the edges and between them.
    const QRect ok = dlg->Btn1Ok->geometry(), cancel = dlg->Btn2Abbrechen->geometry();
    EXPECT_GT(ok.top(), dlg->Le4Jahr->geometry().bottom());
    EXPECT_EQ(ok.width(), cancel.width());
    EXPECT_GE(ok.width(), 135);
    // The left margin must equal the gap between the buttons (within 2 px), and the next check
    // makes it equal the right margin too. The bottom margin is exactly 10 px.
    EXPECT_NEAR(ok.left(), cancel.left() - ok.right() - 1, 2);
    EXPECT_NEAR(ok.left(), dlg->width() - cancel.right() - 1, 2);
    EXPECT_EQ(dlg->height() - cancel.bottom() - 1, 10);
}

TEST_F(MetaDlgTest, OkRuleAndEnterRule)
{
    open(record());
    // A title of blanks disables OK; Enter in the artist field then beeps and goes to the title.
    dlg->Le2Titel->setText(QStringLiteral("   "));
    // A title made only of blanks counts as empty, so OK is turned off at once, without any key
    // press.
    EXPECT_FALSE(dlg->Btn1Ok->isEnabled());
    dlg->Le1Artist->setFocus();
    // With OK off, Enter in the artist field moves focus to the title field and the dialog stays
    // open.
    QTest::keyClick(dlg->Le1Artist, Qt::Key_Return);
    EXPECT_EQ(focused(), dlg->Le2Titel);
    EXPECT_TRUE(dlg->isVisible());
    // In the title field Enter does nothing while OK is disabled.
    QTest::keyClick(dlg->Le2Titel, Qt::Key_Return);
    EXPECT_EQ(focused(), dlg->Le2Titel);
    EXPECT_TRUE(dlg->isVisible());
    // The same from the year field.
    dlg->Le4Jahr->setFocus();
    // Key_Enter is the keypad key; it is handled the same way as Return.
    QTest::keyClick(dlg->Le4Jahr, Qt::Key_Enter);
    EXPECT_EQ(focused(), dlg->Le2Titel);
    EXPECT_TRUE(dlg->isVisible());

    // Typing into the blank title makes it non-blank and turns OK back on. Enter in the album
    // field then accepts, and Ergebnis still reads the fields after the dialog is hidden.
    QTest::keyClicks(dlg->Le2Titel, QStringLiteral("Mamma Mia"));
    EXPECT_TRUE(dlg->Btn1Ok->isEnabled());
    dlg->Le3Album->setFocus();
    QTest::keyClick(dlg->Le3Album, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Ergebnis().Titel, "Mamma Mia");
}

TEST_F(MetaDlgTest, BarIsRefusedAndTheYearTakesDigitsOnly)
{
    // An empty year in the record gives value 0, and the spin box shows it as "0".
    open(record(QString()));
    EXPECT_EQ(dlg->Le4Jahr->value(), 0);
    EXPECT_EQ(dlg->Le4Jahr->text(), "0");
    for (QLineEdit* e : {dlg->Le1Artist, dlg->Le2Titel, dlg->Le3Album}) {
        e->clear();
        e->setFocus();
        // Each bar is dropped keystroke by keystroke, so "AC|DC" typed becomes "ACDC".
        QTest::keyClicks(e, QStringLiteral("AC|DC"));
        EXPECT_EQ(e->text(), "ACDC") << e->objectName().toStdString();
        e->setText(QStringLiteral("x|y")); // pasted text with a bar is refused by the validator
        EXPECT_FALSE(e->hasAcceptableInput());
    }
    dlg->Le4Jahr->setFocus();
    dlg->Le4Jahr->selectAll();
    // selectAll first, so the typed digits replace the "0". The letters are dropped: "19x8a5"
    // becomes "1985".
    QTest::keyClicks(dlg->Le4Jahr, QStringLiteral("19x8a5"));
    EXPECT_EQ(dlg->Le4Jahr->text(), "1985");
    QTest::keyClicks(dlg->Le4Jahr, QStringLiteral("7")); // a fifth digit does not fit
    EXPECT_EQ(dlg->Le4Jahr->text(), "1985");
    // The arrow keys step by one: 1985 goes up to 1986, then two steps down to 1984.
    QTest::keyClick(dlg->Le4Jahr, Qt::Key_Up);
    EXPECT_EQ(dlg->Le4Jahr->value(), 1986);
    QTest::keyClick(dlg->Le4Jahr, Qt::Key_Down);
    QTest::keyClick(dlg->Le4Jahr, Qt::Key_Down);
    EXPECT_EQ(dlg->Le4Jahr->value(), 1984);
    EXPECT_EQ(dlg->Le4Jahr->text(), "1984"); // no group separator

    // Emptied and left: the field shows the up-down's position again.
    dlg->Le4Jahr->selectAll();
    // After Backspace the text is empty, while the value keeps its last position.
    QTest::keyClick(dlg->Le4Jahr, Qt::Key_Backspace);
    EXPECT_EQ(dlg->Le4Jahr->text(), "");
    QTest::keyClick(dlg->Le4Jahr, Qt::Key_Tab);
    EXPECT_NE(focused(), dlg->Le4Jahr);
    // The check compares with value() and not with a fixed number, because the value after
    // clearing is not pinned here. Only the text has to match it again after focus leaves.
    EXPECT_EQ(dlg->Le4Jahr->text(), QString::number(dlg->Le4Jahr->value()));
}

TEST_F(MetaDlgTest, ClickingALabelFocusesItsField)
{
    open(record());
    // The rows are shuffled (album, year, title, artist) so that each click has to move focus away
    // from another field.
    const std::pair<QLabel*, QWidget*> rows[] = {{dlg->Lbl3Album, dlg->Le3Album},
                                                 {dlg->Lbl4Jahr, dlg->Le4Jahr},
                                                 {dlg->Lbl2Titel, dlg->Le2Titel},
                                                 {dlg->Lbl1Artist, dlg->Le1Artist}};
    for (const auto& [label, field] : rows) {
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(focused(), field) << label->objectName().toStdString();
    }
}

TEST_F(MetaDlgTest, ResultIsTrimmedAndTheYearIsThePosition)
{
    open(record(QString()));
    dlg->Le1Artist->setText(QStringLiteral("  ABBA\t"));
    dlg->Le2Titel->setText(QStringLiteral(" Waterloo "));
    dlg->Le3Album->setText(QString());
    // Ergebnis is read while the dialog is still open. It trims the texts and turns the spin
    // position into the year string.
    const auto r = dlg->Ergebnis();
    EXPECT_EQ(r.Artist, "ABBA");
    EXPECT_EQ(r.Titel, "Waterloo");
    EXPECT_EQ(r.Album, "");
    EXPECT_EQ(r.Jahr, "0"); // an empty year comes back as "0"
    // Escape rejects the dialog even with focus in a field.
    QTest::keyClick(dlg->Le1Artist, Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

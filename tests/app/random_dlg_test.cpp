// The random playlist dialog offscreen: names, tab order, ranges and steps, range repair, "&Standard".
#include <gtest/gtest.h>

#include "dialogs/random_dlg.h"
#include "library/audiofile.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using sonavo::app::TRandomDlg;
using sonavo::app::TStepSpinBox;
using sonavo::settings::TRandomSettings;

namespace {

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

class RandomDlgTest : public ::testing::Test
{
protected:
    // A fresh dialog for each test, so values set by one case of a table do carry over to the next
    // case of the same test, but never to another test.
    TRandomDlg dlg;
    // Both limit boxes are switched on so that the four range fields are enabled and take part in
    // the tab order. Offscreen, focus only moves inside the active window, so the dialog must be
    // activated before any key is sent.
    void SetUp() override
    {
        TRandomSettings s;
        s.CBoxDauer = true;
        s.CBoxJahr = true;
        dlg.SetRandomSettings(s);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Focuses the field and tabs out of it, which runs whatever the dialog does when a field is
    // left, such as the range repair checked below.
    void leave(QWidget* field)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
    }
};

} // namespace

TEST_F(RandomDlgTest, CaptionsNamesAndTabOrder)
{
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zufallsplaylist erstellen und anhängen"));
    // On opening, the number field has the focus and its default of 100 is selected, so typing
    // replaces it.
    EXPECT_EQ(QApplication::focusWidget(), dlg.SeAnzahl);
    EXPECT_EQ(dlg.SeAnzahl->findChild<QLineEdit*>()->selectedText(), QStringLiteral("100"));
    const std::vector<std::pair<QWidget*, QString>> order = {
        {dlg.SeAnzahl, QStringLiteral("Anzahl")},         {dlg.CBoxDauer, QStringLiteral("Dauer begrenzen")},
        {dlg.SeMinDauer, QStringLiteral("Mindestdauer")}, {dlg.SeMaxDauer, QStringLiteral("Höchstdauer")},
        {dlg.CBoxJahr, QStringLiteral("Jahr begrenzen")}, {dlg.SeVonJahr, QStringLiteral("Von Jahr")},
        {dlg.SeBisJahr, QStringLiteral("Bis Jahr")},      {dlg.BtnOK, QStringLiteral("OK")},
        {dlg.BtnStandard, QStringLiteral("Standard")},    {dlg.BtnAbbrechen, QStringLiteral("Abbrechen")},
    };
    // Each Tab, sent to the widget that has the focus, must land on the next entry of the table.
    // After ten presses the focus wraps back to the number field.
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i].second.toStdString());
        EXPECT_EQ(QApplication::focusWidget(), order[i].first);
        EXPECT_EQ(accessibleName(order[i].first), order[i].second);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), dlg.SeAnzahl);
    // Clicking a label must move the focus to its buddy field.
    for (QLabel* l : {dlg.LblAnzahl, dlg.LblMinDauer, dlg.LblMaxDauer, dlg.LblVonJahr, dlg.LblBisJahr}) {
        QTest::mouseClick(l, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), l->buddy()) << l->text().toStdString();
        // One text for label and field, or Orca says both; and no full stop that cuts it in two.
        EXPECT_EQ(accessibleName(l), accessibleName(l->buddy()));
        EXPECT_FALSE(accessibleName(l).contains(QLatin1Char('.')));
    }
    // OK is the default button, which is what lets Enter in a field accept the dialog.
    EXPECT_TRUE(dlg.BtnOK->isDefault());
}

TEST_F(RandomDlgTest, RangesStepsAndDurationTexts)
{
    struct Case
    {
        // A pointer to member lets one table cover all four fields; `dlg.*c.field` picks that
        // field of this dialog.
        TStepSpinBox* TRandomDlg::*field;
        int start;
        Qt::Key key;
        int want;
        const char* text;
    };
    // The number field steps by 5 and pages by 25 within 5 to 5000, so 5 minus 5 stays 5 and 4990
    // plus 25 stops at 5000. Durations step by 1 and page by 15 from a minimum of 1 (10 minus 15
    // gives 1). They show m:ss with "m" and switch to "1:00h" at 3600. Years step by 1 and page by
    // 5 within 0 to 9999.
    const Case cases[] = {
        {&TRandomDlg::SeAnzahl, 100, Qt::Key_Up, 105, "105"},
        {&TRandomDlg::SeAnzahl, 100, Qt::Key_Down, 95, "95"},
        {&TRandomDlg::SeAnzahl, 100, Qt::Key_PageUp, 125, "125"},
        {&TRandomDlg::SeAnzahl, 100, Qt::Key_PageDown, 75, "75"},
        {&TRandomDlg::SeAnzahl, 5, Qt::Key_Down, 5, "5"},
        {&TRandomDlg::SeAnzahl, 4990, Qt::Key_PageUp, 5000, "5000"},
        {&TRandomDlg::SeMinDauer, 60, Qt::Key_Up, 61, "1:01m"},
        {&TRandomDlg::SeMinDauer, 60, Qt::Key_PageUp, 75, "1:15m"},
        {&TRandomDlg::SeMinDauer, 10, Qt::Key_PageDown, 1, "0:01m"},
        {&TRandomDlg::SeMaxDauer, 3599, Qt::Key_PageUp, 3600, "1:00h"},
        {&TRandomDlg::SeVonJahr, 2015, Qt::Key_Up, 2016, "2016"},
        {&TRandomDlg::SeVonJahr, 2015, Qt::Key_PageDown, 2010, "2010"},
        {&TRandomDlg::SeBisJahr, 9999, Qt::Key_Up, 9999, "9999"},
        {&TRandomDlg::SeBisJahr, 2, Qt::Key_PageDown, 0, "0"},
    };
    for (const Case& c : cases) {
        TStepSpinBox* field = dlg.*c.field;
        SCOPED_TRACE(field->objectName().toStdString() + " " + c.text);
        field->setValue(c.start);
        field->setFocus();
        QTest::keyClick(field, c.key);
        EXPECT_EQ(field->value(), c.want);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.text));
    }
    // The duration fields take no typing; the number field only digits.
    dlg.SeMinDauer->setValue(60);
    dlg.SeMinDauer->setFocus();
    QTest::keyClicks(dlg.SeMinDauer, QStringLiteral("12"));
    EXPECT_EQ(dlg.SeMinDauer->value(), 60);
    EXPECT_EQ(dlg.SeMinDauer->text(), sonavo::library::DauerToString(60));
    dlg.SeAnzahl->setFocus();
    // Selecting the text first makes the typed digits replace the 100. The "x" is refused, so only
    // "2" is left.
    dlg.SeAnzahl->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(dlg.SeAnzahl, QStringLiteral("2x"));
    EXPECT_EQ(dlg.SeAnzahl->text(), QStringLiteral("2"));
    QTest::keyClick(dlg.SeAnzahl, Qt::Key_Tab); // leaving shows the clamped value
    EXPECT_EQ(dlg.SeAnzahl->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.GetRandomSettings().Anzahl, 5);
}

TEST_F(RandomDlgTest, RangeRepairWhenAFieldIsLeftAndOnOk)
{
    struct Case
    {
        const char* what;
        int minD, maxD, von, bis;
        TStepSpinBox* TRandomDlg::*left;
        int wantMin, wantMax, wantVon, wantBis;
    };
    // The field that is left is the one corrected. A minimum of 300 above 240 drops to 240, while
    // a maximum of 100 below 200 rises to 200. The years work the same way, and a range already in
    // order stays as it is.
    const Case cases[] = {
        {"min above max", 300, 240, 2015, 2025, &TRandomDlg::SeMinDauer, 240, 240, 2015, 2025},
        {"max below min", 200, 100, 2015, 2025, &TRandomDlg::SeMaxDauer, 200, 200, 2015, 2025},
        {"from above to", 60, 240, 2030, 2025, &TRandomDlg::SeVonJahr, 60, 240, 2025, 2025},
        {"to below from", 60, 240, 2015, 2000, &TRandomDlg::SeBisJahr, 60, 240, 2015, 2015},
        {"in order", 60, 60, 2000, 2000, &TRandomDlg::SeBisJahr, 60, 60, 2000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRandomSettings s = dlg.GetRandomSettings();
        s.MinDauer = c.minD;
        s.MaxDauer = c.maxD;
        s.VonJahr = c.von;
        s.BisJahr = c.bis;
        dlg.SetRandomSettings(s);
        leave(dlg.*c.left);
        const TRandomSettings r = dlg.GetRandomSettings();
        EXPECT_EQ(r.MinDauer, c.wantMin);
        EXPECT_EQ(r.MaxDauer, c.wantMax);
        EXPECT_EQ(r.VonJahr, c.wantVon);
        EXPECT_EQ(r.BisJahr, c.wantBis);
    }
    // OK repairs the minimum and the first year, never the others.
    TRandomSettings s = dlg.GetRandomSettings();
    s.MinDauer = 500;
    s.MaxDauer = 100;
    s.VonJahr = 2020;
    s.BisJahr = 1990;
    dlg.SetRandomSettings(s);
    // Traced: minimum 500 over maximum 100 becomes 100/100, and year 2020 over 1990 becomes
    // 1990/1990.
    dlg.BtnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TRandomSettings r = dlg.GetRandomSettings();
    EXPECT_EQ(r.MinDauer, 100);
    EXPECT_EQ(r.MaxDauer, 100);
    EXPECT_EQ(r.VonJahr, 1990);
    EXPECT_EQ(r.BisJahr, 1990);
}

TEST_F(RandomDlgTest, StandardResetsEverythingAndLimitsSwitchTheirFields)
{
    // Round-tripping odd values first shows that every setting survives SetRandomSettings and
    // GetRandomSettings, so the later comparison with the default proves the reset.
    TRandomSettings s{555, true, true, 10, 20, 1990, 1999};
    dlg.SetRandomSettings(s);
    EXPECT_EQ(dlg.GetRandomSettings(), s);
    EXPECT_TRUE(dlg.SeMinDauer->isEnabled());
    EXPECT_TRUE(dlg.SeBisJahr->isEnabled());
    dlg.BtnStandard->setFocus();
    // Space on the focused button presses it. "Standard" restores a default-constructed
    // TRandomSettings and puts the focus back on the number field.
    QTest::keyClick(dlg.BtnStandard, Qt::Key_Space);
    EXPECT_EQ(dlg.GetRandomSettings(), TRandomSettings{});
    EXPECT_EQ(QApplication::focusWidget(), dlg.SeAnzahl);
    for (QWidget* w :
         std::initializer_list<QWidget*>{dlg.SeMinDauer, dlg.SeMaxDauer, dlg.SeVonJahr, dlg.SeBisJahr})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The default durations of 60 and 240 seconds, in the dialog's m:ss form.
    EXPECT_EQ(dlg.SeMinDauer->text(), QStringLiteral("1:00m"));
    EXPECT_EQ(dlg.SeMaxDauer->text(), QStringLiteral("4:00m"));
    // Each limit box switches only its own pair of fields.
    dlg.CBoxJahr->click();
    EXPECT_TRUE(dlg.SeVonJahr->isEnabled());
    EXPECT_FALSE(dlg.SeMinDauer->isEnabled());
    dlg.BtnAbbrechen->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(RandomAddedText, CountsAreGroupedByThousands)
{
    // Counts of a thousand and more get a dot as the thousands separator, so 1234 reads "1.234".
    EXPECT_EQ(sonavo::app::RandomAddedText(0), QStringLiteral("Zufällig hinzugefügte Titel: 0"));
    EXPECT_EQ(sonavo::app::RandomAddedText(999), QStringLiteral("Zufällig hinzugefügte Titel: 999"));
    EXPECT_EQ(sonavo::app::RandomAddedText(1234), QStringLiteral("Zufällig hinzugefügte Titel: 1.234"));
    EXPECT_EQ(sonavo::app::RandomAddedText(5000), QStringLiteral("Zufällig hinzugefügte Titel: 5.000"));
}

TEST_F(RandomDlgTest, EnterPressesTheFocusedButtonElseOk)
{
    // Enter on the focused "Standard" button presses that button rather than OK, so the dialog
    // stays open and the count falls from 555 to 100.
    dlg.SetRandomSettings(TRandomSettings{555, false, false, 60, 240, 2015, 2025});
    dlg.BtnStandard->setFocus();
    QTest::keyClick(dlg.BtnStandard, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetRandomSettings().Anzahl, 100);
    // The reset left the focus on the number field, and typing "250" replaces the value there.
    // Enter in the field then goes to the default OK button and accepts.
    QTest::keyClicks(dlg.SeAnzahl, QStringLiteral("250"));
    QTest::keyClick(dlg.SeAnzahl, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetRandomSettings().Anzahl, 250);
}

/*
 * Tests the arithmetic that places the main window's controls and the background-scheme dialog.
 * ComputeMainLayout turns a TMainLayoutInput of measurements into one rectangle per control and is
 * checked with fixed numbers for two font sizes. The measuring helpers give control heights and
 * text widths for a font, and the window test shows that changing the program font applies the
 * layout computed from MeasureMainLayout. The Hintergrund tests cover scheme numbers, names and
 * colours and how THintergrundForm sizes itself and restores the scheme on cancel.
 */
#include "dialog_check.h"
#include "dialogs/hintergrund.h"
#include "layout.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

using namespace sonavo::app;

TEST(Layout, NumbersForTwoFonts)
{
    struct TCase
    {
        TMainLayoutInput In;
        QRect Titel, PlaylistStatus, Playlist, Mikrofon, Steuerung, MedienBib, SucheRueck, TbPlaylist,
            TbHeadset, StatusBar;
    };
    // Measurements as a 12-point and a 24-point font give them; W and H as a 1280x1024 work area.
    TMainLayoutInput small{1280, 980, 19, 31, 31, 27, 25, 120, 24, {180, 170}};
    TMainLayoutInput large{1280, 980, 37, 53, 49, 45, 43, 230, 43, {330, 310}};
    // In the small case Titel spans 1260 = 1280 minus a 10-pixel margin on each side. The status
    // bar sits at y 955 = 980 − 25, at the bottom of the height; with height 43 it sits at 937.
    const TCase cases[] = {
        {small, QRect(10, 20, 1260, 31), QRect(10, 101, 1260, 19), QRect(10, 125, 1130, 248),
         QRect(1150, 93, 120, 27), QRect(1150, 233, 120, 31), QRect(10, 431, 1130, 248),
         QRect(1150, 611, 120, 31), QRect(195, 689, 107, 24), QRect(195, 723, 107, 24),
         QRect(0, 955, 1280, 25)},
        // The large font leaves the library list less room: the volume rows still end above the status bar.
        {large, QRect(10, 20, 1260, 53), QRect(10, 123, 1260, 37), QRect(10, 165, 1020, 392),
         QRect(1040, 115, 230, 45), QRect(1040, 336, 230, 49), QRect(10, 651, 1020, 95),
         QRect(1040, 782, 230, 49), QRect(345, 841, 92, 43), QRect(345, 894, 92, 43),
         QRect(0, 937, 1280, 43)},
    };
    for (const TCase& c : cases) {
        const TMainLayout l = ComputeMainLayout(c.In);
        EXPECT_EQ(l.Titel, c.Titel);
        EXPECT_EQ(l.PlaylistStatus, c.PlaylistStatus);
        EXPECT_EQ(l.Playlist, c.Playlist);
        EXPECT_EQ(l.Mikrofon, c.Mikrofon);
        EXPECT_EQ(l.Steuerung, c.Steuerung);
        EXPECT_EQ(l.MedienBib, c.MedienBib);
        EXPECT_EQ(l.SucheRueck, c.SucheRueck);
        EXPECT_EQ(l.TbPlaylist, c.TbPlaylist);
        EXPECT_EQ(l.TbHeadset, c.TbHeadset);
        EXPECT_EQ(l.StatusBar, c.StatusBar);
        // The status-bar panels together always take the full width of 1280.
        EXPECT_EQ(l.PanelWidths[0] + l.PanelWidths[1] + l.PanelWidths[2] + l.PanelWidths[3], 1280);
    }
}

TEST(Layout, MeasuringFunctions)
{
    const QFont f(QStringLiteral("DejaVu Sans"), 12);
    const int h = QFontMetrics(f).height();
    // A label is exactly one font height; edits and check boxes add 8, buttons 12 and the status
    // bar 6.
    EXPECT_EQ(ControlHeightForFont(f, TControlKind::Label), h);
    EXPECT_EQ(ControlHeightForFont(f, TControlKind::Edit), h + 8);
    EXPECT_EQ(ControlHeightForFont(f, TControlKind::CheckBox), h + 8);
    EXPECT_EQ(ControlHeightForFont(f, TControlKind::Button), h + 12);
    EXPECT_EQ(ControlHeightForFont(f, TControlKind::StatusBar), h + 6);
    // Text width is measured with one trailing space added.
    EXPECT_EQ(TextWidthForFont(f, QStringLiteral("Mikro")),
              QFontMetrics(f).horizontalAdvance(QStringLiteral("Mikro ")));
    // The title font is 3 points larger than the base font, 24 to 27, and bold and underlined.
    const QFont t = TitleFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    EXPECT_EQ(t.pointSize(), 27);
    EXPECT_TRUE(t.bold() && t.underline());
    // x is (800 − 400) / 2 = 200. Content taller than the area gives y 0 rather than the negative
    // −150.
    EXPECT_EQ(CentredTopLeft(QSize(800, 600), QSize(400, 900)), QPoint(200, 0));
}

using WindowLayout = WindowFixture;

TEST_F(WindowLayout, WindowAppliesTheLayoutForEachFont)
{
    for (int size : {12, 24}) {
        Window->SetProgramFont(QFont(QStringLiteral("DejaVu Sans"), size));
        QWidget* client = Window->centralWidget();
        // The expected layout is recomputed from the central widget's actual size after the font
        // change, so the test follows whatever work area the fixture has.
        const TMainLayout l =
            ComputeMainLayout(MeasureMainLayout(Window->ProgramFont(), client->width(), client->height()));
        EXPECT_EQ(Window->Lbl_Titel->geometry(), l.Titel) << size;
        EXPECT_EQ(Window->CB_Playlist->geometry(), l.Playlist) << size;
        EXPECT_EQ(Window->CB_MedienBib->geometry(), l.MedienBib) << size;
        EXPECT_EQ(Window->Btn_SucheRueck->geometry(), l.SucheRueck) << size;
        EXPECT_EQ(Window->Tb_Headset->geometry(), l.TbHeadset) << size;
        EXPECT_EQ(Window->StatusBar1->geometry(), l.StatusBar) << size;
        EXPECT_EQ(Window->Lbl_Titel->font().pointSize(), size + 3);
        EXPECT_TRUE(Window->Lbl_Titel->font().bold() && Window->Lbl_Titel->font().underline());
    }
    // The window keeps the work-area size.
    const QSize before = Window->size();
    Window->resize(300, 200);
    EXPECT_EQ(Window->size(), before);
}

TEST(Hintergrund, SchemesAndDialog)
{
    EXPECT_EQ(HintergrundName(1), QStringLiteral("Weiß"));
    EXPECT_EQ(HintergrundColor(5), QColor(166, 202, 240));
    // Some scheme numbers share a colour: 12 uses 11's, and 17 uses 13's.
    EXPECT_EQ(HintergrundColor(12), HintergrundColor(11));
    EXPECT_EQ(HintergrundColor(17), HintergrundColor(13));
    EXPECT_EQ(HintergrundName(18), QStringLiteral("Braun"));
    // Numbers outside the scheme range fall back to 0, both above and below it.
    EXPECT_EQ(ValidHintergrundNr(25), 0);
    EXPECT_EQ(ValidHintergrundNr(-1), 0);

    // 135 is the minimum button width and 10 the spacing, as the size checks below show.
    THintergrundForm form(nullptr, 135, 10);
    EXPECT_EQ(form.ListBox1->count(), 19);
    EXPECT_EQ(form.HintergrundNr(), 1);
    EXPECT_EQ(form.Button1->text(), QStringLiteral("O&K"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("&Abbrechen"));
    // Out-of-range numbers fall back to 0 in the dialog too.
    form.SetHintergrundNr(25);
    EXPECT_EQ(form.HintergrundNr(), 0);
    // Cancel after moving the selection restores the scheme in effect.
    form.SetHintergrundNr(3);
    form.show();
    form.ListBox1->setCurrentRow(7);
    form.reject();
    EXPECT_EQ(form.HintergrundNr(), 3);
    // Buttons fit their longest caption, the list box 20 text rows.
    form.SchriftartZuweisen(QFont(QStringLiteral("DejaVu Sans"), 24), HintergrundColor(2));
    const int w = TextWidthForFont(form.Button2->font(), QStringLiteral("AbbrechenMM"));
    // Button1 takes the larger of the minimum 135 and the measured caption width.
    EXPECT_EQ(form.Button1->width(), std::max(135, w));
    EXPECT_EQ(form.Button2->x(), 2 * 10 + form.Button1->width());
    EXPECT_EQ(form.ListBox1->height(), 20 * QFontMetrics(form.ListBox1->font()).height());
    // geometry().bottom() is inclusive, hence the +1 before the spacing of 10.
    EXPECT_EQ(form.Button1->y(), form.ListBox1->geometry().bottom() + 1 + 10);
}

TEST(Hintergrund, DialogIsNamedAndTabOrderCloses)
{
    THintergrundForm form(nullptr, 135, 10);
    form.show();
    // Each string describes one accessibility problem; an empty list passes, and the problems are
    // joined one per line in the failure message.
    const QStringList problems = sonavo::test::DialogAccessibilityProblems(&form);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

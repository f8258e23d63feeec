// The font and background commands of the "&Einstellungen" menu over the real settings file: each
// choice shows at once and is in the file at once, and their dialogs name every control.
#include "dialogs/font_dialogs.h"
#include "dialogs/hintergrund.h"
#include "list_selector.h"
#include "main_window.h"

#include "dialog_check.h"
#include "modal_dialog.h"
#include "window_fixture.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::OnModalDialog;

// The ini turns off automatic loading of playlist and library, so the window starts empty. The
// tests read settings back from disk with Stored().
class LookCommands : public ProgramWindowFixture
{
protected:
    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        Open({{"Hauptausgabe", true}});
        LoadIni("[Playlist]\r\nAutoLoadPlaylist=0\r\n[MedienBib]\r\nAutoLoadMedienBib=0\r\n");
        Show();
    }

    // What a later start reads from the file.
    settings::TSettingsValues Stored() const
    {
        // A new settings file is built on each call, so what is compared is what a later start
        // would find on disk, not the window's own values.
        settings::TSettingsFile stored(Env);
        stored.LoadIni(true, [](const QString&) { return std::optional<int>(0); });
        return stored.Values;
    }

    // The result of Action is used unchecked, so the name must be that of an existing item.
    void Run(const char* item) { Window->Action(QString::fromLatin1(item))->trigger(); }
};

TEST_F(LookCommands, BackgroundOkIsSavedAtOnceCancelLeavesTheFile)
{
    ASSERT_EQ(Stored().HintColor, 1);
    // The handler is registered before Run and acts once the background dialog is open modally;
    // Run returns after the dialog closes. Row 3 with Button1 is applied and saved at once.
    OnModalDialog<app::THintergrundForm>([](app::THintergrundForm& dlg) {
        dlg.ListBox1->setCurrentRow(3);
        dlg.Button1->click();
    });
    Run("MM_E_Hintergrund");
    EXPECT_EQ(Window->HintergrundNr(), 3);
    EXPECT_EQ(Stored().HintColor, 3);

    // Row 7 with Button2 changes nothing, either in the window or in the file.
    OnModalDialog<app::THintergrundForm>([](app::THintergrundForm& dlg) {
        dlg.ListBox1->setCurrentRow(7);
        dlg.Button2->click();
    });
    Run("MM_E_Hintergrund");
    EXPECT_EQ(Window->HintergrundNr(), 3);
    EXPECT_EQ(Stored().HintColor, 3);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
}

// The font dialog is followed by the colour dialog; the lists show the colour, the file holds both.
TEST_F(LookCommands, FontThenColourAreAppliedToTheListsAndSaved)
{
    const int oldColor = Window->FontColor();
    const struct
    {
        const char* Name;
        int PointSize;
        bool ColourChosen;
        QColor Colour;
    } cases[] = {
        {"font and colour", 14, true, QColor(200, 10, 30)},
        {"colour cancelled: the font stays chosen, the colour as it was", 16, false, QColor()},
        {"another colour", 13, true, QColor(0, 90, 255)},
    };
    // Holds the last accepted colour, because a cancelled colour dialog keeps the previous stored
    // value.
    int expectedStored = oldColor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OnModalDialog<QFontDialog>([&c](QFontDialog& dlg) {
            QFont f = dlg.currentFont();
            f.setPointSize(c.PointSize);
            dlg.setCurrentFont(f);
            // The colour handler is registered from inside the font dialog, so it applies to the
            // colour dialog that follows the font dialog.
            OnModalDialog<QColorDialog>([&c](QColorDialog& colours) {
                EXPECT_EQ(colours.windowTitle(), QStringLiteral("Schriftfarbe wählen"));
                if (c.ColourChosen) {
                    colours.setCurrentColor(c.Colour);
                    colours.accept();
                } else {
                    colours.reject();
                }
            });
            dlg.accept();
        });
        Run("MM_E_Schriftart");
        if (c.ColourChosen) expectedStored = app::StoredFontColor(c.Colour);
        EXPECT_EQ(Window->ProgramFont().pointSize(), c.PointSize);
        EXPECT_EQ(Window->FontColor(), expectedStored);
        for (QWidget* list :
             {static_cast<QWidget*>(Window->CB_Playlist), static_cast<QWidget*>(Window->CB_MedienBib)})
            EXPECT_EQ(list->palette().color(QPalette::Text), Window->TextColor());
        if (c.ColourChosen) {
            EXPECT_EQ(Window->TextColor(), c.Colour);
        }
        const settings::TSettingsValues stored = Stored();
        EXPECT_EQ(stored.FontSize, c.PointSize);
        EXPECT_EQ(stored.FontColor, expectedStored);
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
}

TEST(FontColor, StoredAsTheSettingsFileHoldsIt)
{
    // Red goes to the low byte and blue to the high byte: (0x12, 0x34, 0x56) gives 0x563412.
    EXPECT_EQ(app::StoredFontColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(app::StoredFontColor(QColor(Qt::black)), 0);
    EXPECT_EQ(app::StoredFontColor(QColor(Qt::white)), 0xFFFFFF);
}

TEST_F(LookCommands, FontAndColourDialogsNameEveryControl)
{
    QStringList fontProblems, colourProblems;
    // Both dialogs are checked while open, the colour dialog from within the font dialog's
    // handler.
    OnModalDialog<QFontDialog>([&](QFontDialog& dlg) {
        fontProblems = sonavo::test::DialogAccessibilityProblems(&dlg);
        OnModalDialog<QColorDialog>([&](QColorDialog& colours) {
            colourProblems = sonavo::test::DialogAccessibilityProblems(&colours);
            colours.reject();
        });
        dlg.accept();
    });
    Run("MM_E_Schriftart");
    EXPECT_TRUE(fontProblems.isEmpty()) << fontProblems.join('\n').toStdString();
    EXPECT_TRUE(colourProblems.isEmpty()) << colourProblems.join('\n').toStdString();
}

// Each list of the font dialog is named by its own label: family, style, and size (whose label points
// to the size field); never by the writing-system label.
TEST(FontDialogNames, EachListHasTheNameOfItsLabel)
{
    QFontDialog dialog;
    // Only the non-native dialog has Qt child widgets that can be named and inspected.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    app::NameFontDialogControls(dialog);
    QStringList labels, names;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy()) labels << QString(label->text()).remove(QLatin1Char('&'));
    for (QListView* list : dialog.findChildren<QListView*>())
        names << list->accessibleName();
    ASSERT_EQ(labels.size(), 4); // family, style, size, writing system
    EXPECT_EQ(names, labels.mid(0, 3));
}

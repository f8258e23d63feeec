// Fields name themselves through the manager on entry (offscreen widgets, a recording driver).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "fake_platform.h"
#include "speech/field_names.h"
#include "speech/srd_manager.h"

using namespace sonavo::speech;
using namespace sonavo::speech::test;

namespace {

TEST(FieldNames, EachEntrySpeaksTheNameOnce)
{
    QStringList said;
    TFakeState state;
    std::unique_ptr<TSrdManager> owned = RecordingManager(state, said);
    TSrdManager& manager = *owned;
    manager.Load();

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* interpret = new QLineEdit; // empty: the case Orca alone leaves silent
    auto* titel = new QLineEdit(QStringLiteral("Sommerwind"));
    auto* ohneName = new QLineEdit;
    layout->addWidget(interpret);
    layout->addWidget(titel);
    layout->addWidget(ohneName);
    SpeakNameOnFocus(interpret, QStringLiteral("Interpret"), manager);
    SpeakNameOnFocus(titel, QStringLiteral("Titel"), manager);
    SpeakNameOnFocus(nullptr, QStringLiteral("nichts"), manager);
    window.show();
    QApplication::setActiveWindow(&window);

    interpret->setFocus();
    QApplication::processEvents();
    titel->setFocus();
    QApplication::processEvents();
    ohneName->setFocus();
    QApplication::processEvents();
    interpret->setFocus();
    QApplication::processEvents();
    // Orca names the labelled field that shows a text itself: only the empty field says its name.
    EXPECT_EQ(said, QStringList({"Interpret", "Interpret"}));
    EXPECT_FALSE(ScreenReaderNamesField(interpret));
    EXPECT_TRUE(ScreenReaderNamesField(titel));
    EXPECT_FALSE(ScreenReaderNamesField(&window)); // no text of its own, as a combo box
}

} // namespace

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

class TRecordingDriver : public TScreenReaderDriver
{
public:
    explicit TRecordingDriver(QStringList& said) : TScreenReaderDriver("Test", true, true), FSaid(said) {}
    bool Speak(const QString& S, bool Interrupt) override
    {
        FSaid << (Interrupt ? "!" : "") + S;
        return true;
    }
    bool Braille(const QString&) override { return true; }
    bool IsSpeaking() override { return false; }
    bool Silence() override { return true; }
    bool IsActive() override { return true; }

private:
    QStringList& FSaid;
};

TEST(FieldNames, EachEntrySpeaksTheNameOnce)
{
    QStringList said;
    TFakeState state;
    TSrdManager manager(std::make_unique<TFakePlatform>(state), [&said](TSrdPlatform&) {
        std::vector<std::unique_ptr<TScreenReaderDriver>> list;
        list.push_back(std::make_unique<TRecordingDriver>(said));
        return list;
    });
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
    EXPECT_EQ(said, QStringList({"Interpret", "Titel", "Interpret"}));
}

} // namespace

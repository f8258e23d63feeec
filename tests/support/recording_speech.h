#pragma once
// A screen reader that writes down what it is given, for window tests that check what is said.
#include "../speech/fake_platform.h"

#include "speech/screen_reader_driver.h"
#include "speech/srd_manager.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace sonavo::test {

class TRecordingDriver : public speech::TScreenReaderDriver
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

// A manager whose only screen reader writes into `said` ("!" in front of an interrupting text).
inline std::unique_ptr<speech::TSrdManager> RecordingSrdManager(speech::test::TFakeState& platform,
                                                                QStringList& said)
{
    return std::make_unique<speech::TSrdManager>(
        std::make_unique<speech::test::TFakePlatform>(platform), [&said](speech::TSrdPlatform&) {
            std::vector<std::unique_ptr<speech::TScreenReaderDriver>> list;
            list.push_back(std::make_unique<TRecordingDriver>(said));
            return list;
        });
}

} // namespace sonavo::test

/*
 * Tests how requests are handed over between program runs through a registry-style store kept in a
 * JSON file, plus the splash screen's setting and picture and the German date and month texts.
 * WriteRegistrySettings stores a record's fields as named values. ReadRegistrySettings returns
 * them and removes them again, dropping the key once nothing else is left in it.
 * TWatchRegistrySettings runs as a thread over the same file: it discards a request it finds at
 * start and turns each later request into exactly one signal.
 */
#include "program_formats.h"
#include "registry_settings.h"
#include "splash_screen.h"

#include "platform/registry_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "qt_wait.h"

using namespace sonavo;
using namespace sonavo::app;

namespace {
// Each test gets a fresh folder, so the store file starts absent and no request carries over
// between tests.
struct HandOver : ::testing::Test
{
    QTemporaryDir Dir;
    QString Hive() const { return Dir.filePath(QStringLiteral("registry-hkcu.json")); }
};
} // namespace

TEST_F(HandOver, WriteAndReadRemoveTheRequest)
{
    platform::RegistryStore store(Hive());
    TRegistrySettings read;
    EXPECT_FALSE(ReadRegistrySettings(store, kHandOverKey, read));
    EXPECT_TRUE(WriteRegistrySettings(store, kHandOverKey, TRegistrySettings::SetData({}, {}, {})));
    // An all-empty record counts as written, yet no key is created.
    EXPECT_FALSE(store.keyExists(kHandOverKey)); // nothing written for an empty record

    ASSERT_TRUE(
        WriteRegistrySettings(store, kHandOverKey, TRegistrySettings::SetData({}, QStringLiteral("1"), {})));
    // Only the given field is stored, under the value name ProgramSetFocus.
    EXPECT_EQ(store.valueNames(kHandOverKey), QStringList{QStringLiteral("ProgramSetFocus")});
    ASSERT_TRUE(ReadRegistrySettings(store, kHandOverKey, read));
    EXPECT_EQ(read.SetFocus, QStringLiteral("1"));
    EXPECT_TRUE(read.Parameters.isEmpty() && read.Close.isEmpty());
    // Reading consumed the request; with no other value left, the key itself is gone.
    EXPECT_FALSE(store.keyExists(kHandOverKey));

    // A foreign value keeps the key alive after the request was read.
    ASSERT_TRUE(store.writeString(kHandOverKey, QStringLiteral("Other"), QStringLiteral("x")));
    // SetData takes parameters, focus and close in that order; here parameters and close are set.
    ASSERT_TRUE(WriteRegistrySettings(
        store, kHandOverKey, TRegistrySettings::SetData(QStringLiteral("a b"), {}, QStringLiteral("1"))));
    ASSERT_TRUE(ReadRegistrySettings(store, kHandOverKey, read));
    EXPECT_EQ(read.Parameters, QStringLiteral("a b"));
    EXPECT_EQ(read.Close, QStringLiteral("1"));
    // Reading removes only the request's own values and leaves the foreign one.
    EXPECT_EQ(store.valueNames(kHandOverKey), QStringList{QStringLiteral("Other")});
}

TEST_F(HandOver, WatcherActsOnEachRequestOnce)
{
    platform::RegistryStore store(Hive());
    // Left over from an earlier run: dropped without effect.
    ASSERT_TRUE(
        WriteRegistrySettings(store, kHandOverKey, TRegistrySettings::SetData({}, QStringLiteral("1"), {})));
    TWatchRegistrySettings watcher(Hive(), kHandOverKey);
    QSignalSpy focus(&watcher, &TWatchRegistrySettings::ProgramSetFocus);
    QSignalSpy close(&watcher, &TWatchRegistrySettings::ProgramClose);
    QSignalSpy copy(&watcher, &TWatchRegistrySettings::CopyData);
    watcher.start();
    // The watcher removes the leftover request soon after it starts; the pause then gives a late
    // signal time to show up.
    ASSERT_TRUE(test::WaitUntil([&] { return bool(!store.keyExists(kHandOverKey)); }, 10000))
        << "!store.keyExists(kHandOverKey)";
    QTest::qWait(250);
    EXPECT_EQ(focus.count(), 0);

    // Precedence: the parameters win over focus and close.
    WriteRegistrySettings(
        store, kHandOverKey,
        TRegistrySettings::SetData(QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1")));
    // All three fields set yield only CopyData: parameters take precedence over focus and close.
    ASSERT_TRUE(test::WaitUntil([&] { return copy.count() == 1; }, 10000))
        << "copy.count() is " << copy.count();
    WriteRegistrySettings(store, kHandOverKey,
                          TRegistrySettings::SetData({}, QStringLiteral("1"), QStringLiteral("1")));
    // With focus and close both set, only the focus signal follows.
    ASSERT_TRUE(test::WaitUntil([&] { return focus.count() == 1; }, 10000))
        << "focus.count() is " << focus.count();
    WriteRegistrySettings(store, kHandOverKey, TRegistrySettings::SetData({}, {}, QStringLiteral("1")));
    ASSERT_TRUE(test::WaitUntil([&] { return close.count() == 1; }, 10000))
        << "close.count() is " << close.count();
    // Parameters made of blanks count as no request: the key is cleared but no signal is emitted,
    // as the unchanged counts below confirm.
    WriteRegistrySettings(store, kHandOverKey, TRegistrySettings::SetData(QStringLiteral("   "), {}, {}));
    ASSERT_TRUE(test::WaitUntil([&] { return bool(!store.keyExists(kHandOverKey)); }, 10000))
        << "!store.keyExists(kHandOverKey)";
    QTest::qWait(150);
    EXPECT_EQ(copy.count(), 1);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(close.count(), 1);
    // Stops the watcher thread; wait returns false if it has not ended within 1 s.
    watcher.requestInterruption();
    EXPECT_TRUE(watcher.wait(1000));
}

TEST_F(HandOver, SplashSettingAndPicture)
{
    struct TCase
    {
        QByteArray Content;
        bool Expected;
    };
    // Section and key match without regard to case, and spaces around "=" are allowed. Only the
    // value 0 turns the splash screen off, and a UTF-8 or UTF-16 byte-order mark at the start is
    // skipped.
    const TCase cases[] = {
        {"[MainForm]\r\nShowSplashScreen=0\r\n", false},
        {"[mainform]\r\nshowsplashscreen = 0\r\n", false},
        {"[MainForm]\r\nShowSplashScreen=2\r\n", true},
        {"[MainForm]\r\nShowSplashScreen=nein\r\n", true},
        {"[Other]\r\nShowSplashScreen=0\r\n", true},
        {"\xEF\xBB\xBF[MainForm]\r\nShowSplashScreen=0\r\n", false},
        {QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(u"[MainForm]\r\nShowSplashScreen=0\r\n"), 31 * 2),
         false},
    };
    const QString ini = Dir.filePath(QStringLiteral("Sonavo.ini"));
    // With no settings file the splash screen stays on.
    EXPECT_TRUE(ReadShowSplashScreen(ini)); // no file
    for (const TCase& c : cases) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Content);
        f.close();
        EXPECT_EQ(ReadShowSplashScreen(ini), c.Expected) << c.Content.toStdString();
    }

    // A missing picture file makes ShowPicture fail and leaves the form hidden.
    TSplashScreenForm missing(nullptr, Dir.filePath(QStringLiteral("Sonavo.ss")));
    EXPECT_FALSE(missing.ShowPicture());
    EXPECT_FALSE(missing.isVisible());
    TSplashScreenForm shipped(nullptr, QStringLiteral(SONAVO_SOURCE_DIR "/data/Sonavo.ss"));
    ASSERT_TRUE(shipped.ShowPicture());
    EXPECT_TRUE(shipped.isVisible());
    EXPECT_GT(shipped.width(), 100);
}

TEST(ProgramFormats, NamesAndTexts)
{
    EXPECT_EQ(ShortMonthName(1), QStringLiteral("Jän"));
    EXPECT_EQ(ShortMonthName(3), QStringLiteral("Mär"));
    EXPECT_EQ(ShortMonthName(10), QStringLiteral("Okt"));
    EXPECT_EQ(LongMonthName(1), QStringLiteral("Jänner"));
    EXPECT_EQ(LongMonthName(3), QStringLiteral("März"));
    EXPECT_FALSE(ShortDayName(1).endsWith(QLatin1Char('.')));
    // Dates are zero-padded as day.month.year; times drop the seconds without rounding, so 9:05:59
    // becomes "09:05".
    EXPECT_EQ(DateText(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
    EXPECT_EQ(TimeText(QTime(9, 5, 59)), QStringLiteral("09:05"));
}

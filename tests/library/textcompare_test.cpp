#include "textcompare.h"

#include "test_bytes.h"

#include <QCollator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace sonavo::library;

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The fast path for ASCII texts must give exactly the collator's order.
void expectSameAsCollator(const QLocale& locale)
{
    SetCompareLocale(locale);
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator rng(42);
    const QString alphabet = QStringLiteral("aAbBzZ09 -_.,'!&()[]/\\\t~@=<>lLÄä\u0301\u0338\u00B7\u0E40");
    auto random = [&] {
        QString s;
        const int n = int(rng.bounded(6));
        for (int i = 0; i < n; ++i)
            s += alphabet[int(rng.bounded(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 50000; ++i) {
        const QString a = random(), b = random();
        ASSERT_EQ(CompareText(a, b), sign(c.compare(a, b)))
            << locale.name().toStdString() << " '" << a.toStdString() << "' '" << b.toStdString() << "'";
    }
    // Shared beginnings with other characters, then differences in ASCII.
    const QStringList heads{"", "Ärzte ", "Motörhead/", "a\u0301b", "=\u0338", "\u0E40", "l\u00B7", "ß"};
    const QStringList tails{"", "a", "B", "b1", "\u0301", "\u0338x", "\t", "-", "z\u0301", "ss"};
    for (const QString& h : heads)
        for (const QString& t1 : tails)
            for (const QString& t2 : tails)
                ASSERT_EQ(CompareText(h + t1, h + t2), sign(c.compare(h + t1, h + t2)))
                    << locale.name().toStdString() << " '" << (h + t1).toStdString() << "' '"
                    << (h + t2).toStdString() << "'";
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y) {
            const QString a = QString(QChar(x)) + "b", b = QString(QChar(y)) + "a";
            ASSERT_EQ(CompareText(a, b), sign(c.compare(a, b)))
                << locale.name().toStdString() << " " << x << " " << y;
        }
}

} // namespace

TEST(CompareText, MatchesTheCollatorOfTheLocale)
{
    for (const QLocale& l :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale::c(), QLocale(QLocale::Czech, QLocale::CzechRepublic)})
        expectSameAsCollator(l);
}

TEST(CompareText, IgnoresCaseAndFollowsTheLanguage)
{
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CompareText("abba", "ABBA"), 0);
    EXPECT_LT(CompareText("Ärzte", "Beatles"), 0);
    EXPECT_LT(CompareText("apple", "Banana"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
}

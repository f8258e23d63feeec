/*
 * Checks the library's text order against a QCollator for the same locale with case ignored.
 * CompareText must give the collator's sign for random short texts from a mixed alphabet, for
 * texts that share a beginning, and for every pair of ASCII first characters. AppendTextSortKey
 * must give byte keys that, compared with memcmp, order like the collator; where a text has no
 * key, CompareText decides instead. Each run first sets the locale with SetCompareLocale.
 */
#include "library/textcompare.h"

#include "test_bytes.h"

#include <QCollator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace sonavo::library;

namespace {

int sign(int v)
{
    // Reduces a comparison result to -1, 0 or 1, because only the signs of the two sides are
    // compared.
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The fast path for ASCII texts must give exactly the collator's order.
void expectSameAsCollator(const QLocale& locale)
{
    SetCompareLocale(locale);
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator rng(42);
    // Plain ASCII letters, digits, punctuation and a tab are mixed with umlauts, combining marks
    // and other non-ASCII characters. The fixed seed 42 makes the 50000 pairs of 0 to 5 characters
    // the same on each run.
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
    // Every head with every ordered pair of tails: 8 × 10 × 10 = 800 comparisons. The shared head
    // puts the difference after non-ASCII text.
    for (const QString& h : heads)
        for (const QString& t1 : tails)
            for (const QString& t2 : tails)
                ASSERT_EQ(CompareText(h + t1, h + t2), sign(c.compare(h + t1, h + t2)))
                    << locale.name().toStdString() << " '" << (h + t1).toStdString() << "' '"
                    << (h + t2).toStdString() << "'";
    // Each pair of code points 0..127 as first characters, followed by "b" and "a". When the first
    // characters tie, "b" against "a" decides, so x == y must compare greater.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y) {
            const QString a = QString(QChar(x)) + "b", b = QString(QChar(y)) + "a";
            ASSERT_EQ(CompareText(a, b), sign(c.compare(a, b)))
                << locale.name().toStdString() << " " << x << " " << y;
        }
}

int compareKeys(const std::string& a, const std::string& b)
{
    // memcmp orders bytes as unsigned. On a shared prefix the shorter key comes first, so "ab"
    // sorts before "abc".
    const int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (r != 0) return sign(r);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

// Byte keys must order exactly as the collator; a table of awkward texts is sorted both ways.
TEST(TextSortKey, OrdersAsTheCollator)
{
    const QStringList table{"",          " ",         "\t",     "a",       "A",       "ab",     "aB",
                            "Ab ",       "a b",       "a-b",    "a_b",     "a.b",     "ä",      "Ä",
                            "äb",        "Ärzte",     "Arzte",  "Arzt",    "Asterix", "ß",      "ss",
                            "SS",        "st",        "Straße", "Strasse", "strasse", "0",      "00",
                            "1",         "10",        "2",      "9 Lives", "A1",      "a10",    "a2",
                            "Zz",        "z",         "~",      "!",       "(Intro)", "[Live]", "'Tis",
                            "Motörhead", "Motorhead", "Mötley", "e\u0301", "é",       "ë",      "Zoë",
                            "Sigur Rós", "Céline",    "celine", "Björk",   "Bjork",   "\u00B7", "l\u00B7l"};
    for (const QLocale& l : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English),
                             QLocale(QLocale::Czech, QLocale::CzechRepublic)}) {
        SetCompareLocale(l);
        QCollator c(l);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QString, std::optional<std::string>>> keyed;
        for (const QString& s : table) {
            std::string key;
            // A key is kept only when AppendTextSortKey returns true; a false return must leave
            // the key empty.
            const bool has = AppendTextSortKey(s, key);
            EXPECT_TRUE(has || key.empty());
            keyed.emplace_back(s, has ? std::optional<std::string>(key) : std::nullopt);
        }
        // Outside Czech, the empty text must have an empty key and "a" (index 3) must have a key;
        // for Czech no key is required.
        if (l.language() != QLocale::Czech) {
            EXPECT_TRUE(keyed[0].second && keyed[0].second->empty());
            EXPECT_TRUE(keyed[3].second) << "plain ASCII has a key";
        }
        // Keys where both texts have one, the comparison otherwise: as the sorts compare.
        auto byKeys = [](const auto& a, const auto& b) {
            // Uses the keys when both texts have one, and CompareText otherwise, which is how the
            // sorts mix the two.
            return (a.second && b.second) ? compareKeys(*a.second, *b.second) : CompareText(a.first, b.first);
        };
        for (const auto& a : keyed)
            for (const auto& b : keyed)
                ASSERT_EQ(byKeys(a, b), sign(c.compare(a.first, b.first)))
                    << l.name().toStdString() << " '" << a.first.toStdString() << "' '"
                    << b.first.toStdString() << "'";
        // Stable sorting the table both ways must give the same list, and equal texts such as "a"
        // and "A" keep their table order in both.
        auto sortedByKeys = keyed;
        std::stable_sort(sortedByKeys.begin(), sortedByKeys.end(),
                         [&](const auto& a, const auto& b) { return byKeys(a, b) < 0; });
        QStringList viaKeys, viaCollator = table;
        for (const auto& k : sortedByKeys)
            viaKeys << k.first;
        std::stable_sort(viaCollator.begin(), viaCollator.end(),
                         [&](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
        EXPECT_EQ(viaKeys, viaCollator) << l.name().toStdString();
    }
    // Random ASCII texts, where keys decide every comparison.
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    QCollator c(QLocale(QLocale::German, QLocale::Germany));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator rng(5);
    auto random = [&] {
        QString s;
        for (int i = int(rng.bounded(7)); i > 0; --i)
            s += QChar(char16_t(rng.bounded(1, 128)));
        return s;
    };
    for (int i = 0; i < 50000; ++i) {
        const QString a = random(), b = random();
        std::string ka, kb;
        ASSERT_TRUE(AppendTextSortKey(a, ka) && AppendTextSortKey(b, kb));
        ASSERT_EQ(compareKeys(ka, kb), sign(c.compare(a, b))) << a.toStdString() << "|" << b.toStdString();
    }
}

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
    // Under the German locale, case is ignored, and Ä sorts before B.
    EXPECT_EQ(CompareText("abba", "ABBA"), 0);
    EXPECT_LT(CompareText("Ärzte", "Beatles"), 0);
    EXPECT_LT(CompareText("apple", "Banana"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
}

#include "library/textcompare.h"

#include <QCollator>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace sonavo::library {

// Sorting a million entries with the collator alone takes seconds. For plain ASCII texts the
// collator's answer is a lexicographic compare of per-character ranks (case variants share a rank,
// ignorable characters have none), so a rank table taken from the collator itself gives the same
// order far faster. Only for languages whose collation has no ASCII contractions.
struct CompareSetup
{
    QLocale locale;
    bool asciiFast = false;
    std::array<quint8, 128> rank{}; // 0 = ignorable
    int generation = 0;
};

namespace {

std::mutex setupMutex;
std::shared_ptr<const CompareSetup> currentSetup; // guarded by setupMutex
std::atomic<int> setupGeneration{0};

QCollator makeCollator(const QLocale& locale)
{
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
}

bool languageWithoutAsciiContractions(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::C:
    case QLocale::English:
    case QLocale::German:
    case QLocale::French:
    case QLocale::Italian:
    case QLocale::Dutch:
    case QLocale::Portuguese:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<const CompareSetup> buildSetup(const QLocale& locale, int generation)
{
    auto setup = std::make_shared<CompareSetup>();
    setup->locale = locale;
    setup->generation = generation;
    setup->asciiFast = languageWithoutAsciiContractions(locale);
    if (!setup->asciiFast) return setup;
    QCollator c = makeCollator(locale);
    std::array<QString, 128> single;
    std::vector<int> chars;
    const QString x = QStringLiteral("x");
    for (int ch = 0; ch < 128; ++ch) {
        single[ch] = QString(QChar(ch));
        if (c.compare(single[ch] + x, x) != 0) chars.push_back(ch);
    }
    std::stable_sort(chars.begin(), chars.end(),
                     [&](int a, int b) { return c.compare(single[a], single[b]) < 0; });
    int rank = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || c.compare(single[chars[i - 1]], single[chars[i]]) != 0) ++rank;
        setup->rank[chars[i]] = static_cast<quint8>(rank);
    }
    return setup;
}

std::shared_ptr<const CompareSetup> setupNow()
{
    std::lock_guard lock(setupMutex);
    if (!currentSetup) currentSetup = buildSetup(QLocale(), setupGeneration.load());
    return currentSetup;
}

struct ThreadCompare
{
    std::shared_ptr<const CompareSetup> setup;
    std::unique_ptr<QCollator> collator;
};

ThreadCompare& threadCompare()
{
    thread_local ThreadCompare tc;
    if (!tc.setup || tc.setup->generation != setupGeneration.load(std::memory_order_acquire)) {
        tc.setup = setupNow();
        tc.collator = std::make_unique<QCollator>(makeCollator(tc.setup->locale));
    }
    return tc;
}

constexpr int kUndecided = 2;

// Decides from ASCII characters as far as they reach. Any other character between the identical
// beginning and the answer, or right after the deciding one (a combining mark changes the character
// before it), leaves the answer to the collator.
int compareAscii(const CompareSetup& setup, QStringView a, QStringView b)
{
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* ea = pa + a.size();
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const char16_t* eb = pb + b.size();
    // The identical beginning adds the same weights to both sides; when it ends on an ASCII
    // character nothing after it can change them.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i + 4 <= common && std::memcmp(pa + i, pb + i, 8) == 0)
        i += 4;
    while (i < common && pa[i] == pb[i])
        ++i;
    if (i > 0 && pa[i - 1] >= 128) return kUndecided;
    pa += i;
    pb += i;
    for (;;) {
        for (; pa != ea; ++pa) {
            if (*pa >= 128) return kUndecided;
            if (setup.rank[*pa] != 0) break;
        }
        for (; pb != eb; ++pb) {
            if (*pb >= 128) return kUndecided;
            if (setup.rank[*pb] != 0) break;
        }
        if (pa == ea || pb == eb) return (pa == ea ? 0 : 1) - (pb == eb ? 0 : 1);
        const int ra = setup.rank[*pa];
        const int rb = setup.rank[*pb];
        if (ra != rb) {
            if ((pa + 1 != ea && pa[1] >= 128) || (pb + 1 != eb && pb[1] >= 128)) return kUndecided;
            return ra < rb ? -1 : 1;
        }
        ++pa;
        ++pb;
    }
}

} // namespace

int CompareText(QStringView a, QStringView b)
{
    // The same text (shared by several entries) needs no comparing.
    if (a.constData() == b.constData() && a.size() == b.size()) return 0;
    // The collator puts an empty text before any other, even one of ignorable characters only.
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    ThreadCompare& tc = threadCompare();
    if (tc.setup->asciiFast) {
        const int r = compareAscii(*tc.setup, a, b);
        if (r != kUndecided) return r;
    }
    const int r = tc.collator->compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

TTextKeys::TTextKeys() : FSetup(threadCompare().setup)
{
}

TTextKeys::~TTextKeys() = default;

bool TTextKeys::Append(QStringView s, std::string& out) const
{
    if (s.isEmpty()) return true;
    if (!FSetup->asciiFast) return false;
    const char16_t* const b = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* const e = b + s.size();
    char16_t any = 0;
    for (const char16_t* p = b; p != e; ++p)
        any |= *p;
    if (any >= 128) return false;
    // A leading mark puts a text of ignorable characters only after the empty text, as the
    // collator does.
    const size_t start = out.size();
    out.resize(start + 1 + size_t(s.size()));
    char* o = out.data() + start;
    *o++ = char(1);
    for (const char16_t* p = b; p != e; ++p)
        if (const quint8 r = FSetup->rank[*p]) *o++ = char(r + 1);
    out.resize(size_t(o - out.data()));
    return true;
}

bool AppendTextSortKey(QStringView s, std::string& out)
{
    return TTextKeys().Append(s, out);
}

void SetCompareLocale(const QLocale& locale)
{
    std::lock_guard lock(setupMutex);
    const int generation = setupGeneration.load() + 1;
    currentSetup = buildSetup(locale, generation);
    setupGeneration.store(generation, std::memory_order_release);
}

} // namespace sonavo::library

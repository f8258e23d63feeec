#include "library/suche.h"

#include "library/medienbib.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sonavo::library {

namespace {

constexpr std::array<char16_t, 128> makeAsciiLower()
{
    std::array<char16_t, 128> t{};
    for (char16_t c = 0; c < 128; ++c)
        t[c] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return t;
}
constexpr std::array<char16_t, 128> kAsciiLower = makeAsciiLower();

inline char16_t lowerUnit(char16_t c)
{
    if (c < 128) return kAsciiLower[c];
    // Surrogates stay as they are: a pair is not mapped unit by unit.
    if (QChar::isSurrogate(c)) return c;
    return char16_t(QChar::toLower(char32_t(c)));
}

// Whether the lower case of aHaystack contains aNeedle (already lower case); no copy is made,
// so that a walk over a million entries stays near memory speed.
bool containsLowered(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0) return true;
    const qsizetype last = haystack.size() - n;
    if (last < 0) return false;
    const char16_t* h = haystack.utf16();
    const char16_t* w = needle.utf16();
    const char16_t first = w[0];
    auto matchAt = [&](qsizetype i) {
        qsizetype j = 1;
        while (j < n && lowerUnit(h[i + j]) == w[j])
            ++j;
        return j == n;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    if (first < 128) {
        // Eight places at a time: only the first character in either case, or any character beyond
        // ASCII (whose lower case might still be it), is looked at closer.
        const char16_t upper = (first >= u'a' && first <= u'z') ? char16_t(first - 32) : first;
        const __m128i lo = _mm_set1_epi16(short(first));
        const __m128i up = _mm_set1_epi16(short(upper));
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= last + 1; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, lo), _mm_cmpeq_epi16(v, up));
            unsigned mask =
                unsigned(_mm_movemask_epi8(_mm_or_si128(hit, _mm_andnot_si128(ascii, _mm_set1_epi16(-1)))));
            while (mask != 0) {
                const int bit = __builtin_ctz(mask);
                mask &= ~(3u << bit);
                const qsizetype at = i + bit / 2;
                if (lowerUnit(h[at]) == first && matchAt(at)) return true;
            }
        }
    }
#endif
    for (; i <= last; ++i)
        if (lowerUnit(h[i]) == first && matchAt(i)) return true;
    return false;
}

// The year of an entry as a number: 0 when empty or not a number.
int yearNumber(const QString& year)
{
    if (year.isEmpty()) return 0;
    // Plain digits (what the tag reader stores) without the general number parser.
    if (year.size() <= 9) {
        int y = 0;
        bool digits = true;
        for (QChar c : year) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            y = y * 10 + (c.unicode() - u'0');
        }
        if (digits) return y;
    }
    bool ok = false;
    const int y = QStringView(year).toInt(&ok);
    return ok ? y : 0;
}

inline void fetchAhead(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}

} // namespace

QString SearchLower(QStringView s)
{
    QString r(s.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = lowerUnit(s.utf16()[i]);
    return r;
}

bool IsSearchSettings(const TSearchSettings& s)
{
    return !s.Interpret.isEmpty() || !s.Titel.isEmpty() || !s.Album.isEmpty() || s.Jahr > 0 ||
           !s.Begriffe.isEmpty();
}

TSearchMatcher::TSearchMatcher(const TSearchSettings& s) : FCaseSensitive(s.CBoxGrossKlein), FJahr(s.Jahr)
{
    auto prepare = [this](const QString& t) { return FCaseSensitive ? t : SearchLower(t); };
    FTerms = !s.Begriffe.isEmpty();
    if (FTerms) FWords = prepare(s.Begriffe).split(u' ', Qt::SkipEmptyParts);
    FInterpret = prepare(s.Interpret);
    FTitel = prepare(s.Titel);
    FAlbum = prepare(s.Album);
}

bool TSearchMatcher::Contains(QStringView aHaystack, const QString& aNeedle) const
{
    if (FCaseSensitive) return aHaystack.contains(aNeedle);
    return containsLowered(aHaystack, aNeedle);
}

bool TSearchMatcher::Matches(const TAudioFile& e) const
{
    const int y = yearNumber(e.Year());
    if (!FTerms) {
        if (!FInterpret.isEmpty() && !Contains(e.Artist(), FInterpret)) return false;
        if (!FTitel.isEmpty() && !Contains(e.Titel(), FTitel)) return false;
        if (!FAlbum.isEmpty() && !Contains(e.Album(), FAlbum)) return false;
        return FJahr == 0 || FJahr == y;
    }
    // The year as decimal text, without making a string per entry.
    char16_t digits[12];
    qsizetype len = 0;
    {
        char16_t rev[12];
        qsizetype r = 0;
        long long v = y < 0 ? -(long long)y : y;
        do {
            rev[r++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (y < 0) digits[len++] = u'-';
        while (r > 0)
            digits[len++] = rev[--r];
    }
    const QStringView yearText(digits, len);
    for (const QString& word : FWords) {
        if (!Contains(e.Artist(), word) && !Contains(e.Titel(), word) && !Contains(e.Album(), word) &&
            !yearText.contains(word))
            return false;
    }
    return true;
}

int TMedienBib::Suche(const TSearchSettings& ASearchSettings, int StartIndex, TSearchOpt SearchOpt) const
{
    std::lock_guard lock(CSMedienBib);
    const int count = int(Mp3ListeArtistSort.size());
    const int step = SearchOpt == soBack ? -1 : 1;
    const int first = SearchOpt == soNew ? StartIndex : StartIndex + step;
    if (first < 0 || first >= count) return -1;
    const TSearchMatcher matcher(ASearchSettings);
    auto walk = [&](int from, int to) { // to: exclusive end in the step's direction
        // Entries and their texts lie all over the heap: the entries are fetched well ahead, their
        // texts a little later, so that the walk does not wait on memory for each one.
        for (int i = from; i != to; i += step) {
            const int far = i + 16 * step, near = i + 8 * step;
            if (far >= 0 && far < count) {
                // Addresses only: nothing of that entry is read yet.
                const TAudioFile* e = Mp3ListeArtistSort[size_t(far)];
                fetchAhead(&e->Artist());
                fetchAhead(&e->Album());
                fetchAhead(&e->Year());
            }
            if (near >= 0 && near < count) {
                const TAudioFile* ahead = Mp3ListeArtistSort[size_t(near)];
                fetchAhead(ahead->Artist().constData());
                fetchAhead(ahead->Titel().constData());
                fetchAhead(ahead->Album().constData());
                fetchAhead(ahead->Year().constData());
            }
            if (matcher.Matches(*Mp3ListeArtistSort[size_t(i)])) return i;
        }
        return -1;
    };
    int hit = walk(first, step > 0 ? count : -1);
    // A new search from further down wraps once; the part it already saw holds no hit.
    if (hit < 0 && SearchOpt == soNew && StartIndex >= 1) hit = walk(0, StartIndex);
    return hit;
}

} // namespace sonavo::library

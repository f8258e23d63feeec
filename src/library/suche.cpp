#include "library/suche.h"

#include "library/medienbib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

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

// Appends the UTF-8 of the lower case (lowerUnit) of s; false on a lone surrogate, which UTF-8
// cannot hold. A zero unit becomes C0 80 so that zero bytes only end fields.
bool appendLowerUtf8(QStringView s, std::string& out)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 128) {
            if (c == 0)
                out.append("\xC0\x80", 2);
            else
                out.push_back(char(kAsciiLower[c]));
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(p[i + 1])) return false;
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
            const char bytes[4] = {char(0xF0 | (u >> 18)), char(0x80 | ((u >> 12) & 0x3F)),
                                   char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
            out.append(bytes, 4);
            continue;
        }
        const char16_t l = lowerUnit(c);
        if (QChar::isSurrogate(l)) return false;
        if (l < 128) {
            out.push_back(char(l));
        } else if (l < 0x800) {
            const char bytes[2] = {char(0xC0 | (l >> 6)), char(0x80 | (l & 0x3F))};
            out.append(bytes, 2);
        } else {
            const char bytes[3] = {char(0xE0 | (l >> 12)), char(0x80 | ((l >> 6) & 0x3F)),
                                   char(0x80 | (l & 0x3F))};
            out.append(bytes, 3);
        }
    }
    return true;
}

// How often a byte turns up in lower-cased titles and names (higher: more often); the search looks
// for a word's least common byte first, so that it stops at few places.
constexpr std::array<quint8, 256> makeByteFrequency()
{
    std::array<quint8, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[size_t(b)] = b >= 0x80 ? 20 : 1;
    const char* letters = "etaoinsrhldcumfpgwybvkxjqz";
    for (int i = 0; letters[i] != 0; ++i)
        t[size_t(quint8(letters[i]))] = quint8(100 - 3 * i);
    for (char d = '0'; d <= '9'; ++d)
        t[size_t(quint8(d))] = 30;
    t['0'] = t['1'] = t['2'] = t['9'] = 60;
    t[' '] = 120;
    t[0] = 110;
    return t;
}
constexpr std::array<quint8, 256> kByteFrequency = makeByteFrequency();

size_t rarestByte(const std::string& s)
{
    size_t best = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (kByteFrequency[quint8(s[i])] < kByteFrequency[quint8(s[best])]) best = i;
    return best;
}

// The first place of needle in [b, e): memchr finds its rarest byte, memcmp checks the rest.
const char* findBytes(const char* b, const char* e, const std::string& needle, size_t rare)
{
    const size_t n = needle.size();
    if (size_t(e - b) < n) return nullptr;
    const char r = needle[rare];
    const char* p = b + rare;
    const char* lastRare = e - n + rare; // inclusive
    while (p <= lastRare) {
        p = static_cast<const char*>(std::memchr(p, r, size_t(lastRare - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p - rare, needle.data(), n) == 0) return p - rare;
        ++p;
    }
    return nullptr;
}

inline void fetchAhead(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}

std::string yearText(int y)
{
    return std::to_string(y);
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

struct TSearchTexts::Query
{
    explicit Query(const TSearchSettings& s) : Matcher(s), Terms(!s.Begriffe.isEmpty())
    {
        auto add = [this](QStringView text, std::string& out) {
            if (!appendLowerUtf8(text, out)) Usable = false;
        };
        if (Terms) {
            for (QStringView word : QStringView(s.Begriffe).split(u' ', Qt::SkipEmptyParts))
                add(word, Words.emplace_back());
            for (const std::string& w : Words)
                if (!Driver || w.size() > Driver->size()) Driver = &w;
        } else {
            add(s.Interpret, Fields[0]);
            add(s.Titel, Fields[1]);
            add(s.Album, Fields[2]);
            for (const std::string& f : Fields)
                if (!f.empty() && (!Driver || f.size() > Driver->size())) Driver = &f;
            if (s.Jahr != 0) Year = yearText(s.Jahr);
        }
        if (Driver) Rare = rarestByte(*Driver);
    }
    TSearchMatcher Matcher;
    bool Terms;
    bool Usable = true;
    std::vector<std::string> Words;
    std::string Fields[3];               // artist, title, album
    std::string Year;                    // the year condition as text, empty for none
    const std::string* Driver = nullptr; // the longest text: the one looked for through the buffer
    size_t Rare = 0;
};

TSearchTexts::TSearchTexts() : FOffsets{0}
{
}

TSearchTexts::TSearchTexts(const std::vector<TAudioFile*>& aEntries) : TSearchTexts()
{
    Extend(aEntries, int(aEntries.size()));
}

void TSearchTexts::MakeUnusable()
{
    FOffsets = {};
    FBytes = {};
    FOwnTexts = {};
    FUsable = false;
}

bool TSearchTexts::Extend(const std::vector<TAudioFile*>& aEntries, int aMax)
{
    const size_t total = aEntries.size();
    const size_t from = size_t(FCount);
    const size_t to = std::min(total, from + size_t(std::max(aMax, 0)));
    if (!FUsable) {
        FCount = int(to);
        return to == total;
    }
    if (from == 0) {
        // Room for the whole list at once, judged from its first entries (most texts are plain
        // ASCII): growing copies the whole buffer.
        const size_t sample = std::min<size_t>(total, 1024);
        size_t units = 0;
        for (size_t i = 0; i < sample; ++i)
            units += size_t(aEntries[i]->Artist().size() + aEntries[i]->Titel().size() +
                            aEntries[i]->Album().size()) +
                     16;
        if (sample > 0) FBytes.reserve(units / sample * total + total * 4);
        FOffsets.reserve(total + 1);
    }
    for (size_t i = from; i < to; ++i) {
        // Entries and their texts lie all over the heap: the entries are fetched well ahead, their
        // texts a little later, so that the copy does not wait on memory for each one.
        if (i + 16 < total) {
            const TAudioFile* far = aEntries[i + 16];
            fetchAhead(&far->Artist());
            fetchAhead(&far->Album());
            fetchAhead(&far->Year());
        }
        if (i + 8 < total) {
            const TAudioFile* near = aEntries[i + 8];
            fetchAhead(near->Artist().constData());
            fetchAhead(near->Titel().constData());
            fetchAhead(near->Album().constData());
            fetchAhead(near->Year().constData());
        }
        const size_t start = FBytes.size();
        const TAudioFile& e = *aEntries[i];
        bool ok = appendLowerUtf8(e.Artist(), FBytes);
        FBytes.push_back('\0');
        ok = ok && appendLowerUtf8(e.Titel(), FBytes);
        FBytes.push_back('\0');
        ok = ok && appendLowerUtf8(e.Album(), FBytes);
        FBytes.push_back('\0');
        if (!ok) {
            FBytes.resize(start);
            FBytes.append(3, '\0');
            FOwnTexts.push_back(int(i));
        }
        FBytes += yearText(yearNumber(e.Year()));
        FBytes.push_back('\0');
        if (FBytes.size() > std::numeric_limits<quint32>::max()) {
            // Too much for 32-bit offsets: every search walks the entries instead.
            MakeUnusable();
            FCount = int(to);
            return to == total;
        }
        FOffsets.push_back(quint32(FBytes.size()));
    }
    FCount = int(to);
    if (to == total && FBytes.capacity() > FBytes.size() + FBytes.size() / 4) FBytes.shrink_to_fit();
    return to == total;
}

size_t TSearchTexts::MemoryBytes() const
{
    return FBytes.capacity() + FOffsets.capacity() * sizeof(quint32) + FOwnTexts.capacity() * sizeof(int);
}

bool TSearchTexts::Candidate(const Query& q, int aIndex) const
{
    const char* b = FBytes.data() + FOffsets[size_t(aIndex)];
    std::string_view field[4];
    for (std::string_view& f : field) {
        const char* z =
            static_cast<const char*>(std::memchr(b, 0, size_t(FBytes.data() + FBytes.size() - b)));
        f = std::string_view(b, size_t(z - b));
        b = z + 1;
    }
    if (q.Terms) {
        for (const std::string& w : q.Words) {
            if (field[0].find(w) == std::string_view::npos && field[1].find(w) == std::string_view::npos &&
                field[2].find(w) == std::string_view::npos && field[3].find(w) == std::string_view::npos)
                return false;
        }
        return true;
    }
    for (int k = 0; k < 3; ++k)
        if (!q.Fields[k].empty() && field[k].find(q.Fields[k]) == std::string_view::npos) return false;
    return q.Year.empty() || field[3] == q.Year;
}

int TSearchTexts::FindFirst(const std::vector<TAudioFile*>& aEntries, const Query& q, int aLow,
                            int aHigh) const
{
    int hit = -1;
    if (q.Driver) {
        const char* base = FBytes.data();
        const char* end = base + FOffsets[size_t(aHigh) + 1];
        const char* p = base + FOffsets[size_t(aLow)];
        int e = aLow;
        while ((p = findBytes(p, end, *q.Driver, q.Rare)) != nullptr) {
            const auto next =
                std::upper_bound(FOffsets.begin() + e + 1, FOffsets.begin() + aHigh + 2, quint32(p - base));
            e = int(next - FOffsets.begin()) - 1;
            if (Candidate(q, e) && q.Matcher.Matches(*aEntries[size_t(e)])) {
                hit = e;
                break;
            }
            p = base + *next;
        }
    } else {
        for (int e = aLow; e <= aHigh; ++e) {
            if (Candidate(q, e) && q.Matcher.Matches(*aEntries[size_t(e)])) {
                hit = e;
                break;
            }
        }
    }
    // Entries whose texts are not in the buffer are asked on their own.
    const int until = hit < 0 ? aHigh : hit - 1;
    for (auto it = std::lower_bound(FOwnTexts.begin(), FOwnTexts.end(), aLow);
         it != FOwnTexts.end() && *it <= until; ++it)
        if (q.Matcher.Matches(*aEntries[size_t(*it)])) return *it;
    return hit;
}

int TSearchTexts::Find(const std::vector<TAudioFile*>& aEntries, const TSearchSettings& aSettings, int aLow,
                       int aHigh, bool aLast) const
{
    aLow = std::max(aLow, 0);
    aHigh = std::min({aHigh, FCount - 1, int(aEntries.size()) - 1});
    if (aLow > aHigh) return -1;
    const Query q(aSettings);
    if (!q.Usable || !FUsable) {
        // A search text UTF-8 cannot hold: entry by entry.
        const int step = aLast ? -1 : 1;
        for (int i = aLast ? aHigh : aLow; i >= aLow && i <= aHigh; i += step)
            if (q.Matcher.Matches(*aEntries[size_t(i)])) return i;
        return -1;
    }
    if (!aLast) return FindFirst(aEntries, q, aLow, aHigh);
    // Backwards in blocks from the end: the last hit of the first block that has one.
    constexpr int kBlock = 4096;
    for (int high = aHigh; high >= aLow; high -= kBlock) {
        const int low = std::max(aLow, high - kBlock + 1);
        int last = -1;
        for (int x = FindFirst(aEntries, q, low, high); x >= 0;
             x = x < high ? FindFirst(aEntries, q, x + 1, high) : -1)
            last = x;
        if (last >= 0) return last;
    }
    return -1;
}

namespace {
// Entries the worker copies per hold of the library's lock (a few milliseconds).
constexpr int kSearchTextsStep = 8192;
} // namespace

int TMedienBib::Suche(const TSearchSettings& ASearchSettings, int StartIndex, TSearchOpt SearchOpt) const
{
    std::lock_guard lock(CSMedienBib);
    const int count = int(Mp3ListeArtistSort.size());
    const int step = SearchOpt == soBack ? -1 : 1;
    const int first = SearchOpt == soNew ? StartIndex : StartIndex + step;
    if (first < 0 || first >= count) return -1;
    // What the worker has not copied yet is copied here: that is quicker than walking those entries
    // one by one (about half the time at a million entries with nothing found).
    if (!FSearchTexts) FSearchTexts = std::make_unique<TSearchTexts>();
    FSearchTexts->Extend(Mp3ListeArtistSort, count);
    const TSearchTexts& texts = *FSearchTexts;
    if (step < 0) return texts.Find(Mp3ListeArtistSort, ASearchSettings, 0, first, true);
    int hit = texts.Find(Mp3ListeArtistSort, ASearchSettings, first, count - 1, false);
    // A new search from further down wraps once; the part it already saw holds no hit.
    if (hit < 0 && SearchOpt == soNew && StartIndex >= 1)
        hit = texts.Find(Mp3ListeArtistSort, ASearchSettings, 0, StartIndex - 1, false);
    return hit;
}

bool TMedienBib::SearchTextsPending() const
{
    return !FSearchTexts || FSearchTexts->Count() < int(Mp3ListeArtistSort.size());
}

void TMedienBib::SearchTextsChanged()
{
    std::lock_guard lock(CSMedienBib);
    FSearchTexts.reset();
    if (FSearchAhead) FSearchWake.notify_all();
}

void TMedienBib::SetSearchTextsAhead(bool aAhead)
{
    std::lock_guard lock(CSMedienBib);
    FSearchAhead = aAhead;
    if (aAhead && !FSearchBuilder.joinable()) FSearchBuilder = std::thread([this] { SearchBuilderBody(); });
    FSearchWake.notify_all();
}

void TMedienBib::WaitForSearchTexts() const
{
    std::unique_lock lock(CSMedienBib);
    FSearchWake.wait(lock, [this] { return !FSearchAhead || FSearchBuilderStop || !SearchTextsPending(); });
}

bool TMedienBib::SearchTextsReady() const
{
    std::lock_guard lock(CSMedienBib);
    return !SearchTextsPending();
}

void TMedienBib::SearchBuilderBody()
{
    std::unique_lock lock(CSMedienBib);
    for (;;) {
        FSearchWake.wait(lock,
                         [this] { return FSearchBuilderStop || (FSearchAhead && SearchTextsPending()); });
        if (FSearchBuilderStop) return;
        // A change while the lock is let go drops the copy; the next step starts over.
        if (!FSearchTexts) FSearchTexts = std::make_unique<TSearchTexts>();
        if (FSearchTexts->Extend(Mp3ListeArtistSort, kSearchTextsStep)) {
            FSearchWake.notify_all();
            continue;
        }
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
}

} // namespace sonavo::library

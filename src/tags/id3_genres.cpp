/*
 * Finds an ID3 genre name in the genre list while ignoring ASCII case, giving the index of the
 * first match or -1.
 */
#include "tags/id3_genres.h"

namespace sonavo::tags {

namespace {
constexpr char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
} // namespace

int TID3Genres::IndexOf(std::string_view aName) const
{
    for (int i = 0; i < GenreCount; ++i) {
        const auto name = kNames[std::size_t(i)];
        // The lengths are compared first, so the character loop never reads past either name.
        if (name.size() != aName.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = Lower(name[k]) == Lower(aName[k]);
        if (same) return i;
    }
    return -1;
}

} // namespace sonavo::tags

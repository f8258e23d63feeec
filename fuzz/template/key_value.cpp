/*
 * Splits text into lines at each '\n', drops blank, comment and key-less lines and keeps the rest
 * as key/value pairs in input order; WriteKeyValues joins pairs back as "key=value\n" lines, which
 * the fuzz target uses for its round trip.
 */
#include "key_value.h"

namespace sonavo::fuzztemplate {
namespace {

std::string_view trimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Once a non-blank was found, find_last_not_of cannot return npos: "  ab \t" gives first 2,
    // last 3, so substr(2, 2) is "ab".
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

KeyValues ParseKeyValues(std::string_view text)
{
    KeyValues entries;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' is still taken, and emptying text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        const std::string_view start = trimBlanks(line);
        if (start.empty() || start.front() == ';' || start.front() == '#') continue;
        // The comment test used the trimmed line, but '=' is found in the untrimmed one.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimBlanks(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        if (key.empty()) continue;
        entries.emplace_back(std::string(key), std::string(value));
    }
    return entries;
}

std::string WriteKeyValues(const KeyValues& entries)
{
    std::string text;
    for (const auto& [key, value] : entries)
        text.append(key).append("=").append(value).append("\n");
    return text;
}

} // namespace sonavo::fuzztemplate

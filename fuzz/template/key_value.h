// Lines of "key=value", the smallest text format worth fuzzing: the fuzz target template's subject.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonavo::fuzztemplate {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// One entry per line "key=value" (split at the first '='); the key loses surrounding blanks, the
// value its trailing carriage returns. Lines starting with ';' or '#' (after blanks), lines without
// '=' and lines with an empty key are skipped. Any bytes are accepted.
KeyValues ParseKeyValues(std::string_view text);

std::string WriteKeyValues(const KeyValues& entries);

} // namespace sonavo::fuzztemplate

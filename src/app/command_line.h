#pragma once
// The main program's command line: it takes no arguments but --help and --version, which print and
// end before anything else starts (no display, no single-instance lock). Everything else is ignored,
// so a second start with any arguments still hands over to the running program.
#include <optional>
#include <ostream>

namespace sonavo::app {

// The exit code when an argument asked for help or the version (the text went to `out`), else none.
std::optional<int> HandleInfoArguments(int argc, const char* const* argv, std::ostream& out);

} // namespace sonavo::app

// Template for a fuzz target (libFuzzer, clang; built with -DSONAVO_FUZZ=ON in the sanitizer build).
//
// To fuzz a reader of outside bytes in module X:
//   1. Copy this file to fuzz/X/<name>.cpp and feed the bytes to the reader in LLVMFuzzerTestOneInput.
//      Crashes, leaks and undefined behaviour are found by the sanitizers; check the reader's promises
//      yourself and abort() when one is broken (a round trip as below, sizes, "never throws").
//   2. Put a few small, valid inputs into fuzz/X/corpus/ (real files cut down to a few hundred bytes);
//      they are read only, new inputs go to build-asan/fuzz/work/<target>/corpus.
//   3. Register it in fuzz/X/CMakeLists.txt:
//        sonavo_add_fuzzer(NAME fuzz_<name> SOURCES <name>.cpp LIBS sonavo_X
//                          CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
//      CTest then runs it for 20 s (SECONDS n to change) under the label fuzz. fuzz/X joins the build
//      when it is listed in fuzz/CMakeLists.txt.
// Run one by hand: build-asan/fuzz/bin/fuzz_<name> -max_total_time=60 fuzz/X/corpus; a crash leaves
// its input in build-asan/fuzz/work/<target>/artifacts/ (via CTest) or the current folder; replay it
// with build-asan/fuzz/bin/fuzz_<name> <file>.
#include "key_value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sonavo::fuzztemplate;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const KeyValues entries = ParseKeyValues(input);

    // What was read, written again, reads back the same.
    if (ParseKeyValues(WriteKeyValues(entries)) != entries) std::abort();
    for (const auto& [key, value] : entries)
        if (key.empty() || value.find('\n') != std::string::npos) std::abort();
    return 0;
}

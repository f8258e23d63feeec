// The update manifest and its signature. The first byte chooses the case: odd, the rest is signed
// with the test key, so the parser behind a valid signature is reached; even, the first line is taken
// as the signature, which must never pass. A parsed manifest written again reads back the same.
#include "test_support.h"
#include "updater/manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace sonavo::updater;

namespace {
const test::TestKey& Key()
{
    static const test::TestKey key;
    return key;
}

void CheckRoundTrip(const TManifest& m)
{
    const QByteArray text = m.Serialize();
    const auto again = TManifest::Parse(text);
    if (!again || again->Serialize() != text) std::abort();
    if (again->Product != m.Product || again->Version != m.Version) std::abort();
    if (again->Entries().size() != m.Entries().size()) std::abort();
    for (const auto& [path, entry] : m.Entries()) {
        const TManifestEntry* found = again->Find(path);
        if (!found || found->size != entry.size || found->sha256 != entry.sha256) std::abort();
        if (entry.sha256.size() != 32 || entry.size < 0) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool sign = (data[0] & 1) != 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QByteArray body = rest, signature;
    if (sign) {
        signature = Key().Sign(body);
    } else {
        const qsizetype newline = rest.indexOf('\n');
        signature = newline < 0 ? rest : rest.left(newline);
        body = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    }
    TManifest loaded;
    const TManifestResult result = TManifest::Load(body, signature, Key().publicPem, &loaded);
    const auto parsed = TManifest::Parse(body);
    if (sign) {
        // Signed with the key: only the text itself can be refused.
        if (result != (parsed ? TManifestResult::Ok : TManifestResult::BadFormat)) std::abort();
    } else if (result == TManifestResult::Ok || result == TManifestResult::BadKey) {
        std::abort();
    }
    if (parsed) CheckRoundTrip(*parsed);
    if (result == TManifestResult::Ok && loaded.Serialize() != parsed->Serialize()) std::abort();
    return 0;
}

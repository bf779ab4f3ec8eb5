// A later launch's message, read the way the running client's listener reads
// it from its socket. The first byte of the input picks the size of the
// pieces the rest is fed in (0: all at once); the reading must not depend on
// how the bytes were cut up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "orvaneutils/commandlinehelper.h"
#include "qel/cleartext.h"
#include "qel/securestring.h"

using orvaneutils::CommandLineHelper;

namespace {

std::vector<std::string> plain(const std::vector<qel::SecureString>& values)
{
    std::vector<std::string> out;
    for (const auto& v : values) {
        qel::ClearText text;
        v.getValue(text);
        out.emplace_back(text.view());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    size_t piece = data[0] % 13;
    const unsigned char* bytes = data + 1;
    size_t length = size - 1;

    std::vector<qel::SecureString> whole, cut;
    std::string refusedWhole, refusedCut;
    bool tookWhole = CommandLineHelper::readMessage(bytes, length, 0, whole, refusedWhole);
    bool tookCut = CommandLineHelper::readMessage(bytes, length, piece, cut, refusedCut);
    if (tookWhole != tookCut || refusedWhole != refusedCut) __builtin_trap();
    if (!tookWhole) {
        if (refusedWhole.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    if (whole.size() > 256) __builtin_trap();
    std::vector<std::string> a = plain(whole), b = plain(cut);
    if (a != b) __builtin_trap();
    // Every value after a "-URI" switch, as delivery picks them out.
    size_t expected = 0;
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == "-URI") ++expected, ++i;
    if (CommandLineHelper::parameterValues(whole, L"-URI").size() != expected) __builtin_trap();
    return 0;
}

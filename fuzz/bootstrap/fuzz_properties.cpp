// The bootstrap property file from memory. Keys and values come out trimmed,
// and a key whose line is the input's last key=value line of that key holds
// that line's value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzsupport.h"
#include "ryx/ryxcoreutils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto properties = RYXCoreUtils::PropertyFileUtil::fromText(text);
    std::wstring value;
    if (properties.getValue(L"TEST_MODE", value)) {
        auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
        if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) __builtin_trap();
    }
    // The same text with one more line at the end: that line's key now holds its value.
    std::string more(text);
    more += "\nTEST_MODE = fuzzed \n";
    auto extended = RYXCoreUtils::PropertyFileUtil::fromText(more);
    if (!extended.getValue(L"TEST_MODE", value) || value != L"fuzzed") __builtin_trap();
    return 0;
}

#include "com/bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "qel/securebuffer.h"

namespace {

// [uint32 byte count][padding to wchar alignment][content][zero wchar]
// The prefix occupies one wchar_t-aligned slot just before the content.
constexpr size_t kPrefix = sizeof(wchar_t) >= sizeof(uint32_t) ? sizeof(wchar_t) : sizeof(uint32_t);

std::atomic<int> g_allocationsLeft{-1};

BSTR allocate(UINT bytes)
{
    for (int left = g_allocationsLeft.load(); left >= 0; left = g_allocationsLeft.load()) {
        if (left == 0) return nullptr;
        if (g_allocationsLeft.compare_exchange_weak(left, left - 1)) break;
    }
    // Room for the content rounded up to whole characters, plus the terminator.
    size_t chars = (static_cast<size_t>(bytes) + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    size_t total = kPrefix + (chars + 1) * sizeof(wchar_t);
    auto* block = static_cast<char*>(std::calloc(1, total));
    if (!block) return nullptr;
    auto* content = block + kPrefix;
    uint32_t count = bytes;
    std::memcpy(content - sizeof(uint32_t), &count, sizeof count);
    return reinterpret_cast<BSTR>(content);
}

}  // namespace

void SysAllocFailAfter(int allocations) { g_allocationsLeft.store(allocations < 0 ? -1 : allocations); }

BSTR SysAllocStringByteLen(const char* data, UINT bytes)
{
    if (bytes > std::numeric_limits<uint32_t>::max() - 64) return nullptr;
    BSTR s = allocate(bytes);
    if (s && data) std::memcpy(s, data, bytes);
    return s;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT chars)
{
    if (chars > (std::numeric_limits<uint32_t>::max() - 64) / sizeof(wchar_t)) return nullptr;
    BSTR s = allocate(static_cast<UINT>(chars * sizeof(wchar_t)));
    if (s && text) std::memcpy(s, text, chars * sizeof(wchar_t));
    return s;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR s)
{
    if (!s) return;
    // BSTRs carry URIs and other texts a plug-in hands on; none of them is
    // left readable in freed memory.
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<char*>(s) - sizeof(uint32_t), sizeof count);
    size_t chars = (static_cast<size_t>(count) + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    char* block = reinterpret_cast<char*>(s) - kPrefix;
    qel::secureWipe(block, kPrefix + (chars + 1) * sizeof(wchar_t));
    std::free(block);
}

UINT SysStringByteLen(BSTR s)
{
    if (!s) return 0;
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<char*>(s) - sizeof(uint32_t), sizeof count);
    return count;
}

UINT SysStringLen(BSTR s) { return static_cast<UINT>(SysStringByteLen(s) / sizeof(wchar_t)); }

// A freed BSTR leaves nothing of its text in the freed memory. The program
// stands in for the C library's free() so that it can look at a block at the
// moment it is given back (not under the sanitizers, which own free()).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "com/bstr.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OMBRIX_WIPE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OMBRIX_WIPE_TEST_SANITIZED 1
#endif
#endif

#ifndef OMBRIX_WIPE_TEST_SANITIZED
namespace {

std::atomic<const unsigned char*> g_watchedFrom{nullptr};
std::atomic<const unsigned char*> g_watchedTo{nullptr};
unsigned char g_seen[256];
std::atomic<bool> g_caught{false};

}  // namespace

extern "C" void __libc_free(void* block);

// Copies the watched bytes of the block being freed, without allocating.
extern "C" __attribute__((visibility("default"))) void free(void* block)
{
    const unsigned char* from = g_watchedFrom.load();
    const auto* start = static_cast<const unsigned char*>(block);
    if (block && from && start <= from && from < start + 64) {
        std::memcpy(g_seen, from, static_cast<size_t>(g_watchedTo.load() - from));
        g_caught.store(true);
    }
    __libc_free(block);
}
#endif

TEST(BstrWipe, AFreedStringHoldsNoneOfItsText)
{
#ifdef OMBRIX_WIPE_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers own free()";
#else
    const wchar_t* text = L"tel:5550100 secret";
    BSTR s = SysAllocString(text);
    ASSERT_NE(s, nullptr);
    size_t bytes = std::wcslen(text) * sizeof(wchar_t);
    ASSERT_LE(bytes, sizeof g_seen);
    g_watchedTo.store(reinterpret_cast<const unsigned char*>(s) + bytes);
    g_watchedFrom.store(reinterpret_cast<const unsigned char*>(s));
    SysFreeString(s);
    g_watchedFrom.store(nullptr);
    ASSERT_TRUE(g_caught.load()) << "the block was not given back to free()";
    for (size_t i = 0; i < bytes; ++i) EXPECT_EQ(g_seen[i], 0) << "byte " << i;
#endif
}

/*
 * Gives tests their folders and files, drives the UI loop with a time limit, and builds the bytes
 * of a single-instance message. Paths come from build-time macros and, for scratch folders, the
 * running test's name. The loop helpers turn a timeout into a test failure as well as a false
 * result, and need the UI loop that UiLoopScope sets up.
 */
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "orvaneutils/windowsmessagequeuehelper.h"

namespace ombrix_test {

std::string fixturesDir() { return std::string(OMBRIX_FIXTURES_DIR) + "/"; }

std::string scratchDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    // Parameterized tests have '/' in their names, which would otherwise nest folders:
    // "All/Suite.case/0" becomes "All_Suite.case_0".
    for (auto& c : name)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::path(OMBRIX_TEST_BINARY_DIR) / "scratch" / name;
    // The path depends only on the test's name, so a second call in the same test deletes what the
    // first one's folder held.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

std::string writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OMBRIX_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OMBRIX_TEST_SANITIZED 1
#endif
#endif

int scaledRepeats(int normal, int sanitized)
{
#ifdef OMBRIX_TEST_SANITIZED
    (void)normal;
    return sanitized;
#else
    (void)sanitized;
    return normal;
#endif
}

UiLoopScope::UiLoopScope() { orvaneutils::WindowsMessageQueueHelper::initialize(); }
UiLoopScope::~UiLoopScope() { orvaneutils::WindowsMessageQueueHelper::uninitialize(); }

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    bool ok = orvaneutils::WindowsMessageQueueHelper::runUntil(done, timeout);
    // ADD_FAILURE doesn't end the test, so a caller that can't go on must check the result.
    if (!ok) ADD_FAILURE() << "the UI loop did not reach the expected state within " << timeout.count() << " ms";
    return ok;
}

bool pumpUntilIdle(std::chrono::milliseconds timeout)
{
    bool ok = orvaneutils::WindowsMessageQueueHelper::runUntilIdle(timeout);
    if (!ok) ADD_FAILURE() << "the UI loop did not become idle within " << timeout.count() << " ms";
    return ok;
}

std::string le32(uint32_t value)
{
    std::string out(4, '\0');
    // The cast keeps the lowest byte of each shift: 0x01020304 gives 04 03 02 01.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

std::string instanceMessage(const std::vector<std::string>& arguments)
{
    std::string payload = le32(static_cast<uint32_t>(arguments.size()));
    for (const auto& a : arguments) {
        payload += le32(static_cast<uint32_t>(a.size()));
        payload += a;
    }
    // The size counts the payload alone, not these first eight bytes: for {"ab"} it is 4 + 4 + 2 =
    // 10, in a message of 18 bytes.
    std::string out = "ORVA";
    out += le32(static_cast<uint32_t>(payload.size()));
    out += payload;
    return out;
}

}  // namespace ombrix_test

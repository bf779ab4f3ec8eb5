// Helpers shared by the tests: a scratch folder, fixture paths, and a UI loop
// that fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ombrix_test {

// The tests' fixture folder (tests/fixtures), ending in '/'.
std::string fixturesDir();
// A fresh, empty folder under the build tree for this test case, ending in '/'.
std::string scratchDir();
// Writes a text file (UTF-8) and returns its path.
std::string writeFile(const std::string& path, const std::string& content);

// Binds the calling thread as the UI thread for the life of the object and
// tears the loop down after (pending tasks dropped).
class UiLoopScope {
public:
    UiLoopScope();
    ~UiLoopScope();
    UiLoopScope(const UiLoopScope&) = delete;
    UiLoopScope& operator=(const UiLoopScope&) = delete;
};

// How many times a test repeats a scenario: `normal` in a plain build, the
// smaller `sanitized` under AddressSanitizer or ThreadSanitizer, which run it
// many times slower.
int scaledRepeats(int normal, int sanitized);

// Serves the UI loop until `done` is true; fails the current test (ADD_FAILURE)
// when it is not within `timeout`. Returns whether it became true.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Serves the UI loop until it has no task left (or fails after `timeout`).
bool pumpUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A 32-bit value as the single-instance message writes it (little-endian).
std::string le32(uint32_t value);
// A later launch's message, as the running client's socket takes it: "ORVA",
// the payload's size, then the number of arguments and each one with its size.
std::string instanceMessage(const std::vector<std::string>& arguments);

}  // namespace ombrix_test

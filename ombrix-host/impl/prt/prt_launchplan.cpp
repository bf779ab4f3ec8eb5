/*
 * Composes the tool's switches, formats numbers and fills the launch plan ahead of a crash.
 * prepareCrashLaunchPlan does the allocating work early: it narrows the paths, copies them into
 * fixed arrays, creates the spawn objects, reserves the writer's buffers and calls
 * reserveCrashHeadroom. The switch and number functions write only to the caller's buffers and
 * local arrays. The reserved memory passes to releaseCrashHeadroom through one atomic pointer.
 */
#include "impl/prt/prt_launchplan.h"

#include <sys/mman.h>
#include <time.h>

#include <atomic>
#include <cstring>

#include "impl/prt/prt_settingsbounds.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/privateprofile.h"
#include "orvaneutils/stringutils.h"

namespace prt {

namespace {

// Digits come out lowest first, so they are gathered locally and copied reversed: 0x1a3 gives '3',
// 'a', '1', then "1a3". Zero still yields "0" because the loop body runs once.
template <class Char>
size_t hexDigits(uint64_t value, Char* out)
{
    char digits[17];
    size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<Char>(digits[n - 1 - i]);
    out[n] = 0;
    return n;
}

bool copyPath(const std::string& from, char (&to)[PATH_MAX])
{
    // The terminator counts, so the longest path that fits has PATH_MAX - 1 bytes; a longer one is
    // refused rather than cut.
    if (from.size() + 1 > sizeof to) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

// Enough for the tool's launch (its stack and what the kernel needs of the
// process) and for the crashing thread's stack to grow a little.
constexpr size_t kCrashHeadroomBytes = 512 * 1024;

std::atomic<void*> s_headroom{nullptr};

}  // namespace

const char* toolFileName(int32_t triggerSource)
{
    return triggerSource == kWindowlessTriggerSource ? "HalvoOrvanePrtC.exe" : "HalvoOrvanePrt.exe";
}

size_t composeToolSwitches(const ToolSwitchState& s, char (&triggerSwitch)[32], const char* out[kMaxToolArguments])
{
    size_t n = 0;
    out[n++] = "/flushed";
    static const char prefix[] = "/eTriggerSrc:";
    std::memcpy(triggerSwitch, prefix, sizeof prefix - 1);
    // The prefix takes 13 characters and an int32_t at most 11, so with the terminator 25 of the
    // 32 are used.
    formatDecimal(s.triggerSource, triggerSwitch + sizeof prefix - 1);
    out[n++] = triggerSwitch;
    if (s.crash) {
        out[n++] = "/C";
        if (s.uiHang) out[n++] = "/H";
        // These three exclude one another: with signOut and exit both set, only "/SO" is passed.
        if (s.signOut) out[n++] = "/SO";
        else if (s.exit) out[n++] = "/E";
        else if (s.withinStartUp) out[n++] = "/SI";
        if (s.testMode) out[n++] = "/AT";
    } else {
        out[n++] = "/M";
        if (s.shiftDown) out[n++] = "/qdlcOIExDump";
    }
    if (s.mode == 2 || s.mode == 4) out[n++] = "/DARK";
    return n;
}

size_t formatHex(uint64_t value, char* out) { return hexDigits(value, out); }
size_t formatHex(uint64_t value, wchar_t* out) { return hexDigits(value, out); }

size_t formatDecimal(int64_t value, char* out)
{
    char digits[21];
    size_t n = 0;
    bool negative = value < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart in the signed
    // type.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t len = 0;
    if (negative) out[len++] = '-';
    while (n > 0) out[len++] = digits[--n];
    out[len] = 0;
    return len;
}

uint32_t tickCount()
{
    struct timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

bool prepareCrashLaunchPlan(CrashLaunchPlan& plan, const std::wstring& iniPath, bool testMode)
{
    // An empty or overlong settings path only clears hasIniPath; it does not make the result
    // false.
    plan.hasIniPath = !iniPath.empty() && copyPath(orvaneutils::toNarrowPath(iniPath), plan.iniPath);
    std::string folder = orvaneutils::toNarrowPath(orvaneutils::FileUtils::getExecutableDirectory());
    bool ok = copyPath(folder + toolFileName(0), plan.toolPath[0]) &&
              copyPath(folder + toolFileName(kWindowlessTriggerSource), plan.toolPath[1]);
    plan.testMode = testMode;
    // A repeated call keeps the spawn objects that already exist.
    for (int i = 0; i < 2; ++i)
        if (!plan.spawn[i]) plan.spawn[i] = std::make_unique<orvaneutils::PreparedSpawn>(i == 1);
    orvaneutils::PrivateProfile::reserveSignalSafeBuffers(kMaxSettingsFileBytes);
    reserveCrashHeadroom();
    return ok && plan.spawn[0]->ready() && plan.spawn[1]->ready();
}

void reserveCrashHeadroom()
{
    static std::atomic<bool> reserved{false};
    // The flag stays set after a failed mapping or a release, so the reserve is never made a
    // second time.
    if (reserved.exchange(true)) return;
    // Writable and private, so that it counts against the limits it stands in
    // for; never touched, so it costs no memory.
    void* memory = ::mmap(nullptr, kCrashHeadroomBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) s_headroom.store(memory);
}

void releaseCrashHeadroom() noexcept
{
    // The exchange hands the pointer to one caller only; a later call, or one without a reserve,
    // gets null and unmaps nothing.
    if (void* memory = s_headroom.exchange(nullptr)) ::munmap(memory, kCrashHeadroomBytes);
}

}  // namespace prt

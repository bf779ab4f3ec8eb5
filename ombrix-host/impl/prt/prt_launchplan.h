// What the problem-report launcher needs to start the tool, in a form that a
// crash handler can use: the tool's switches composed from constant texts, and
// number formatting into caller buffers. Nothing here allocates, locks or logs,
// except prepareCrashLaunchPlan and reserveCrashHeadroom, which run before any
// crash.
#pragma once

#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "impl/prt/prt_resources.h"
#include "orvaneutils/processutils.h"

namespace prt {

constexpr int32_t kWindowlessTriggerSource = 4;
constexpr uint32_t kStartUpWindowMs = 7000;
constexpr size_t kMaxToolArguments = 16;

// The state from which a launch takes its switches.
struct ToolSwitchState {
    int32_t triggerSource = 0;
    bool crash = false;
    bool uiHang = false;
    bool signOut = false;
    bool exit = false;
    bool withinStartUp = false;  // fewer than 7000 ms since the crash handlers were installed
    bool testMode = false;
    bool shiftDown = false;
    int32_t mode = 0;
};

// The tool's file name for a trigger source: the windowless variant for 4.
OMBRIX_HOST_API const char* toolFileName(int32_t triggerSource);

// The switches in their fixed order, each its own argument, written into
// `out` as pointers to constant texts and to `triggerSwitch` (which receives
// "/eTriggerSrc:<n>"). Returns how many.
OMBRIX_HOST_API size_t composeToolSwitches(const ToolSwitchState& state, char (&triggerSwitch)[32],
                                          const char* out[kMaxToolArguments]);

// Lower-case hexadecimal without prefix or leading zeros, zero-terminated.
// `out` holds at least 17 characters. Returns the length.
size_t formatHex(uint64_t value, char* out);
size_t formatHex(uint64_t value, wchar_t* out);
// Decimal, zero-terminated; `out` holds at least 21 characters.
size_t formatDecimal(int64_t value, char* out);

// Milliseconds of a monotonic clock, wrapping at 2^32 as GetTickCount does.
uint32_t tickCount();

// Everything the crash path needs to start the tool, filled before the crash
// handlers are installed and only read afterwards. One per problem-report
// object; never copied.
struct CrashLaunchPlan {
    char iniPath[PATH_MAX] = {};
    bool hasIniPath = false;
    char toolPath[2][PATH_MAX] = {};  // [0] the normal tool, [1] the windowless one
    bool testMode = false;
    std::unique_ptr<orvaneutils::PreparedSpawn> spawn[2];  // [1] with null standard streams
};

// Fills the plan and reserves the crash-time writer's buffers for the largest
// settings file. False when a path does not fit or the launch cannot be prepared.
bool prepareCrashLaunchPlan(CrashLaunchPlan& plan, const std::wstring& iniPath, bool testMode);

// Address space held back for the crash path, given back when a crash is
// reported, so that starting the tool finds room even when the process has
// used up all it may have. Reserved once per process; release is
// async-signal-safe and gives it back once.
void reserveCrashHeadroom();
void releaseCrashHeadroom() noexcept;

}  // namespace prt

// A small client that installs the problem-report handlers and then ends badly
// in the way its first argument names. The tests run it as a child process,
// beside the stand-in tool, and look at how it ended and what the tool saw.
//
//   prt-crasher <scenario> [signout] [exit] [silent] [disable] [disable-before]
//
// "disable" turns reporting off after the set-up, "disable-before" before it
// (so that nothing is installed).
//
// Scenarios: segv-worker, stack-overflow, segv-ui, abort, two-threads, pure-virtual, uncaught,
// new-handler, hang-yes, hang-yes-stuck-exit, manual-report (a report the
// host asks for; the process then ends normally), and with the test allocator
// preloaded (prtallocator.cpp, its report in $PRT_ALLOC_REPORT):
//   alloc-count-segv  allocations are reported from here on; then a fault
//   alloc-fail-new    every allocation fails from here on; then operator new
//                     (of 4242 bytes) gives up and calls the new handler
//   alloc-lock-segv   a fault inside malloc with its lock held
// full-settings: every key the settings file may hold is set to a value at
// the length bound, in characters that take two UTF-16 units; then a fault on
// a worker thread.
// And out-of-memory-real: the address space is limited and used up; then
// operator new gives up.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "impl/prt/hangdetector.h"
#include "impl/prt/prt_settingsbounds.h"
#include "impl/prt/orvaneprtimpl.h"
#include "orvaneutils/messagebox.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

// A pure virtual call: the object under construction is reached through a
// pointer the compiler cannot follow, and the classes have external linkage,
// so the call goes through the vtable.
struct PureBase;
PureBase* volatile g_underConstruction = nullptr;
[[gnu::noinline]] void actOnTheObjectUnderConstruction();

struct PureBase {
    PureBase()
    {
        g_underConstruction = this;
        actOnTheObjectUnderConstruction();
    }
    virtual ~PureBase() = default;
    virtual void act() = 0;
};
struct PureDerived : PureBase {
    void act() override { std::puts("not reached"); }
};

void actOnTheObjectUnderConstruction() { g_underConstruction->act(); }

namespace {

// Not null: the undefined-behaviour sanitizer would catch a null store before
// it faults. Read at run time, so the compiler cannot see the fault coming.
volatile uintptr_t g_unmappedAddress = 8;

volatile int g_depthLimit = 1 << 30;

// Runs the stack out: only a handler on the alternate stack can report this.
[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == g_depthLimit) return frame[0];
    return recurse(depth + 1) + frame[0];
}

[[noreturn]] void fault()
{
    *reinterpret_cast<volatile int*>(g_unmappedAddress) = 1;
    std::abort();
}



// Hang detection in a hurry: no real sleeps, and the UI thread never answers.
class HurriedDetector : public HangDetector {
public:
    using HangDetector::HangDetector;
    void sleep(uint32_t) override {}
    void dispatchToUiThread(std::function<void()>) override {}
};

struct StuckAtExit {
    ~StuckAtExit()
    {
        for (;;) ::pause();  // as if it waited for the hung UI thread
    }
};

// Arms the preloaded test allocator; false when it is not there.
bool armAllocator(const char* mode)
{
    using Arm = void (*)(const char*, const char*);
    auto arm = reinterpret_cast<Arm>(::dlsym(RTLD_DEFAULT, "prt_test_allocator_arm"));
    const char* report = std::getenv("PRT_ALLOC_REPORT");
    if (!arm || !report) return false;
    arm(mode, report);
    return true;
}

// Leaves room for this much more address space than the process uses now.
bool limitAddressSpace(size_t headroom)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    size_t kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %zu kB", &kib) == 1) break;
    std::fclose(status);
    if (kib == 0) return false;
    struct rlimit limit{};
    limit.rlim_cur = limit.rlim_max = kib * 1024 + headroom;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

bool has(int argc, char** argv, const char* option)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::string scenario = argv[1];
    orvaneutils::WindowsMessageQueueHelper::initialize();

    auto prt = std::make_shared<OrvanePrtImpl>(QELLogger_getLogger("Ombrix"));
    if (has(argc, argv, "disable-before")) prt->setEnablePRT(L"false");
    {
        auto setUp = orvaneutils::ThreadHelper::executeOnNewThreadTr1([prt] { prt->DoInitliazePRT(); }, false);
    }  // joined here
    if (has(argc, argv, "signout")) prt->setSignOut(true);
    if (has(argc, argv, "exit")) prt->setExit(true);
    if (has(argc, argv, "silent")) prt->setSuppress(true);
    if (has(argc, argv, "disable")) prt->setEnablePRT(L"false");

    if (scenario == "segv-worker") {
        std::thread([] { fault(); }).join();
    } else if (scenario == "stack-overflow") {
        // A library thread: it has an alternate signal stack.
        auto worker = orvaneutils::ThreadHelper::executeOnNewThreadTr1([] { std::printf("%d\n", recurse(0)); }, false);
        worker.thread.reset();
    } else if (scenario == "segv-ui") {
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([] { fault(); });
        orvaneutils::WindowsMessageQueueHelper::run();
    } else if (scenario == "abort") {
        std::abort();
    } else if (scenario == "two-threads") {
        std::atomic<int> ready{0};
        auto crash = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            fault();
        };
        std::thread a(crash), b(crash);
        a.join();
        b.join();
    } else if (scenario == "pure-virtual") {
        PureDerived d;
    } else if (scenario == "uncaught") {
        std::thread([] { throw std::runtime_error("the worker gave up"); }).join();
    } else if (scenario == "new-handler") {
        std::new_handler handler = std::get_new_handler();
        if (handler) handler();
    } else if (scenario == "manual-report") {
        prt->StartProblemReport(0, 1);
        return 0;
    } else if (scenario == "full-settings") {
        const std::wstring value(prt::kMaxSettingValueLength, L'\U0001F600');
        auto name = [](const wchar_t* prefix, size_t i) {
            std::wstring n = prefix + std::to_wstring(i);
            n.resize(prt::kMaxSettingNameLength, L'\U0001F600');
            return n;
        };
        for (const wchar_t* key : prt::kConfigKeys)
            if (std::wstring(key) != L"ProcessID") prt->setPRTConfig(prt::kConfigSection, key, value);
        for (size_t i = 0; i < prt::kMaxOtherSettings; ++i) prt->setPRTConfig(name(L"S", i), name(L"K", i), value);
        for (size_t i = 0; i < prt::kMaxAdditionalPrtPaths; ++i)
            prt->setPRTConfig(prt::kAdditionalPathsSection, name(L"P", i), value);
        std::thread([] { fault(); }).join();
    } else if (scenario == "alloc-count-segv") {
        if (!armAllocator("count")) return 4;
        fault();
    } else if (scenario == "alloc-fail-new") {
        if (!armAllocator("fail")) return 4;
        std::printf("%p\n", ::operator new(4242));
    } else if (scenario == "alloc-lock-segv") {
        if (!armAllocator("lock")) return 4;
        std::printf("%p\n", std::malloc(16));
    } else if (scenario == "out-of-memory-real") {
        if (!limitAddressSpace(64u << 20)) return 4;
        // malloc until not even a small block is left (malloc calls no new
        // handler), then the allocation that gives up.
        void* blocks = nullptr;
        for (size_t size = 1u << 20; size >= sizeof(void*);) {
            void** block = static_cast<void**>(std::malloc(size));
            if (!block) {
                size /= 2;
                continue;
            }
            *block = blocks;  // linked through the blocks themselves
            blocks = block;
        }
        std::printf("%p %p\n", blocks, ::operator new(64));
    } else if (scenario == "hang-yes" || scenario == "hang-yes-stuck-exit") {
        if (scenario == "hang-yes-stuck-exit") static StuckAtExit stuck;
        orvaneutils::Prompt::setHook([](const orvaneutils::PromptRequest&) { return IDYES; });
        auto detector = std::make_shared<HurriedDetector>(prt);
        detector->start();
        for (;;) ::pause();  // the hung UI thread
    }
    return 3;  // the scenario did not end the process
}

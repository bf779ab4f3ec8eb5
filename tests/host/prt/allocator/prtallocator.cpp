// An allocator that a crash test preloads (LD_PRELOAD) in front of the C
// library's, to see what a crash path allocates. It forwards to the C
// library until the program arms it, naming a mode and a report file:
//
//   "count"  every allocation after arming goes on as usual and is reported;
//   "fail"   every allocation after arming fails (null, ENOMEM), as when the
//            memory is exhausted, and is reported;
//   "lock"   the next allocation on the arming thread takes the allocator's
//            lock and faults while holding it, as a crash inside malloc does;
//            every later allocation waits for that lock, for good.
//
// The report gets "armed <thread id>" when armed, then one line
// "alloc <thread id> <size>" per allocation, each with one write(2).
//
// The program finds the switch with dlsym(RTLD_DEFAULT, "prt_test_allocator_arm").
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <time.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

enum Mode { kOff, kCount, kFail, kLock };

std::atomic<int> g_mode{kOff};
std::atomic<int> g_report{-1};
std::atomic<long> g_armedThread{0};
std::atomic<bool> g_lockHeld{false};
volatile uintptr_t g_unmappedAddress = 8;

long threadId() { return ::syscall(SYS_gettid); }

size_t appendNumber(char* out, unsigned long value)
{
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

void report(const char* what, long thread, size_t size, bool withSize)
{
    int fd = g_report.load();
    if (fd < 0) return;
    char line[96];
    size_t n = 0;
    size_t length = strlen(what);
    memcpy(line, what, length);
    n += length;
    line[n++] = ' ';
    n += appendNumber(line + n, static_cast<unsigned long>(thread));
    if (withSize) {
        line[n++] = ' ';
        n += appendNumber(line + n, size);
    }
    line[n++] = '\n';
    ssize_t ignored = ::write(fd, line, n);
    (void)ignored;
}

// After the fault in "lock" mode every call waits here, as for a lock that
// is never released.
[[noreturn]] void waitForever(const char* what, size_t size)
{
    report(what, threadId(), size, true);
    for (;;) {
        struct timespec wait = {1, 0};
        ::nanosleep(&wait, nullptr);
    }
}

// True when the allocation may go on to the C library.
bool admit(size_t size)
{
    int mode = g_mode.load();
    if (mode == kOff) return true;
    long self = threadId();
    if (mode == kLock) {
        if (g_lockHeld.load()) waitForever("alloc", size);
        if (self != g_armedThread.load()) return true;  // before the fault
        g_lockHeld.store(true);
        report("alloc", self, size, true);
        *reinterpret_cast<volatile int*>(g_unmappedAddress) = 1;  // the fault, with the lock held
        return true;
    }
    report("alloc", self, size, true);
    if (mode == kFail) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void prt_test_allocator_arm(const char* mode, const char* reportPath)
{
    int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    g_report.store(fd);
    g_armedThread.store(threadId());
    report("armed", threadId(), 0, false);
    int chosen = strcmp(mode, "count") == 0 ? kCount : strcmp(mode, "fail") == 0 ? kFail : kLock;
    g_mode.store(chosen);
}

__attribute__((visibility("default"))) void* malloc(size_t size)
{
    return admit(size) ? __libc_malloc(size) : nullptr;
}

__attribute__((visibility("default"))) void free(void* p)
{
    if (g_mode.load() == kLock && g_lockHeld.load()) waitForever("free", 0);
    __libc_free(p);
}

__attribute__((visibility("default"))) void* calloc(size_t n, size_t size)
{
    return admit(n * size) ? __libc_calloc(n, size) : nullptr;
}

__attribute__((visibility("default"))) void* realloc(void* p, size_t size)
{
    return admit(size) ? __libc_realloc(p, size) : nullptr;
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size)
{
    return admit(size) ? __libc_memalign(alignment, size) : nullptr;
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size)
{
    return admit(size) ? __libc_memalign(alignment, size) : nullptr;
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (!admit(size)) return ENOMEM;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

__attribute__((visibility("default"))) void* valloc(size_t size)
{
    return admit(size) ? __libc_memalign(static_cast<size_t>(::sysconf(_SC_PAGESIZE)), size) : nullptr;
}

}  // extern "C"

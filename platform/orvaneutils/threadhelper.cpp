/*
 * Starts threads that install an alternate signal stack, then run the task inside a catch-all,
 * since an exception leaving a std::thread would end the process. A thread-local owns that stack
 * and unmaps it at thread exit. The running thread and the returned handles share the task.
 */
#include "orvaneutils/threadhelper.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <thread>

#include <pthread.h>
#include <cstring>

#include "qel/qellogger.h"

namespace orvaneutils {

namespace {
struct AltStack {
    void* memory = nullptr;
    size_t size = 0;
    ~AltStack()
    {
        if (!memory) return;
        stack_t none{};
        // Disabled before the unmapping, so the kernel is not left with the address of a freed
        // stack.
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
        munmap(memory, size);
    }
};
}  // namespace

void ensureAlternateSignalStack()
{
    thread_local AltStack stack;
    if (stack.memory) return;
    long minimum = sysconf(_SC_SIGSTKSZ);
    // A sysconf answer of -1 leaves 64 KiB; a minimum of 20000 gives 80000 bytes.
    size_t size = std::max<size_t>(64 * 1024, minimum > 0 ? static_cast<size_t>(minimum) * 4 : 0);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = memory;
    ss.ss_size = size;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(memory, size);
        return;
    }
    // Recorded only on success, so after a failure a later call tries again.
    stack.memory = memory;
    stack.size = size;
}

void ThreadHelper::nameThisThread(const char* name)
{
    char shortName[16] = {};
    // The last byte stays zero; pthread_setname_np rejects longer names instead of cutting them.
    std::strncpy(shortName, name ? name : "", sizeof shortName - 1);
    ::pthread_setname_np(::pthread_self(), shortName);
}

ThreadHelper::Handles ThreadHelper::executeOnNewThreadTr1(std::function<void()> task, bool detached)
{
    auto runnable = std::make_shared<std::function<void()>>(std::move(task));
    auto body = [runnable] {
        ensureAlternateSignalStack();
        try {
            (*runnable)();
        } catch (const std::exception& e) {
            QELLog(QELLogger_getLogger("orvaneutils-Thread"), 2, __FILE__, __LINE__, __func__,
                   (std::string("An exception ended a library thread: ") + e.what()).c_str());
        } catch (...) {
            QELLog(QELLogger_getLogger("orvaneutils-Thread"), 2, __FILE__, __LINE__, __func__,
                   "An exception of unknown type ended a library thread");
        }
    };
    auto* thread = new std::thread(body);
    Handles handles;
    handles.runnable = runnable;
    if (detached) {
        thread->detach();
        delete thread;
    } else {
        handles.thread = std::shared_ptr<void>(thread, [](void* p) {
            auto* t = static_cast<std::thread*>(p);
            if (t->joinable()) {
                // The task itself may drop the last handle, and a thread cannot join itself.
                if (t->get_id() == std::this_thread::get_id()) t->detach();
                else t->join();
            }
            delete t;
        });
    }
    return handles;
}

}  // namespace orvaneutils

#include "orvaneutils/windowsmessagequeuehelper.h"

#include <atomic>
#include <cstdlib>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "orvaneutils/guard.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/uitask.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"

namespace orvaneutils {
namespace {

QELLoggerHandle uiLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-UILoop");
    return logger;
}

// A first-in, first-out queue of tasks in fixed blocks of slots, chained. A
// block that empties is kept for reuse (up to kSpare of them), so a queue that
// is filled and drained over and over allocates nothing, and one that grows
// deep allocates one block per kPerBlock tasks and never moves a task twice.
class TaskQueue {
public:
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    ~TaskQueue()
    {
        freeChain(m_head);
        freeChain(m_spare);
    }

    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    void push_back(UiTask&& task)
    {
        if (!m_tail || m_tailIndex == kPerBlock) {
            Block* block = takeBlock();
            if (m_tail) m_tail->next = block;
            else m_head = block;
            m_tail = block;
            m_tailIndex = 0;
        }
        m_tail->slots[m_tailIndex++] = std::move(task);
        ++m_count;
    }
    UiTask& front() { return m_head->slots[m_headIndex]; }
    // Destroys the front task (nothing when it was moved out) and drops its slot.
    void pop_front()
    {
        m_head->slots[m_headIndex].reset();
        ++m_headIndex;
        --m_count;
        if (m_headIndex == kPerBlock || m_count == 0) {
            Block* done = m_head;
            m_head = done->next;
            if (!m_head) m_tail = nullptr;
            m_headIndex = 0;
            if (m_count == 0) m_tailIndex = 0;
            giveBack(done);
        }
    }
    void swap(TaskQueue& other) noexcept
    {
        std::swap(m_head, other.m_head);
        std::swap(m_tail, other.m_tail);
        std::swap(m_headIndex, other.m_headIndex);
        std::swap(m_tailIndex, other.m_tailIndex);
        std::swap(m_count, other.m_count);
        std::swap(m_spare, other.m_spare);
        std::swap(m_spareCount, other.m_spareCount);
    }

private:
    static constexpr size_t kPerBlock = 63;
    static constexpr size_t kSpare = 16;

    struct Block {
        UiTask slots[kPerBlock];
        Block* next = nullptr;
    };

    Block* takeBlock()
    {
        if (Block* block = m_spare) {
            m_spare = block->next;
            --m_spareCount;
            block->next = nullptr;
            return block;
        }
        return new Block;
    }
    void giveBack(Block* block) noexcept
    {
        if (m_spareCount >= kSpare) {
            delete block;
            return;
        }
        block->next = m_spare;
        m_spare = block;
        ++m_spareCount;
    }
    static void freeChain(Block* block) noexcept
    {
        while (block) {
            Block* next = block->next;
            delete block;  // destroys the tasks still in it
            block = next;
        }
    }

    Block* m_head = nullptr;
    Block* m_tail = nullptr;
    size_t m_headIndex = 0;  // the front's slot in m_head
    size_t m_tailIndex = 0;  // the next free slot in m_tail
    size_t m_count = 0;
    Block* m_spare = nullptr;
    size_t m_spareCount = 0;
};

struct Loop {
    Lock mutex;
    ConditionVariable wake;
    TaskQueue tasks OMBRIX_GUARDED_BY(mutex);
    TaskQueue urgent OMBRIX_GUARDED_BY(mutex);
    // How many urgent tasks wait: read without the lock between the tasks of
    // a batch, so that one posted meanwhile runs before the rest of it.
    std::atomic<size_t> urgentWaiting{0};
    std::atomic<bool> initialized{false};
    std::atomic<uint32_t> uiThread{0};  // kernel thread id, 0 while unbound
    bool quit OMBRIX_GUARDED_BY(mutex) = false;
    int quitCode OMBRIX_GUARDED_BY(mutex) = 0;
    // Readable while a task waits or a quit is pending, for a foreign main
    // loop; -1 when the system gave none. Kept so only from the first
    // readyFd() on: a loop served by run() is spared its system calls.
    const int readyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool signalled OMBRIX_GUARDED_BY(mutex) = false;
    bool watched OMBRIX_GUARDED_BY(mutex) = false;

    bool empty() const OMBRIX_REQUIRES(mutex) { return tasks.empty() && urgent.empty(); }
    // run() ends once a quit was posted and nothing is left to serve.
    bool quitAndEmpty() const OMBRIX_REQUIRES(mutex) { return quit && empty(); }

    // Keeps readyFd readable exactly while there is something to serve.
    void updateReady() OMBRIX_REQUIRES(mutex)
    {
        if (readyFd < 0 || !watched) return;
        bool wanted = quit || !empty();
        if (wanted == signalled) return;
        uint64_t value = 1;
        ssize_t done = wanted ? ::write(readyFd, &value, sizeof value) : ::read(readyFd, &value, sizeof value);
        (void)done;  // an eventfd write of 1 cannot overflow here, and a read of a set one cannot block
        signalled = wanted;
    }

    // Takes the next task, urgent ones first; false when none.
    bool take(UiTask& out) OMBRIX_REQUIRES(mutex)
    {
        bool taken = false;
        if (!urgent.empty()) {
            out = std::move(urgent.front());
            urgent.pop_front();
            urgentWaiting.store(urgent.size(), std::memory_order_relaxed);
            taken = true;
        } else if (!tasks.empty()) {
            out = std::move(tasks.front());
            tasks.pop_front();
            taken = true;
        }
        updateReady();
        return taken;
    }
};

Loop& loop()
{
    static Loop* l = new Loop;  // never destroyed: late threads may still post
    return *l;
}

void runGuarded(UiTask& task)
{
    guardCall([&] { task(); }, [](const char* what) {
        if (what) {
            QELLog(uiLogger(), 2, __FILE__, __LINE__, "runGuarded",
                   (std::string("An exception escaped a task on the UI thread: ") + what).c_str());
        } else {
            QELLog(uiLogger(), 2, __FILE__, __LINE__, "runGuarded",
                   "An exception of unknown type escaped a task on the UI thread");
        }
    });
    task.reset();  // destroy what the task holds before the next one runs
}

void post(UiTask&& task, bool urgent)
{
    Loop& l = loop();
    {
        LockGuard lock(l.mutex);
        if (urgent) {
            l.urgent.push_back(std::move(task));
            l.urgentWaiting.store(l.urgent.size(), std::memory_order_relaxed);
        } else {
            l.tasks.push_back(std::move(task));
        }
        l.updateReady();
    }
    l.wake.notify_all();
}

// Runs the urgent tasks that wait now.
void runUrgent(Loop& l)
{
    while (l.urgentWaiting.load(std::memory_order_relaxed) != 0) {
        UiTask task;
        {
            LockGuard lock(l.mutex);
            if (l.urgent.empty()) return;
            task = std::move(l.urgent.front());
            l.urgent.pop_front();
            l.urgentWaiting.store(l.urgent.size(), std::memory_order_relaxed);
            l.updateReady();
        }
        runGuarded(task);
    }
}

// Serves tasks until a quit was posted and none is left. The lock is taken
// once per batch: every task queued at that moment runs, in order, each on
// its own (one dispatcher event per task stays one event per task), and an
// urgent task posted during the batch runs before the rest of it.
void serveUntilQuit()
{
    Loop& l = loop();
    TaskQueue batch;
    while (true) {
        {
            UniqueLock lock(l.mutex);
            while (l.empty() && !l.quit) l.wake.wait(lock);
            if (l.quitAndEmpty()) return;
            batch.swap(l.tasks);
            l.updateReady();
        }
        runUrgent(l);
        while (!batch.empty()) {
            // Run where it lies: the batch is this loop's own.
            runGuarded(batch.front());
            batch.pop_front();
            runUrgent(l);
        }
    }
}

// Completion of a blocking dispatch. When the task is destroyed without having
// run (the loop was torn down), the waiter is released with an error.
struct Completion {
    Lock mutex;
    ConditionVariable cv;
    bool done OMBRIX_GUARDED_BY(mutex) = false;
    std::exception_ptr error OMBRIX_GUARDED_BY(mutex);

    void finish(std::exception_ptr e)
    {
        {
            LockGuard lock(mutex);
            if (done) return;
            done = true;
            error = std::move(e);
        }
        cv.notify_all();
    }
};

struct CompletionGuard {
    std::shared_ptr<Completion> completion;
    ~CompletionGuard()
    {
        bool pending;
        {
            LockGuard lock(completion->mutex);
            pending = !completion->done;
        }
        // finish() tests again; this only spares a task that ran the making
        // of an exception nobody will see.
        if (pending)
            completion->finish(
                std::make_exception_ptr(std::runtime_error("The UI loop ended before a blocking task could run")));
    }
};

}  // namespace

void WindowsMessageQueueHelper::initialize()
{
    Loop& l = loop();
    LockGuard lock(l.mutex);
    l.uiThread.store(RYXCoreUtils::ThreadUtils::getCurrentThreadId());
    l.quit = false;
    l.initialized.store(true);
}

void WindowsMessageQueueHelper::uninitialize()
{
    Loop& l = loop();
    TaskQueue dropped, droppedUrgent;
    {
        LockGuard lock(l.mutex);
        l.initialized.store(false);
        l.uiThread.store(0);
        l.quit = false;
        dropped.swap(l.tasks);
        droppedUrgent.swap(l.urgent);
        l.urgentWaiting.store(0);
        l.updateReady();
    }
    // Destroyed outside the lock: a task's captures may post or log.
}

bool WindowsMessageQueueHelper::isInitialized() { return loop().initialized.load(); }

bool WindowsMessageQueueHelper::isUiThread()
{
    uint32_t ui = loop().uiThread.load(std::memory_order_acquire);
    return ui != 0 && ui == RYXCoreUtils::ThreadUtils::getCurrentThreadId();
}

void WindowsMessageQueueHelper::assertUiCode(const char* file, int line, const char* function)
{
    if (runsUiCode()) return;
    QELLog(uiLogger(), 1, file, line, function, "UI-thread code was called on another thread");
    std::abort();
}

uint32_t WindowsMessageQueueHelper::uiThreadId() { return loop().uiThread.load(std::memory_order_acquire); }

bool WindowsMessageQueueHelper::runsUiCode()
{
    uint32_t ui = loop().uiThread.load(std::memory_order_acquire);
    return ui == 0 || ui == RYXCoreUtils::ThreadUtils::getCurrentThreadId();
}

void WindowsMessageQueueHelper::dispatchForExecutionTr1(std::function<void()> task)
{
    if (task) {
        UiTask wrapped(std::move(task));
        post(std::move(wrapped), false);
    }
}

void WindowsMessageQueueHelper::dispatchForExecutionUrgent(std::function<void()> task)
{
    if (task) {
        UiTask wrapped(std::move(task));
        post(std::move(wrapped), true);
    }
}

void WindowsMessageQueueHelper::postTask(UiTask task)
{
    if (task) post(std::move(task), false);
}

void WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecutedTr1(std::function<void()> task)
{
    if (!task) return;
    if (isUiThread()) {
        task();
        return;
    }
    if (!isInitialized()) throw std::runtime_error("The UI loop is not initialised");
    auto completion = std::make_shared<Completion>();
    {
        // Built in place: a temporary guard would release the waiter with an
        // error when it goes, before the task has run.
        std::shared_ptr<CompletionGuard> guard(new CompletionGuard{completion});
        post(
            [task = std::move(task), guard] {
                std::exception_ptr error;
                try {
                    task();
                } catch (...) {
                    error = std::current_exception();
                }
                // Handed over once the handler has ended and with no copy left
                // here: the waiter holds the exception's last reference and
                // frees it on its own thread, where it reads it.
                guard->completion->finish(std::move(error));
            },
            false);
    }
    std::exception_ptr error;
    {
        UniqueLock lock(completion->mutex);
        while (!completion->done) completion->cv.wait(lock);
        // Taken, not copied: the exception is then freed on this thread, where
        // it is read, and not by whichever thread lets the completion go last.
        error = std::exchange(completion->error, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

int WindowsMessageQueueHelper::run()
{
    Loop& l = loop();
    serveUntilQuit();
    LockGuard lock(l.mutex);
    l.quit = false;
    l.updateReady();
    return l.quitCode;
}

void WindowsMessageQueueHelper::postQuit(int exitCode)
{
    Loop& l = loop();
    {
        LockGuard lock(l.mutex);
        l.quit = true;
        l.quitCode = exitCode;
        l.updateReady();
    }
    l.wake.notify_all();
}

bool WindowsMessageQueueHelper::quitRequested()
{
    Loop& l = loop();
    LockGuard lock(l.mutex);
    return l.quit;
}

size_t WindowsMessageQueueHelper::runPending()
{
    Loop& l = loop();
    size_t count;
    {
        LockGuard lock(l.mutex);
        count = l.tasks.size() + l.urgent.size();
    }
    size_t ran = 0;
    for (; ran < count; ++ran) {
        UiTask task;
        {
            LockGuard lock(l.mutex);
            if (!l.take(task)) break;
        }
        runGuarded(task);
    }
    return ran;
}

bool WindowsMessageQueueHelper::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // `done` is user code: it must not run under the loop's lock.
    while (true) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Loop& l = loop();
        UiTask task;
        {
            UniqueLock lock(l.mutex);
            if (!l.take(task)) {
                l.wake.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                               std::chrono::milliseconds(5)));
                continue;
            }
        }
        runGuarded(task);
    }
}

bool WindowsMessageQueueHelper::runUntilIdle(std::chrono::milliseconds timeout)
{
    return runUntil([] { return pendingTasks() == 0; }, timeout);
}

int WindowsMessageQueueHelper::readyFd()
{
    Loop& l = loop();
    LockGuard lock(l.mutex);
    if (!l.watched) {
        l.watched = true;
        l.updateReady();  // readable now if something waits already
    }
    return l.readyFd;
}

bool WindowsMessageQueueHelper::serveReady()
{
    runPending();
    Loop& l = loop();
    LockGuard lock(l.mutex);
    if (!l.quitAndEmpty()) return false;
    l.quit = false;
    l.updateReady();
    return true;
}

size_t WindowsMessageQueueHelper::pendingTasks()
{
    Loop& l = loop();
    LockGuard lock(l.mutex);
    return l.tasks.size() + l.urgent.size();
}

}  // namespace orvaneutils

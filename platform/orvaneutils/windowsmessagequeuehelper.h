// The user-interface loop: one task queue served by the thread that owns it.
//
// The host application owns the UI thread. On its main thread it calls
// initialize() (from then on isInitialized() is true and that thread is the UI
// thread), starts the library, then calls run(), which serves tasks until
// postQuit() has been called and the queues are empty.
//
// - dispatchForExecutionTr1 may be called from any thread and returns at once;
//   the task later runs exactly once on the UI thread, tasks in posting order.
//   Posting never runs the task synchronously, not even on the UI thread.
// - dispatchForExecutionUrgent: the same, but the task runs before every task
//   posted normally that has not started yet (urgent tasks keep their own order).
// - dispatchForExecution_blockUntilExecutedTr1 on the UI thread runs the task at
//   once; from another thread it posts it and waits until it has run, and an
//   exception the task threw is rethrown in the waiting thread. If the loop is
//   torn down (uninitialize) before the task ran, the waiter gets a
//   std::runtime_error.
//
// A client whose main loop belongs to a toolkit (GLib, Qt, a poll loop) serves
// the tasks from that loop instead of run(): it watches readyFd(), which is
// readable while a task waits or a quit is pending, and calls serveReady() on
// the UI thread whenever it is. serveReady() runs the tasks queued at that
// moment in the order run() would (urgent ones first); the tasks they post
// keep the descriptor readable, so the loop comes back for them after its own
// events. It answers true once a quit was posted and no task is left: the
// client then ends its loop (the quit is consumed, as run() consumes it).
// With GLib: g_unix_fd_add(readyFd(), G_IO_IN, callback, loop), the callback
// calling serveReady() and g_main_loop_quit once it answers true; with Qt: a
// QSocketNotifier(readyFd(), QSocketNotifier::Read) whose activated signal
// does the same with QCoreApplication::exit.
//
// Every task runs inside a guard: an exception that escapes it is logged at
// level 2 under the logger "orvaneutils-UILoop" and the loop goes on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "orvaneutils/uitask.h"
#include "platform_export.h"

namespace orvaneutils {

class OMBRIX_PLATFORM_API WindowsMessageQueueHelper {
public:
    // Binds the calling thread as the UI thread. Tasks posted before this call
    // are kept and run once the loop serves the queue.
    static void initialize();
    // Unbinds the UI thread and destroys every pending task without running it;
    // blocked waiters are woken with an error. For the host's very end and for tests.
    static void uninitialize();
    static bool isInitialized();
    // The one notion of "the UI thread" in the library: the thread that called
    // initialize(). Lock-free; any thread.
    static bool isUiThread();
    // Its kernel thread id (RYXCoreUtils::ThreadUtils), 0 while none is bound.
    static uint32_t uiThreadId();
    // Whether code that belongs to the UI thread may run on the calling thread
    // now: on the UI thread, and on any thread while no UI thread is bound (a
    // start-up before the loop exists, a test that drives the host by hand).
    static bool runsUiCode();
    // The check behind OMBRIX_ASSERT_UI_THREAD: when runsUiCode() is false,
    // logs at level 1 where it was called and aborts.
    static void assertUiCode(const char* file, int line, const char* function);

    static void dispatchForExecutionTr1(std::function<void()> task);
    static void dispatchForExecutionUrgent(std::function<void()> task);
    static void dispatchForExecution_blockUntilExecutedTr1(std::function<void()> task);
    // dispatchForExecutionTr1 for the library's own small tasks: a callable of
    // up to 32 bytes is kept inside the task (see UiTask), so posting it
    // allocates nothing.
    static void postTask(UiTask task);

    // Serves tasks on the UI thread until a quit was posted and no task is left;
    // returns the quit code. The quit request is consumed.
    static int run();
    // The foreign main loop's view (see above). The descriptor belongs to the
    // loop and stays open for the life of the process; never read or close it.
    // -1 when the system could not make one. Its readiness is kept from the
    // first call on (a loop that only runs run() never pays for it), so ask
    // for it before watching it. Any thread.
    static int readyFd();
    // UI thread: runs the tasks queued now; true once a quit was posted and no
    // task is left (the quit is then consumed).
    static bool serveReady();

    // Asks run() to return once the queues are empty. Any thread.
    static void postQuit(int exitCode = 0);
    static bool quitRequested();

    // Test and tooling seams, UI thread only.
    // Runs the tasks that are queued now (not those they post); returns how many ran.
    static size_t runPending();
    // Serves tasks until `done` answers true or the time is up; true when done.
    // Tasks posted while it waits are served too. It ignores quit requests.
    static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Serves tasks until none is queued, at most for `timeout`; true when idle.
    static bool runUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    static size_t pendingTasks();
};

}  // namespace orvaneutils

// States that the function it opens is UI-thread code. Checked in builds with
// OMBRIX_THREAD_CHECKS (debug and sanitizer builds); nothing otherwise.
#if defined(OMBRIX_THREAD_CHECKS) && OMBRIX_THREAD_CHECKS
#define OMBRIX_ASSERT_UI_THREAD() \
    ::orvaneutils::WindowsMessageQueueHelper::assertUiCode(__FILE__, __LINE__, __func__)
#else
#define OMBRIX_ASSERT_UI_THREAD() ((void)0)
#endif

// New threads for the library's own long-running work.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform_export.h"

namespace orvaneutils {

class OMBRIX_PLATFORM_API ThreadHelper {
public:
    struct Handles {
        std::shared_ptr<void> thread;
        std::shared_ptr<void> runnable;
    };
    // Runs the task on a new thread. With `detached` true (what the host passes)
    // the thread runs on its own and the returned handles may be dropped; with
    // false the returned thread handle joins the thread when its last copy goes.
    // The new thread has an alternate signal stack, so the crash handlers can
    // run there even after a stack overflow. An exception escaping the task is
    // logged at level 2 and ends only that thread.
    static Handles executeOnNewThreadTr1(std::function<void()> task, bool detached);
    // Names the calling thread as debuggers and /proc show it (at most 15
    // bytes are kept). Every thread the library starts calls it first, with
    // a name beginning "ombrix-".
    static void nameThisThread(const char* name);
};

// Gives the calling thread an alternate signal stack of at least 64 KiB, sized
// from the system's minimum, once per thread. The UI thread calls it at start.
OMBRIX_PLATFORM_API void ensureAlternateSignalStack();

}  // namespace orvaneutils

#include "ryx/threadutils.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Every facade call asks for it. Initial-exec: the slot sits in the static
// TLS block (the library comes with the program, or takes four bytes of the
// room the loader keeps for libraries opened later), so reading it needs no
// call into the loader; 0 until the thread first asks.
thread_local uint32_t t_threadId __attribute__((tls_model("initial-exec"))) = 0;
}  // namespace

uint32_t RYXCoreUtils::ThreadUtils::getCurrentThreadId()
{
    uint32_t id = t_threadId;
    if (id == 0) t_threadId = id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

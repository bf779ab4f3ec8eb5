#include "ryx/threadutils.h"

#include <sys/syscall.h>
#include <unistd.h>

uint32_t RYXCoreUtils::ThreadUtils::getCurrentThreadId()
{
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

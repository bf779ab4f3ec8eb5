// RYX core utilities: the calling thread's id.
#pragma once

#include <cstdint>

#include "platform_export.h"

namespace RYXCoreUtils {
namespace ThreadUtils {
// The kernel thread id of the calling thread, read once per thread and cached:
// equal on one thread, different on any two threads alive at once. Cheap enough
// for every facade call.
OMBRIX_PLATFORM_API uint32_t getCurrentThreadId();
}  // namespace ThreadUtils
}  // namespace RYXCoreUtils

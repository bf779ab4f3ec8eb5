// Keyboard state: GetKeyState for the keys the library asks about.
//
// There is no keyboard here. Every key answers "not pressed" unless the host
// application or a test sets a hook that says otherwise.
#pragma once

#include <cstdint>
#include <functional>

#include "platform_export.h"

constexpr int VK_SHIFT = 0x10;

// Negative (high bit set) while the key is down, 0 otherwise. Any thread.
OMBRIX_PLATFORM_API int16_t GetKeyState(int virtualKey);

namespace orvaneutils {

class OMBRIX_PLATFORM_API KeyState {
public:
    // Answers whether a virtual key is down; an empty hook restores "never".
    static void setHook(std::function<bool(int virtualKey)> isDown);
};

}  // namespace orvaneutils

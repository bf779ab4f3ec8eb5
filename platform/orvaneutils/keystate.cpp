#include "orvaneutils/keystate.h"

#include <mutex>

namespace {

struct Hook {
    std::mutex mutex;
    std::function<bool(int)> isDown;
};

Hook& hook()
{
    static Hook* h = new Hook;
    return *h;
}

}  // namespace

int16_t GetKeyState(int virtualKey)
{
    std::function<bool(int)> isDown;
    {
        std::lock_guard<std::mutex> lock(hook().mutex);
        isDown = hook().isDown;
    }
    return isDown && isDown(virtualKey) ? static_cast<int16_t>(-0x8000) : 0;
}

void orvaneutils::KeyState::setHook(std::function<bool(int)> isDown)
{
    std::lock_guard<std::mutex> lock(hook().mutex);
    hook().isDown = std::move(isDown);
}

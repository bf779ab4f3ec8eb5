/*
 * Answers key-state queries from a replaceable callback in one process-wide, mutex-guarded slot. A
 * query copies the callback under the lock and calls it after unlocking, so the callback may
 * itself call setHook.
 */
#include "orvaneutils/keystate.h"

#include "orvaneutils/lock.h"

namespace {

struct Hook {
    orvaneutils::Lock mutex;
    std::function<bool(int)> isDown OMBRIX_GUARDED_BY(mutex);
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
        Hook& h = hook();
        orvaneutils::LockGuard lock(h.mutex);
        isDown = h.isDown;
    }
    return isDown && isDown(virtualKey) ? static_cast<int16_t>(-0x8000) : 0;
}

void orvaneutils::KeyState::setHook(std::function<bool(int)> isDown)
{
    Hook& h = hook();
    orvaneutils::LockGuard lock(h.mutex);
    h.isDown = std::move(isDown);
}

/*
 * Checks that GetKeyState reports a key as down, with a negative value, just while the installed
 * hook says so.
 */
#include <gtest/gtest.h>

#include "orvaneutils/keystate.h"

namespace {

TEST(KeyState, NoKeyIsDownUnlessTheHookSaysSo)
{
    EXPECT_EQ(0, GetKeyState(VK_SHIFT));
    orvaneutils::KeyState::setHook([](int key) { return key == VK_SHIFT; });
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(0, GetKeyState(0x11));
    orvaneutils::KeyState::setHook(nullptr);
    EXPECT_EQ(0, GetKeyState(VK_SHIFT));
}

}  // namespace

// The conversation-window events, window, line-state, custom-menu,
// owner-drawn and drag-and-drop facades, method by method, through the real
// runtime object and three recorders that all implement every interface: how
// each call is delivered (to the owner or to every implementer, inside the
// call or after it), what each receiver gets, the enqueue record of a queued
// call, and the refusal on a second thread.
#include "facadeharness.h"

namespace {

using namespace facade_test;

// A word wider than 32 bits: data words are pointer-sized and pass whole.
const intptr_t kWide = static_cast<intptr_t>(0x123456789ABCll);

// The shared_ptr<void> keeps the deleter for int, so the object is freed correctly though its type
// is no longer visible.
Arg shared(int value) { return std::shared_ptr<void>(std::make_shared<int>(value)); }

// c, a and b all implement every interface, in that order.
class Menus : public FacadeHarness {
protected:
    void SetUp() override
    {
        FacadeHarness::SetUp();
        // c comes first in the container and is plug-in 0. That is why a routing ID with an empty
        // top byte is expected at c, although a makes the call.
        start({.c = everyFacade()});
    }
};

// Two kinds of ID occur here. An ordinary one below 0x1000000 gets the caller's number in its top
// byte, so 0xFFFFFF is the largest that changes; larger ones already name a plug-in and pass as
// they are. A routing ID, such as the pane in isContentDroppable, is not qualified: its top byte
// chooses the owner, who gets the lower 24 bits. There -1 turns the directed call into a queued
// one to everyone, while in onConversationClosed it changes nothing about the delivery.
TEST_F(Menus, IntegratedConversationWindowEvents)
{
    // A row holds the method, the arguments sent, the delivery, the arguments a receiver must get
    // and, for a directed call, the owner's letter. kWide exposes a word cut to 32 bits:
    // 0x123456789ABC would arrive as 0x56789ABC.
    checkRows(
        {
            {"onConversationWindowManagerLoaded", {5u, kWide}, Delivery::Queued, {qa(5), kWide}},
            // already qualified: passes unchanged, whoever calls
            {"onConversationWindowManagerUnloaded", {on('b', 5)}, Delivery::Queued, {on('b', 5)}},
            {"onConversationAdded", {0xFFFFFFu, intptr_t{-7}}, Delivery::Queued, {qa(0xFFFFFF), intptr_t{-7}}},
            {"onConversationUpdated", {5u, intptr_t{1}, kNullText, L"Team"}, Delivery::Queued,
             {qa(5), intptr_t{1}, kNullText, L"Team"}},
            {"onConversationRemoved", {kAll, intptr_t{2}}, Delivery::Queued, {kAll, intptr_t{2}}},
            {"onConversationSelected", {5u, intptr_t{3}, kWide, true}, Delivery::Queued,
             {qa(5), intptr_t{3}, kWide, true}},
            {"onConversationWindowActive", {5u, intptr_t{3}, false}, Delivery::Queued, {qa(5), intptr_t{3}, false}},
            // the pane's owner alone, its own number in the routing ID's place
            {"isContentDroppable", {on('b', 5), 7u, intptr_t{1}, intptr_t{2}, kWide}, Delivery::Directed,
             {5u, qa(7), intptr_t{1}, intptr_t{2}, kWide}, 'b'},
            // below 0x1000000 the routing ID is not qualified: plug-in 0
            {"isContentDroppable", {5u, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Delivery::Directed,
             {5u, qa(7), intptr_t{1}, intptr_t{2}, intptr_t{3}}, 'c'},
            {"isContentDroppable", {kAll, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Delivery::Queued,
             {kAll, qa(7), intptr_t{1}, intptr_t{2}, intptr_t{3}}},
            {"onContentDropped", {on('c', 5), 7u, intptr_t{1}, kWide}, Delivery::Directed,
             {5u, qa(7), intptr_t{1}, kWide}, 'c'},
            {"onContentDropped", {kAll, 7u, intptr_t{1}, intptr_t{2}}, Delivery::Queued,
             {kAll, qa(7), intptr_t{1}, intptr_t{2}}},
            {"onConversationClosed", {7u, intptr_t{1}, intptr_t{2}, kWide}, Delivery::Broadcast,
             {qa(7), intptr_t{1}, intptr_t{2}, kWide}},
            {"onConversationClosed", {kAll, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Delivery::Broadcast,
             {kAll, intptr_t{1}, intptr_t{2}, intptr_t{3}}},
            {"onConversationCloseRequested", {on('b', 5), on('b', 7), intptr_t{1}, intptr_t{2}, intptr_t{3}},
             Delivery::Directed, {5u, on('b', 7), intptr_t{1}, intptr_t{2}, intptr_t{3}}, 'b'},
            {"onConversationCloseRequested", {kAll, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Delivery::Queued,
             {kAll, qa(7), intptr_t{1}, intptr_t{2}, intptr_t{3}}},
            // the caller's own pop-out window comes back to the caller
            {"onPopoutWindowClosed", {qa(9), 7u, kWide}, Delivery::Directed, {9u, qa(7), kWide}, 'a'},
            {"onPopoutWindowClosed", {kAll, 7u, intptr_t{1}}, Delivery::Queued, {kAll, qa(7), intptr_t{1}}},
            {"onConversationPaneAdded", {on('b', 0xFFFFFF), 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}, kWide},
             Delivery::Directed, {0xFFFFFFu, qa(7), intptr_t{1}, intptr_t{2}, intptr_t{3}, kWide}, 'b'},
            {"onConversationPaneAdded", {kAll, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}, intptr_t{4}},
             Delivery::Queued, {kAll, qa(7), intptr_t{1}, intptr_t{2}, intptr_t{3}, intptr_t{4}}},
        },
        "IOrvaneIntegratedConversationWindowEventsImpl", "iorvaneintegratedconversationwindoweventsimpl");
}

// Text is passed without a length, so an embedded zero ends it. A null text must arrive as null
// and not as an empty string.
TEST_F(Menus, AddContactWindow)
{
    static const wchar_t embedded[] = L"Ann\0Lee";
    checkRows(
        {
            {"addContact", {L"Ann Lee"}, Delivery::Queued, {L"Ann Lee"}},
            {"addContact", {kNullText}, Delivery::Queued, {kNullText}},
            {"addContact", {text(embedded)}, Delivery::Queued, {L"Ann"}},
        },
        "IOrvaneAddContactWindowImpl", "iorvaneaddcontactwindowimpl");

    // The text is copied during the call: overwriting it afterwards changes
    // nothing the implementers get.
    clear();
    // A writable array, because it is changed between the call and the pump. If the event kept
    // only the pointer, the implementers would get "Rob".
    wchar_t name[] = L"Bob";
    ASSERT_EQ(call('a', "addContact", {text(name)}), S_OK);
    name[0] = L'R';
    pumpUntilIdle();
    EXPECT_EQ(lines(), expectedLines(Delivery::Queued, 'a', "addContact", "\"Bob\"", {'c', 'a', 'b'}));
}

// An empty pointer is passed on to the implementers like any other value and does not suppress the
// call. Delivery ends before the call returns, so the facade needs no reference beyond it.
TEST_F(Menus, ShowSimpleBrowserWindow)
{
    const Arg browser = shared(1);
    checkRows(
        {
            {"showSimpleBrowserWindow", {browser}, Delivery::Broadcast, {browser}},
            {"showSimpleBrowserWindow", {std::shared_ptr<void>()}, Delivery::Broadcast, {std::shared_ptr<void>()}},
        },
        "IOrvaneShowSimpleBrowserWindowImpl", "iorvaneshowsimplebrowserwindowimpl");
}

TEST_F(Menus, AddCustomPresenceWindow)
{
    // Without arguments, what remains to check is who is reached, when, and the refusal on a
    // second thread.
    checkRows({{"addCustomPresence", {}, Delivery::Queued, {}}}, "IOrvaneAddCustomPresenceWindowImpl",
              "iorvaneaddcustompresencewindowimpl");
}

TEST_F(Menus, ErrorList)
{
    checkRows({{"markAllErrorsAsRead", {}, Delivery::Queued, {}}}, "IOrvaneErrorListImpl", "iorvaneerrorlistimpl");
}

TEST_F(Menus, Login)
{
    checkRows({{"RenewSSOSession", {}, Delivery::Queued, {}}}, "IOrvaneLoginImpl", "iorvaneloginimpl");
}

TEST_F(Menus, ResetEvent)
{
    // Reset has a facade of its own, apart from the multiline events, though both send queued
    // notifications without arguments.
    checkRows({{"onOrvaneReset", {}, Delivery::Queued, {}}}, "IOrvaneResetEventImpl", "iorvanereseteventimpl");
}

TEST_F(Menus, GroupChatDialog)
{
    // The test holds its own reference through all rows, so they check which object arrives, not
    // how long a queued call keeps it alive.
    const Arg chat = shared(2);
    checkRows(
        {
            {"showGroupChatDialog", {chat, true}, Delivery::Queued, {chat, true}},
            {"showGroupChatDialog", {chat, false}, Delivery::Queued, {chat, false}},
        },
        "IOrvaneGroupChatDialogImpl", "iorvanegroupchatdialogimpl");
}

TEST_F(Menus, MultilineEvents)
{
    // The methods differ in nothing but their names, so the rows are generated. The name in a row
    // serves for both the call and the expected delivery, so a facade method that forwarded to its
    // neighbour would fail.
    std::vector<Row> rows;
    for (const char* method :
         {"onMultilineEnabled", "onMultilineDisabled", "onPreferredLineUpdated", "onMultilineAvailable",
          "onMultilineUnavailable", "onMultilineDisconnected", "onSinglelineEnabled", "onSinglelineDisabled",
          "onSinglelineAvailable", "onSinglelineUnavailable", "onSinglelineDisconnected"})
        rows.push_back({method, {}, Delivery::Queued, {}});
    checkRows(rows, "IOrvaneMultilineEventsImpl", "iorvanemultilineeventsimpl");
}

// The menu ID here says who owns the menu, not who receives the call: all implementers get it, and
// a's 5 arrives with a's number on top. 0x1000000 is the smallest ID that passes unchanged.
// RemoveMenuItem is the one method delivered inside the call, so it can overtake an AddMenuItem
// still in the queue.
TEST_F(Menus, CustomMenu)
{
    // Four different values, so that exchanged edges would show.
    const CustomMenuRect rect{1, 2, 3, 4};
    checkRows(
        {
            {"CreateMenu", {5u, kWide, rect}, Delivery::Queued, {qa(5), kWide, rect}},
            {"CreateMenu", {0xFFFFFFu, intptr_t{0}, rect}, Delivery::Queued, {qa(0xFFFFFF), intptr_t{0}, rect}},
            {"CreateMenu", {0x1000000u, intptr_t{0}, rect}, Delivery::Queued, {0x1000000u, intptr_t{0}, rect}},
            {"DestroyMenu", {5u}, Delivery::Queued, {qa(5)}},
            {"AddBnrMenu", {5u, true, false}, Delivery::Queued, {qa(5), true, false}},
            {"AddMenuFooter", {5u, L"", kWide}, Delivery::Queued, {qa(5), L"", kWide}},
            {"AddMenuFooterVideo", {5u, kNullText, intptr_t{1}}, Delivery::Queued, {qa(5), kNullText, intptr_t{1}}},
            {"ShowMenu", {5u}, Delivery::Queued, {qa(5)}},
            // -1 is no broadcast marker here: it passes unchanged, to everyone
            {"HideMenu", {kAll}, Delivery::Queued, {kAll}},
            // the item word is never qualified
            {"AddMenuItem", {5u, 5u, L"Mute", intptr_t{1}, intptr_t{2}, kWide, true}, Delivery::Queued,
             {qa(5), 5u, L"Mute", intptr_t{1}, intptr_t{2}, kWide, true}},
            {"RemoveMenuItem", {5u, 5u}, Delivery::Broadcast, {qa(5), 5u}},
            {"UpdateParentPosition", {5u, rect}, Delivery::Queued, {qa(5), rect}},
            {"UpdateMenuItem", {5u, 6u, kNullText, intptr_t{1}, intptr_t{2}, intptr_t{3}, false}, Delivery::Queued,
             {qa(5), 6u, kNullText, intptr_t{1}, intptr_t{2}, intptr_t{3}, false}},
            {"SetMenuItemChecked", {5u, 5u, true}, Delivery::Queued, {qa(5), 5u, true}},
            {"ShowMenuItem", {5u, 5u}, Delivery::Queued, {qa(5), 5u}},
            {"HideMenuItem", {5u, 5u}, Delivery::Queued, {qa(5), 5u}},
            {"SendMenuKeyboardEvent", {5u, intptr_t{0x100}, intptr_t{0x41}, kWide}, Delivery::Queued,
             {qa(5), intptr_t{0x100}, intptr_t{0x41}, kWide}},
            {"SetVolumePos", {5u, int32_t{40}}, Delivery::Queued, {qa(5), int32_t{40}}},
            {"EnableVolume", {5u, false}, Delivery::Queued, {qa(5), false}},
        },
        "IOrvaneCustomMenuImpl", "iorvanecustommenuimpl");
}

// The way back from drawer to owner: the ID comes in qualified and the owner gets its own number.
// A plain 5 must not be given the caller's number first, or it would go to a; with a top byte of 0
// it goes to c.
TEST_F(Menus, CustomMenuEvents)
{
    // In the onVolumeBarClicked row a reports on its own menu, so a is entered again before its
    // call returns. A plug-in has to be ready for that.
    checkRows(
        {
            {"onMenuItemPressed", {on('b', 5), intptr_t{9}}, Delivery::Directed, {5u, intptr_t{9}}, 'b'},
            // below 0x1000000 the menu ID is not qualified: plug-in 0
            {"onMenuItemPressed", {5u, intptr_t{9}}, Delivery::Directed, {5u, intptr_t{9}}, 'c'},
            {"onMenuItemPressed", {kAll, kWide}, Delivery::Queued, {kAll, kWide}},
            {"onBnrMenuItemPressed", {on('c', 5), true}, Delivery::Directed, {5u, true}, 'c'},
            {"onBnrMenuItemPressed", {kAll, false}, Delivery::Queued, {kAll, false}},
            {"onFooterItemPressed", {on('b', 5), kWide}, Delivery::Directed, {5u, kWide}, 'b'},
            {"onFooterItemPressed", {kAll, intptr_t{3}}, Delivery::Queued, {kAll, intptr_t{3}}},
            {"onOutsideMenuClicked", {on('b', 5)}, Delivery::Directed, {5u}, 'b'},
            {"onOutsideMenuClicked", {kAll}, Delivery::Queued, {kAll}},
            {"onVolumeBarClicked", {qa(5), intptr_t{40}}, Delivery::Directed, {5u, intptr_t{40}}, 'a'},
            {"onVolumeBarClicked", {kAll, intptr_t{40}}, Delivery::Queued, {kAll, intptr_t{40}}},
        },
        "IOrvaneCustomMenuEventsImpl", "iorvanecustommenueventsimpl");
}

// The last word is where a caller puts the address for an answer, so the implementers must run
// before the call returns and no row is queued. kWide is a mere number in that place, so neither
// facade nor recorder may dereference it here.
TEST_F(Menus, OwnerDrawMenuEvents)
{
    // Words are neither qualified nor read: 5 and -1 arrive as they are.
    checkRows(
        {
            {"OnMeasureItem", {intptr_t{5}, kWide}, Delivery::Broadcast, {intptr_t{5}, kWide}},
            {"OnDrawItem", {intptr_t{-1}, intptr_t{6}}, Delivery::Broadcast, {intptr_t{-1}, intptr_t{6}}},
            {"OnMenuChar", {intptr_t{1}, intptr_t{2}, intptr_t{3}, kWide}, Delivery::Broadcast,
             {intptr_t{1}, intptr_t{2}, intptr_t{3}, kWide}},
        },
        "IOrvaneOwnerDrawMenuEventsImpl", "iorvaneownerdrawmenueventsimpl");
}

// As with the owner-drawn calls, the last word is the place of the answer. For onDropped it is the
// only word, and -1 in it must not be taken for a broadcast marker: it arrives unchanged, inside
// the call.
TEST_F(Menus, DragAndDropEvents)
{
    checkRows(
        {
            {"isDroppable", {intptr_t{5}, kWide}, Delivery::Broadcast, {intptr_t{5}, kWide}},
            {"onDropped", {intptr_t{-1}}, Delivery::Broadcast, {intptr_t{-1}}},
        },
        "IOrvaneDragAndDropEventsImpl", "iorvanedraganddropeventsimpl");
}

}  // namespace

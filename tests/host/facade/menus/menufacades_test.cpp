// Each conversation-window, window, line-state, custom-menu, owner-drawn and
// drag-and-drop facade, method by method, through the real runtime object and
// the three menu recorders: how the call is delivered (to the owner or to
// every implementer, inside the call or after it), what each receiver gets,
// the enqueue record of a queued call, and the refusal on a second thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "menuhost.h"

namespace {

using namespace menu_test;

// One expectation for FacadeTables::run: plug-in b calls the method with args, and the journal
// must show the given delivery with the text in received. For example, {"onMenuItemPressed",
// {0x02000005, 9}, Directed, "0x00000005,9", 'c'} means that c alone gets its local number 5
// before the call returns.
struct Row {
    // Serves three purposes: it selects the method inside the recorder's library, appears in the
    // expected journal lines, and ends the function name expected in the log.
    const char* method;
    std::vector<Arg> args;
    Kind kind;
    std::string received;  // the arguments as every receiver journals them
    // Must be set on Directed rows, because run builds the expected receiver line from it; the
    // other kinds ignore it.
    char target = 0;       // the one receiver of a directed call
};

// A word wider than 32 bits: data words are pointer-sized and pass whole.
const intptr_t kWide = static_cast<intptr_t>(0x123456789ABCll);
// Journals print data words in signed decimal, here 20015998343868. A facade that cut the word to
// 32 bits would deliver 0x56789ABC, printed as 1450744508, and the row would fail.
const std::string kWideText = std::to_string(kWide);
// As a routing ID this selects queued delivery to every implementer instead of one owner. As an ID
// that would otherwise be qualified it passes unchanged.
const uint32_t kAll = 0xFFFFFFFFu;

// The shared_ptr<void> still destroys a Shared correctly, since make_shared fixed the deleter
// before the type was erased. The name is what shows up in the journal, as in "sp:browser".
std::shared_ptr<void> shared(const char* name) { return std::make_shared<menu_recorder::Shared>(menu_recorder::Shared{name}); }

// Fixture for the table tests. Each test hands run a facade's implementation class name and its
// rows; run does all the calling and checking, so a new case normally needs only a new row.
class FacadeTables : public MenuHost {
protected:
    void SetUp() override
    {
        // The enqueue record is written at level 6, and run counts it for every row, so logging
        // has to be opened up to that level.
        qel::setLogLevels("*=6");
        start();
    }

    // The form in which receivers see an ID that b passed as a local number. b has plug-in ID 1,
    // so q(5) is (1 << 24) | 5, journaled as 0x01000005.
    std::string q(uint32_t local) const { return format(qualified('b', local)); }

    // Every row called by plug-in b, then again from a second thread.
    void run(const char* impl, const std::vector<Row>& rows)
    {
        // Each row runs twice: first on the UI thread, where it must be delivered, then on a
        // worker thread, where it must be refused. Both passes start with an empty journal and
        // log, so rows do not depend on one another.
        for (const Row& row : rows) {
            // Several rows share a method and differ only in arguments, so the trace needs both to
            // identify the failing one.
            SCOPED_TRACE(std::string(row.method) + "(" + menu_recorder::formatArgs(row.args) + ")");
            // The order matters because the journal is compared line by line: a, b, c is container
            // order. The caller b is among the receivers of its own queued and broadcast calls.
            std::vector<char> receivers = row.kind == Kind::Directed ? std::vector<char>{row.target}
                                                                     : std::vector<char>{'a', 'b', 'c'};
            clear();
            qel::LogCapture capture;
            EXPECT_EQ(call('b', row.method, row.args), S_OK);
            // Pumped for every kind, not just Queued: a directed or broadcast call that also left
            // something in the queue would then add lines and fail the comparison.
            ombrix_test::pumpUntilIdle();
            // The position of "b returned" proves the delivery: expectedLines puts it before the
            // receivers for a queued call and after them for the other two kinds.
            EXPECT_EQ(lines(), expectedLines(row.kind, 'b', row.method, row.received, receivers));

            // Only a queued call writes the enqueue record, naming the caller.
            const std::string function = std::string(impl) + "::" + row.method;
            size_t enqueued = 0;
            for (const auto& record : capture.records()) {
                // The refusal further down is logged at level 2, so an accepted call must log
                // nothing at that level or below.
                EXPECT_GT(record.level, 2) << record.message;
                // Other records above level 2 are tolerated and skipped; only enqueue records are
                // counted.
                if (record.message.find("Enqueuing event - CallerPluginID=") == std::string::npos) continue;
                EXPECT_EQ(record.level, 6);
                EXPECT_EQ(record.message, "Enqueuing event - CallerPluginID=" + std::to_string(id('b')));
                // impl is therefore more than a label: it has to match the class name in the
                // logged function exactly, as in IOrvaneLoginImpl::RenewSSOSession.
                EXPECT_EQ(record.function, function);
                ++enqueued;
            }
            EXPECT_EQ(enqueued, row.kind == Kind::Queued ? 1u : 0u);

            // The second pass reuses the same capture, so both the journal and the records of the
            // accepted call have to go first.
            clear();
            capture.clear();
            std::string refused;
            // The exception must be caught within the thread, since one escaping a std::thread
            // function ends the process. If nothing is thrown, refused stays empty and the message
            // check below fails.
            std::thread worker([&] {
                try {
                    call('b', row.method, row.args);
                } catch (const std::runtime_error& e) {
                    refused = e.what();
                }
            });
            // refused is written by the worker without a lock, so it may be read only after the
            // join.
            worker.join();
            // Gives a wrongly queued event its chance to arrive; without the pump, a call that was
            // enqueued and then refused would look the same as one refused outright.
            ombrix_test::pumpUntilIdle();
            EXPECT_EQ(refused, "Runtime method was invoked on a non runtime thread!");
            // There is no "b returned" line because the exception leaves the call before the
            // recorder can write it, and no receiver line because nothing was delivered.
            EXPECT_EQ(lines(), (std::vector<std::string>{std::string("b calling ") + row.method + " (off the UI thread)"}));
            auto records = capture.records();
            // Exactly one record also means no enqueue record, so the refusal comes before any
            // queuing. This is an ASSERT because records[0] is read next; a failure here leaves
            // run and skips the remaining rows.
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].level, 2);
            EXPECT_EQ(records[0].message, std::string("Runtime method ") + row.method + " was called on a non-UI thread!");
            // The refusal is logged from the shared ensureAccess check, so the method is named in
            // the message and not in the function, unlike in the enqueue record.
            EXPECT_EQ(records[0].function, std::string(impl) + "::ensureAccess");
        }
    }
};

// Two kinds of ID are mixed here. A routing ID, such as the pane in isContentDroppable, picks the
// receiver and is stripped to its local number; a conversation ID is qualified with the caller's
// plug-in. So b passing 0x02000005 and 7 makes c receive 0x00000005 and 0x01000007.
TEST_F(FacadeTables, IntegratedConversationWindowEvents)
{
    const std::string q7 = q(7);
    // c has plug-in ID 2, so this is 0x02000005. Its top byte is already set, which is why b's
    // call must not put b's own ID there.
    const std::string c5 = format(qualified('c', 5));
    run("IOrvaneIntegratedConversationWindowEventsImpl",
        {
            {"onConversationWindowManagerLoaded", {5u, kWide}, Kind::Queued, q(5) + "," + kWideText},
            // already qualified: passes unchanged, whoever calls
            {"onConversationWindowManagerUnloaded", {qualified('c', 5)}, Kind::Queued, c5},
            {"onConversationAdded", {0xFFFFFFu, intptr_t{-7}}, Kind::Queued, q(0xFFFFFF) + ",-7"},
            {"onConversationUpdated", {5u, intptr_t{1}, static_cast<const wchar_t*>(nullptr), L"Team"},
             Kind::Queued, q(5) + ",1,null,\"Team\""},
            {"onConversationRemoved", {kAll, intptr_t{2}}, Kind::Queued, "0xffffffff,2"},
            {"onConversationSelected", {5u, intptr_t{3}, kWide, true}, Kind::Queued, q(5) + ",3," + kWideText + ",true"},
            {"onConversationWindowActive", {5u, intptr_t{3}, false}, Kind::Queued, q(5) + ",3,false"},
            // the pane's owner alone, its own number in the routing ID's place
            {"isContentDroppable", {qualified('c', 5), 7u, intptr_t{1}, intptr_t{2}, kWide}, Kind::Directed,
             "0x00000005," + q7 + ",1,2," + kWideText, 'c'},
            // below 0x1000000 the routing ID is not qualified: plug-in 0
            {"isContentDroppable", {5u, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Kind::Directed,
             "0x00000005," + q7 + ",1,2,3", 'a'},
            {"isContentDroppable", {kAll, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Kind::Queued,
             "0xffffffff," + q7 + ",1,2,3"},
            {"onContentDropped", {qualified('a', 5), 7u, intptr_t{1}, kWide}, Kind::Directed,
             "0x00000005," + q7 + ",1," + kWideText, 'a'},
            {"onContentDropped", {kAll, 7u, intptr_t{1}, intptr_t{2}}, Kind::Queued, "0xffffffff," + q7 + ",1,2"},
            {"onConversationClosed", {7u, intptr_t{1}, intptr_t{2}, kWide}, Kind::Broadcast,
             q7 + ",1,2," + kWideText},
            {"onConversationClosed", {kAll, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Kind::Broadcast,
             "0xffffffff,1,2,3"},
            {"onConversationCloseRequested", {qualified('c', 5), qualified('c', 7), intptr_t{1}, intptr_t{2},
                                              intptr_t{3}},
             Kind::Directed, "0x00000005," + format(qualified('c', 7)) + ",1,2,3", 'c'},
            {"onConversationCloseRequested", {kAll, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}, Kind::Queued,
             "0xffffffff," + q7 + ",1,2,3"},
            // the caller's own pop-out window comes back to the caller
            {"onPopoutWindowClosed", {qualified('b', 9), 7u, kWide}, Kind::Directed,
             "0x00000009," + q7 + "," + kWideText, 'b'},
            {"onPopoutWindowClosed", {kAll, 7u, intptr_t{1}}, Kind::Queued, "0xffffffff," + q7 + ",1"},
            {"onConversationPaneAdded",
             {qualified('c', 0xFFFFFF), 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}, kWide}, Kind::Directed,
             "0x00ffffff," + q7 + ",1,2,3," + kWideText, 'c'},
            {"onConversationPaneAdded", {kAll, 7u, intptr_t{1}, intptr_t{2}, intptr_t{3}, intptr_t{4}},
             Kind::Queued, "0xffffffff," + q7 + ",1,2,3,4"},
        });
}

TEST_F(FacadeTables, AddContactWindow)
{
    // Only a pointer is passed, with no length, so the text ends at the first zero character and
    // "Lee" never reaches a receiver.
    static const wchar_t embedded[] = L"Ann\0Lee";
    run("IOrvaneAddContactWindowImpl",
        {
            {"addContact", {L"Ann Lee"}, Kind::Queued, "\"Ann Lee\""},
            {"addContact", {static_cast<const wchar_t*>(nullptr)}, Kind::Queued, "null"},
            {"addContact", {static_cast<const wchar_t*>(embedded)}, Kind::Queued, "\"Ann\""},
        });

    // The text is copied during the call: overwriting it afterwards changes
    // nothing the implementers get.
    clear();
    // A writable array, because the test changes it between the call and the pump. By delivery
    // time it reads "Rob", so a facade that kept the pointer would journal that instead of "Bob".
    wchar_t text[] = L"Bob";
    ASSERT_EQ(call('b', "addContact", {static_cast<const wchar_t*>(text)}), S_OK);
    text[0] = L'R';
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), expectedLines(Kind::Queued, 'b', "addContact", "\"Bob\"", {'a', 'b', 'c'}));
}

TEST_F(FacadeTables, ShowSimpleBrowserWindow)
{
    // An empty pointer is still delivered to everyone, as sp:null; the facade neither refuses nor
    // skips it.
    run("IOrvaneShowSimpleBrowserWindowImpl",
        {
            {"showSimpleBrowserWindow", {shared("browser")}, Kind::Broadcast, "sp:browser"},
            {"showSimpleBrowserWindow", {std::shared_ptr<void>()}, Kind::Broadcast, "sp:null"},
        });
}

TEST_F(FacadeTables, AddCustomPresenceWindow)
{
    run("IOrvaneAddCustomPresenceWindowImpl", {{"addCustomPresence", {}, Kind::Queued, ""}});
}

TEST_F(FacadeTables, ErrorList)
{
    run("IOrvaneErrorListImpl", {{"markAllErrorsAsRead", {}, Kind::Queued, ""}});
}

TEST_F(FacadeTables, Login) { run("IOrvaneLoginImpl", {{"RenewSSOSession", {}, Kind::Queued, ""}}); }

TEST_F(FacadeTables, ResetEvent) { run("IOrvaneResetEventImpl", {{"onOrvaneReset", {}, Kind::Queued, ""}}); }

TEST_F(FacadeTables, GroupChatDialog)
{
    // Both flag values are tried so that a flag lost or fixed on its way through the queue shows
    // up.
    run("IOrvaneGroupChatDialogImpl",
        {
            {"showGroupChatDialog", {shared("chat"), true}, Kind::Queued, "sp:chat,true"},
            {"showGroupChatDialog", {shared("chat"), false}, Kind::Queued, "sp:chat,false"},
        });
}

TEST_F(FacadeTables, MultilineEvents)
{
    std::vector<Row> rows;
    // These methods take no arguments and differ only in name, so the name in the journal is what
    // catches one forwarded to its neighbour.
    for (const char* method :
         {"onMultilineEnabled", "onMultilineDisabled", "onPreferredLineUpdated", "onMultilineAvailable",
          "onMultilineUnavailable", "onMultilineDisconnected", "onSinglelineEnabled", "onSinglelineDisabled",
          "onSinglelineAvailable", "onSinglelineUnavailable", "onSinglelineDisconnected"})
        rows.push_back({method, {}, Kind::Queued, ""});
    run("IOrvaneMultilineEventsImpl", rows);
}

TEST_F(FacadeTables, CustomMenu)
{
    // Four different numbers, so that swapped sides would show in the journaled {1 2 3 4}.
    const CustomMenuRect rect{1, 2, 3, 4};
    const std::string q5 = q(5);
    // The rows probe the edges of qualification: 0xFFFFFF is the largest local number and becomes
    // 0x01ffffff, while 0x1000000 already counts as qualified and passes as it is. RemoveMenuItem
    // is the one method here delivered inside the call. SetVolumePos takes a 32-bit integer,
    // journaled with an "i" prefix, unlike the pointer-sized words.
    run("IOrvaneCustomMenuImpl",
        {
            {"CreateMenu", {5u, kWide, rect}, Kind::Queued, q5 + "," + kWideText + ",{1 2 3 4}"},
            {"CreateMenu", {0xFFFFFFu, intptr_t{0}, rect}, Kind::Queued, q(0xFFFFFF) + ",0,{1 2 3 4}"},
            {"CreateMenu", {0x1000000u, intptr_t{0}, rect}, Kind::Queued, "0x01000000,0,{1 2 3 4}"},
            {"DestroyMenu", {5u}, Kind::Queued, q5},
            {"AddBnrMenu", {5u, true, false}, Kind::Queued, q5 + ",true,false"},
            {"AddMenuFooter", {5u, L"", kWide}, Kind::Queued, q5 + ",\"\"," + kWideText},
            {"AddMenuFooterVideo", {5u, static_cast<const wchar_t*>(nullptr), intptr_t{1}}, Kind::Queued,
             q5 + ",null,1"},
            {"ShowMenu", {5u}, Kind::Queued, q5},
            // -1 is no broadcast marker here: it passes unchanged, to everyone
            {"HideMenu", {kAll}, Kind::Queued, "0xffffffff"},
            // the item word is never qualified
            {"AddMenuItem", {5u, 5u, L"Mute", intptr_t{1}, intptr_t{2}, kWide, true}, Kind::Queued,
             q5 + ",0x00000005,\"Mute\",1,2," + kWideText + ",true"},
            {"RemoveMenuItem", {5u, 5u}, Kind::Broadcast, q5 + ",0x00000005"},
            {"UpdateParentPosition", {5u, rect}, Kind::Queued, q5 + ",{1 2 3 4}"},
            {"UpdateMenuItem", {5u, 6u, static_cast<const wchar_t*>(nullptr), intptr_t{1}, intptr_t{2},
                                intptr_t{3}, false},
             Kind::Queued, q5 + ",0x00000006,null,1,2,3,false"},
            {"SetMenuItemChecked", {5u, 5u, true}, Kind::Queued, q5 + ",0x00000005,true"},
            {"ShowMenuItem", {5u, 5u}, Kind::Queued, q5 + ",0x00000005"},
            {"HideMenuItem", {5u, 5u}, Kind::Queued, q5 + ",0x00000005"},
            {"SendMenuKeyboardEvent", {5u, intptr_t{0x100}, intptr_t{0x41}, kWide}, Kind::Queued,
             q5 + ",256,65," + kWideText},
            {"SetVolumePos", {5u, int32_t{40}}, Kind::Queued, q5 + ",i40"},
            {"EnableVolume", {5u, false}, Kind::Queued, q5 + ",false"},
        });
}

TEST_F(FacadeTables, CustomMenuEvents)
{
    // Here the menu ID chooses the receiver and is never given the caller's plug-in ID, the
    // reverse of the menu calls above. In the onVolumeBarClicked row b calls with its own menu,
    // 0x01000005, and hears the event itself before its call returns.
    run("IOrvaneCustomMenuEventsImpl",
        {
            {"onMenuItemPressed", {qualified('c', 5), intptr_t{9}}, Kind::Directed, "0x00000005,9", 'c'},
            // below 0x1000000 the menu ID is not qualified: plug-in 0
            {"onMenuItemPressed", {5u, intptr_t{9}}, Kind::Directed, "0x00000005,9", 'a'},
            {"onMenuItemPressed", {kAll, kWide}, Kind::Queued, "0xffffffff," + kWideText},
            {"onBnrMenuItemPressed", {qualified('a', 5), true}, Kind::Directed, "0x00000005,true", 'a'},
            {"onBnrMenuItemPressed", {kAll, false}, Kind::Queued, "0xffffffff,false"},
            {"onFooterItemPressed", {qualified('c', 5), kWide}, Kind::Directed, "0x00000005," + kWideText, 'c'},
            {"onFooterItemPressed", {kAll, intptr_t{3}}, Kind::Queued, "0xffffffff,3"},
            {"onOutsideMenuClicked", {qualified('c', 5)}, Kind::Directed, "0x00000005", 'c'},
            {"onOutsideMenuClicked", {kAll}, Kind::Queued, "0xffffffff"},
            {"onVolumeBarClicked", {qualified('b', 5), intptr_t{40}}, Kind::Directed, "0x00000005,40", 'b'},
            {"onVolumeBarClicked", {kAll, intptr_t{40}}, Kind::Queued, "0xffffffff,40"},
        });
}

TEST_F(FacadeTables, OwnerDrawMenuEvents)
{
    // Words are neither qualified nor read: 5 and -1 arrive as they are.
    run("IOrvaneOwnerDrawMenuEventsImpl",
        {
            {"OnMeasureItem", {intptr_t{5}, kWide}, Kind::Broadcast, "5," + kWideText},
            {"OnDrawItem", {intptr_t{-1}, intptr_t{6}}, Kind::Broadcast, "-1,6"},
            {"OnMenuChar", {intptr_t{1}, intptr_t{2}, intptr_t{3}, kWide}, Kind::Broadcast, "1,2,3," + kWideText},
        });
}

TEST_F(FacadeTables, DragAndDropEvents)
{
    // Unlike isContentDroppable, these methods carry no pane ID and so have no directed form;
    // every implementer is asked before the call returns.
    run("IOrvaneDragAndDropEventsImpl",
        {
            {"isDroppable", {intptr_t{5}, kWide}, Kind::Broadcast, "5," + kWideText},
            {"onDropped", {intptr_t{-1}}, Kind::Broadcast, "-1"},
        });
}

}  // namespace

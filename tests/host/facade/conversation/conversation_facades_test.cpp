// The message box, message box events, notification manager, integrated
// conversation window, proximity manager and multiline manager facades
// through the real runtime object and real plug-in libraries: every method of
// each interface by its table (who receives what, and whether the caller's
// call had returned), the out-pointer queries, the shared container of
// getActiveConversationsIds, the proximity rules, and a descriptor copy that
// runs out of memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "teststart.h"
#include "convrecorder.h"
#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;
using conv_recorder::answerOf;
using conv_recorder::Arg;

// The library paths come from build definitions. Recorder a makes the calls, b and c receive them,
// so a call for everyone has two receivers and their order can be checked.
const std::string kRecorderA = OMBRIX_PLUGIN_CONV_RECORDER_A;
const std::string kRecorderB = OMBRIX_PLUGIN_CONV_RECORDER_B;
const std::string kRecorderC = OMBRIX_PLUGIN_CONV_RECORDER_C;

const std::vector<std::string> kAllSix = {
    "{AD65C6F2-6FCE-4209-98DD-A12084E12913}",  // IOrvaneMessageBox
    "{3F3A2DB0-FA7E-4F86-A4A9-4506D0B71BE6}",  // IOrvaneMessageBoxEvents
    "{446193DF-27F6-44DB-BC80-923C8C98CF8B}",  // IOrvaneNotificationManager
    "{2A367A89-1680-4021-8690-3477AACC4D56}",  // IOrvaneIntegratedConversationWindow
    "{E1151A37-76E9-4E57-9F0C-CF35BB04F2FE}",  // IOrvaneProximityManager
    "{7F3BE449-CFD1-40AF-B7AB-23E6FEAC8DB7}",  // IOrvaneMultilineManager
};

// The routing ID -1 as an unsigned value: it names every implementer instead of one owner.
constexpr uint32_t kAll = 0xFFFFFFFFu;
// The logged text shows how the owner is found: the top byte of the manager ID is the plug-in ID.
constexpr char kNotFound[] = "m_pluginContainer->getPluginById((conversationManagerId >> 24)) returned NULL";

// How a call reaches its receivers.
enum class Delivery {
    Directed,   // the owner alone, before the call returns
    Queued,     // every implementer, after the call has returned
    Broadcast,  // every implementer, before the call returns
};

// One method of a table. A routed method's first argument is its routing ID,
// which the runner sets: once to an ID of recorder b's (local ID 5), once to
// -1. `expected` is what each receiver journals; {R} stands for the routing
// word as the receiver gets it, {Q} for the caller's plug-in ID as two hex
// digits, {O} for the address of the out-pointer argument.
struct Row {
    const char* method;
    // For a routed method the first element is only a placeholder; runTable overwrites it on each
    // path.
    std::vector<Arg> args;
    std::string expected;
    bool routed;
    Delivery forAll;  // the delivery for -1, or the method's only one
};

// Replaces from left to right and goes on behind the inserted text, so a replacement that contains
// `from` is not expanded again. In "a{R}b{R}" with a ten-character replacement, the second search
// starts at index 11. `from` must not be empty, or the loop would never end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Formats the low byte as two lower-case digits, so 5 gives "05". That keeps "0x{Q}000005" at
// eight digits once the caller's ID is filled in.
std::string hexByte(uint32_t value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

// The out-pointer among a call's arguments, formatted, or empty.
std::string outAddress(const std::vector<Arg>& args)
{
    for (const Arg& arg : args) {
        // The choice is made by the type held in the variant. Text arguments are pointers too, so
        // const wchar_t* is excluded by name; handles passed as integers are no pointers and give
        // an empty string.
        std::string out = std::visit(
            [](const auto& value) -> std::string {
                if constexpr (std::is_pointer_v<std::decay_t<decltype(value)>> &&
                              !std::is_same_v<std::decay_t<decltype(value)>, const wchar_t*>)
                    return conv_recorder::format(value);
                else
                    return std::string();
            },
            arg);
        // The first match is enough, as no call in these tables passes more than one out-pointer.
        if (!out.empty()) return out;
    }
    return std::string();
}

// Whether the out-pointer argument's variable holds recorder `mark`'s answer.
bool holdsAnswerOf(const std::vector<Arg>& args, int mark)
{
    // The type of the pointed-to variable selects the form of the answer to compare with. A call
    // without an out-pointer falls through to true, which lets runTable make this check for every
    // row.
    for (const Arg& arg : args) {
        if (auto p = std::get_if<int32_t*>(&arg)) return **p == answerOf<int32_t>(mark);
        if (auto p = std::get_if<uint32_t*>(&arg)) return **p == answerOf<uint32_t>(mark);
        if (auto p = std::get_if<intptr_t*>(&arg)) return **p == answerOf<intptr_t>(mark);
    }
    return true;
}

// Counts bytes, so a string can have an odd length or a zero in the middle; `wide` counts
// characters instead. Both return a new string that the receiver of the BSTR has to free.
BSTR bytes(const char* data, UINT count) { return SysAllocStringByteLen(data, count); }
BSTR wide(const wchar_t* text, UINT chars) { return SysAllocStringLen(text, chars); }

// Null, empty, odd byte lengths and embedded zeros.
UserMessageDescriptor sampleMessage()
{
    // The strings are placed straight into m_str of a descriptor that is still empty, which hands
    // them over without another copy. Members left out stay null and have to come out as null, not
    // as empty strings.
    UserMessageDescriptor d;
    // The length is given explicitly, as the text would otherwise end at its embedded zero: all
    // five bytes 61 62 00 63 01 must arrive.
    d.string1.m_str = bytes("ab\0c\x01", 5);
    d.string3.m_str = wide(L"", 0);
    d.string4.m_str = wide(L"a\0b", 3);
    d.flag1 = true;
    d.number1 = -1;
    d.number2 = 0x7FFFFFFF;
    d.number3 = 42;
    d.stringArray[0].m_str = bytes("xyz", 3);
    d.stringArray[2].m_str = wide(L"hi", 2);
    d.stringArray[3].m_str = bytes("\0", 1);
    return d;
}
// The number of allocations one copy makes: three single strings and three in the array. The empty
// string counts, the null ones do not. Adding a string to sampleMessage means changing this number
// too, since the out-of-memory tests count with it.
constexpr int kSampleMessageStrings = 6;
// Each string is shown as its byte count and its bytes in hex. "b12" is the three characters of
// L"a\0b" at four bytes each, "b0" the empty string, and "null" a member that was never set.
const char kSampleMessageText[] =
    "{b5:6162006301 null b0: b12:610000000000000062000000 true false -1 2147483647 42 "
    "[b3:78797a null b8:6800000069000000 b1:00]}";

// Distinct values show a swapped field; those with the top bit set would show a sign or width
// error.
const ConversationPaneDescriptor kPane = {{1, 0xFFFFFFFFu, 3, 0x80000000u, 5, 6, 7, 8, 0xDEADBEEFu}};
const char kPaneText[] = "{00000001 ffffffff 00000003 80000000 00000005 00000006 00000007 00000008 deadbeef}";

// Pointer-sized words with their high half set.
const intptr_t kWord1 = static_cast<intptr_t>(0x1122334455667788ull);
const intptr_t kWord2 = -2;
// Cut to 32 bits this would be 1, so a value shortened on the way is noticed.
const intptr_t kWord3 = static_cast<intptr_t>(0x7FFFFFFF00000001ull);
// Macros rather than constants, so that the texts join with the neighbouring string literals. They
// must be kept equal to kWord1 to kWord3.
#define W1 "0x1122334455667788"
#define W2 "0xfffffffffffffffe"
#define W3 "0x7fffffff00000001"

// Recorder a (which implements nothing) makes the calls; b and c implement
// all six interfaces, in that order.
class ConversationFacades : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginSpec a(kRecorderA, true), b(kRecorderB, true), c(kRecorderC, true);
        // Only b and c get interface IDs; a's list stays empty, which keeps the caller out of the
        // receivers.
        b.iids = c.iids = kAllSix;
        host = startTestHost(dir, {a, b, c});
        ASSERT_NE(host, nullptr);
        // Plug-in IDs are read from the running host, not assumed; the expected texts and routing
        // IDs are built from them.
        idA = pluginId(kRecorderA);
        idB = pluginId(kRecorderB);
        callFromA = loadedSymbol<conv_recorder::CallFn>(kRecorderA, "ConvRecorderCall");
        ASSERT_NE(callFromA, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has failed, when there may be no host to shut down.
        if (host) unInitializeOmbrix(host);
    }

    uint32_t pluginId(const std::string& library)
    {
        return pluginIdOf(host, library);
    }

    // "<plugin> <event> <args>" for every journal line from `from` on.
    std::vector<std::string> linesFrom(size_t from) const
    {
        // The index counts from the start of the journal, so a caller notes journalSize() first
        // and gets exactly what was added since.
        std::vector<std::string> out;
        auto entries = journal.entries();
        for (size_t i = from; i < entries.size(); ++i)
            out.push_back(entries[i].plugin + " " + entries[i].event + " " + entries[i].args);
        return out;
    }
    size_t journalSize() const { return journal.entries().size(); }

    // The two halves of a call, divided at its return. Every delivery check in this fixture is a
    // statement about which half a line falls into.
    struct Outcome {
        std::vector<std::string> during;  // journaled before the call returned
        std::vector<std::string> after;   // journaled when the UI loop ran after it
    };
    // Makes one call from recorder a and splits its journal lines. With 10 lines before and 2
    // during the call, `after` starts at index 12, so no line is counted twice.
    Outcome call(const char* method, const std::vector<Arg>& args)
    {
        Outcome outcome;
        size_t from = journalSize();
        // A non-fatal check, as an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(callFromA(method, args), S_OK) << method;
        outcome.during = linesFrom(from);
        // Must come after `during` has been read, or queued deliveries would look as if they had
        // happened inside the call.
        pumpUntilIdle();
        outcome.after = linesFrom(from + outcome.during.size());
        return outcome;
    }

    // Runs every row of a table on each of its paths.
    void runTable(const std::vector<Row>& rows)
    {
        // A routed row runs twice, once to recorder b and once to -1; an unrouted one runs once
        // with its single delivery.
        for (const Row& row : rows) {
            struct Path {
                uint32_t route;
                std::string deliveredRoute;
                Delivery delivery;
                int answerMark;  // whose answer the out-pointer's variable holds after the call
            };
            std::vector<Path> paths;
            if (row.routed) {
                // An ID made of b's plug-in ID and local ID 5. The owner gets it without its top
                // byte, as 0x00000005, and the answer left in an out variable must be b's, mark 2.
                paths.push_back({(idB << 24) | 5, "0x00000005", Delivery::Directed, 2});
                // For -1 the ID arrives unchanged. Both recorders write to the same out variable
                // and c comes last, so mark 3 is the answer that stands.
                paths.push_back({kAll, "0xffffffff", row.forAll, 3});
            } else {
                paths.push_back({0, "", row.forAll, 3});
            }
            for (const Path& path : paths) {
                SCOPED_TRACE(std::string(row.method) + (row.routed ? " to " + path.deliveredRoute : ""));
                // A copy, since the routing ID differs per path. Out-pointers in it still point to
                // the same fixture variables.
                std::vector<Arg> args = row.args;
                if (row.routed) args[0] = path.route;
                // Without the reset, an answer left by the previous path could pass for one given
                // on this path.
                resetOutVariables();
                std::string received = std::string(row.method) + " " +
                                       replaceAll(replaceAll(replaceAll(row.expected, "{R}", path.deliveredRoute),
                                                             "{Q}", hexByte(idA)),
                                                  "{O}", outAddress(args));
                // The caller's own lines around the call. A receiver's line between them was
                // delivered inside the call.
                const std::string calling = "conv_recorder_a calling " + std::string(row.method);
                const std::string returned = "conv_recorder_a returned " + std::string(row.method);
                const std::string byB = "conv_recorder_b " + received, byC = "conv_recorder_c " + received;

                Outcome outcome = call(row.method, args);
                using Lines = std::vector<std::string>;
                // Whole lists are compared, so an additional receiver, a repeated delivery or c
                // ahead of b fails as well.
                switch (path.delivery) {
                case Delivery::Directed:
                    EXPECT_EQ(outcome.during, (Lines{calling, byB, returned}));
                    EXPECT_TRUE(outcome.after.empty());
                    break;
                case Delivery::Queued:
                    EXPECT_EQ(outcome.during, (Lines{calling, returned}));
                    EXPECT_EQ(outcome.after, (Lines{byB, byC}));
                    break;
                case Delivery::Broadcast:
                    EXPECT_EQ(outcome.during, (Lines{calling, byB, byC, returned}));
                    EXPECT_TRUE(outcome.after.empty());
                    break;
                }
                // Checked after the comparisons above; trivially true for rows that have no
                // out-pointer.
                EXPECT_TRUE(holdsAnswerOf(args, path.answerMark));
            }
        }
    }

    // Gives every out variable a known value. The query test compares with exactly these values to
    // show that nobody wrote to them.
    void resetOutVariables()
    {
        windowState = -7;
        hwnd = hwndPoppedOut = -7;
        currentConversationId = 7;
        isPreload = isSelected = -7;
    }

    UiLoopScope loop;
    // Must stay ahead of `journal`, whose initializer reads it: members are initialized in the
    // order they are declared.
    std::string dir = scratchDir();
    Journal journal{dir};
    Ombrix* host = nullptr;
    uint32_t idA = 0, idB = 0;
    conv_recorder::CallFn callFromA = nullptr;

    // Targets of the out-pointers. They belong to the fixture so that resetOutVariables can reach
    // them whichever table passes their address.
    int32_t windowState = 0;
    HWND hwnd = 0, hwndPoppedOut = 0;
    uint32_t currentConversationId = 0;
    BOOL isPreload = 0, isSelected = 0;
};

// ---------------------------------------------------------------- the tables

TEST_F(ConversationFacades, MessageBoxCallsEveryImplementerWithItsOwnCopy)
{
    // The message ID 5 gets the caller's plug-in ID as its top byte, so a caller with ID 3 would
    // be seen as 0x03000005. The -1 given to closeAsynchronousUserMessage is not qualified and
    // reaches the receivers as it is.
    runTable({
        {"showUserMessage",
         {5u, kWord1, sampleMessage(), kWord2, kWord3, intptr_t{0}},
         "0x{Q}000005," W1 "," + std::string(kSampleMessageText) + "," W2 "," W3 ",0x0000000000000000",
         false, Delivery::Broadcast},
        {"closeAsynchronousUserMessage", {kAll, kWord2}, "0xffffffff," W2, false, Delivery::Broadcast},
    });
}

TEST_F(ConversationFacades, MessageBoxClosedGoesBackToTheOwner)
{
    // The only routed method of the two message box interfaces: the ID leads the report to b
    // alone, and -1 queues it for both recorders.
    runTable({{"onMessageBoxClosed", {kAll, kWord1}, "{R}," W1, true, Delivery::Queued}});
}

TEST_F(ConversationFacades, NotificationManagerCallsEveryImplementerWithTheWordsAsGiven)
{
    // The name in the object lets the journal show that the receivers got this very object, and
    // its use count shows what was left behind.
    auto note = std::make_shared<conv_recorder::Shared>(conv_recorder::Shared{"note"});
    // The rows are temporaries that end with this statement, together with the reference one of
    // them holds, so they do not disturb the count taken below. The integer arguments have no IDs
    // among them and arrive unqualified, even when their top bit is set.
    runTable({
        {"showNotification", {std::shared_ptr<void>(note), kWord1}, "sp:note," W1, false, Delivery::Broadcast},
        {"showNotification", {std::shared_ptr<void>(), kWord2}, "sp:null," W2, false, Delivery::Broadcast},
        {"removeNotification", {intptr_t{-1}}, "0xffffffffffffffff", false, Delivery::Broadcast},
        {"updateNotification", {kWord3}, W3, false, Delivery::Broadcast},
        {"getTestNotificationHeader", {uintptr_t{0x00007FFD12345678ull}}, "0x00007ffd12345678", false,
         Delivery::Broadcast},
        {"getTestNotificationContent", {uintptr_t{0x8000000000000001ull}}, "0x8000000000000001", false,
         Delivery::Broadcast},
    });
    // Every copy was released: only the test's reference is left.
    EXPECT_EQ(note.use_count(), 1);
}

TEST_F(ConversationFacades, ConversationWindowRoutesEveryMethodByTheManager)
{
    // The argument is a bare pointer without a length, so the receivers see the text only up to
    // the embedded zero: "one".
    const wchar_t* const cut = L"one\0two";
    // Whether the second ID is qualified depends on the method: 9 given to addConversationPane
    // arrives with the caller's ID on top, 5 given to notifyConversation stays 0x00000005. For -1,
    // the methods with an out-pointer are broadcast and the others queued, because a queued call
    // could not answer before the caller reads its variable.
    const std::vector<Row> rows = {
        {"addConversationPane", {kAll, 9u, kWord1, kPane, kWord2},
         "{R},0x{Q}000009," W1 "," + std::string(kPaneText) + "," W2, true, Delivery::Queued},
        {"addTabStatusIcon", {kAll, 0xFFFFFFu, cut, kWord1, kWord2, kWord3, intptr_t{0}, intptr_t{5}, true},
         "{R},0x{Q}ffffff,\"one\"," W1 "," W2 "," W3 ",0x0000000000000000,0x0000000000000005,true", true,
         Delivery::Queued},
        {"removeTabStatusIcon", {kAll, 0x1000000u, kWord1}, "{R},0x01000000," W1, true, Delivery::Queued},
        {"changeConversationPanePreferredSize", {kAll, kAll, kWord1, kWord2, kWord3},
         "{R},0xffffffff," W1 "," W2 "," W3, true, Delivery::Queued},
        {"notifyConversation", {kAll, 5u, static_cast<const wchar_t*>(L"Gr\u00fc\u00dfe"), kWord1},
         "{R},0x00000005,\"Gr\\u{fc}\\u{df}e\"," W1, true, Delivery::Queued},
        {"removeConversationPane", {kAll, 7u, kWord2, false}, "{R},0x{Q}000007," W2 ",false", true,
         Delivery::Queued},
        {"switchToConversation", {kAll, 8u, true}, "{R},0x{Q}000008,true", true, Delivery::Queued},
        {"requestPopoutWindow",
         {kAll, intptr_t{5}, 5u, kPane, kWord1, kWord2, static_cast<const wchar_t*>(L"left"), false,
          static_cast<const wchar_t*>(nullptr)},
         "{R},0x0000000000000005,0x{Q}000005," + std::string(kPaneText) + "," W1 "," W2 ",\"left\",false,null", true,
         Delivery::Queued},
        {"showToolbar", {kAll, intptr_t{5}}, "{R},0x0000000000000005", true, Delivery::Queued},
        {"hideToolbar", {kAll, kWord1}, "{R}," W1, true, Delivery::Queued},
        {"minimizeWindow", {kAll, kWord2}, "{R}," W2, true, Delivery::Queued},
        {"restoreWindow", {kAll, kWord3}, "{R}," W3, true, Delivery::Queued},
        {"minimizeAllWindows", {kAll}, "{R}", true, Delivery::Queued},
        {"restoreAllWindows", {kAll}, "{R}", true, Delivery::Queued},
        {"getConversationWindowState", {kAll, 7u, &windowState}, "{R},0x{Q}000007,{O}", true, Delivery::Broadcast},
        {"setPaneActive", {kAll, 0x123u, kWord1}, "{R},0x{Q}000123," W1, true, Delivery::Queued},
        {"setConversationWindowAlwaysOnTop", {kAll, kWord1, true, false}, "{R}," W1 ",true,false", true,
         Delivery::Queued},
        {"getHwndForConversation", {kAll, 66u, &hwnd}, "{R},0x00000042,{O}", true, Delivery::Broadcast},
        {"getHwndForPoppedOutConversation", {kAll, 0xFFFFFFu, &hwndPoppedOut}, "{R},0x00ffffff,{O}", true,
         Delivery::Broadcast},
        {"getActiveConversationsIds", {kAll, std::shared_ptr<ConversationIdList>()}, "{R},ids:null", true,
         Delivery::Queued},
        {"getCurrentConversationId", {kAll, &currentConversationId}, "{R},{O}", true, Delivery::Broadcast},
        {"switchToNextConversation", {kAll}, "{R}", true, Delivery::Queued},
        {"switchToPreviousConversation", {kAll}, "{R}", true, Delivery::Queued},
        {"isPreloadConversation", {kAll, 3u, &isPreload}, "{R},0x00000003,{O}", true, Delivery::Broadcast},
        {"addConversationWindowEventHandler", {kAll, uintptr_t{0x8877665544332211ull}}, "{R},0x8877665544332211",
         true, Delivery::Queued},
        {"removeConversationWindowEventHandler", {kAll, uintptr_t{0}}, "{R},0x0000000000000000", true,
         Delivery::Queued},
        {"addStatusTabEventHandler", {kAll, uintptr_t{0xFEDCBA9876543210ull}}, "{R},0xfedcba9876543210", true,
         Delivery::Queued},
        {"removeStatusTabEventHandler", {kAll, uintptr_t{1}}, "{R},0x0000000000000001", true, Delivery::Queued},
        {"setConversationAreaHandle", {kAll, kWord1, kWord3}, "{R}," W1 "," W3, true, Delivery::Queued},
        {"switchToConversationById", {kAll, 66u, true}, "{R},0x00000042,true", true, Delivery::Queued},
        {"closeConversation", {kAll, 66u}, "{R},0x00000042", true, Delivery::Queued},
        {"setChatsTabSelected", {kAll, true}, "{R},true", true, Delivery::Queued},
        {"isChatsTabSelected", {kAll, kWord1, &isSelected}, "{R}," W1 ",{O}", true, Delivery::Broadcast},
        {"updateMiniSize", {kAll, kWord1, kWord2, kWord3}, "{R}," W1 "," W2 "," W3, true, Delivery::Queued},
        {"PreLogOut", {kAll, false}, "{R},false", true, Delivery::Queued},
    };
    // Slots 0 to 2 belong to IUnknown, so 3 to 37 makes 35 methods. The check catches a method
    // that is missing from the table.
    EXPECT_EQ(rows.size(), 35u);  // slots 3 to 37
    runTable(rows);
}

TEST_F(ConversationFacades, ProximityInsertsAreQueuedAndRemovesReachEveryImplementerAtOnce)
{
    // Small IDs are qualified, while -1 and the full ID 0x03000007 pass as they are. None of these
    // IDs chooses a receiver: both implementers get each call.
    runTable({
        {"InsertProximityStatusbar", {5u, intptr_t{0x7EDCBA9876543210}, static_cast<const wchar_t*>(L"bar")},
         "0x{Q}000005,0x7edcba9876543210,\"bar\"", false, Delivery::Queued},
        {"RemoveProximityStatusbar", {5u}, "0x{Q}000005", false, Delivery::Broadcast},
        {"InsertProximityNameStrip", {kAll, kWord2, static_cast<const wchar_t*>(nullptr)}, "0xffffffff," W2 ",null",
         false, Delivery::Queued},
        {"RemoveProximityNameStrip", {0x03000007u}, "0x03000007", false, Delivery::Broadcast},
    });
}

TEST_F(ConversationFacades, MultilineHandleIsQueuedUnchanged)
{
    // A handle is not a routing ID: -1 arrives as a plain value, and the top bit survives the
    // queue.
    runTable({
        {"SetMultilineHubAreaHandle", {static_cast<intptr_t>(0x8123456789ABCDEFull)}, "0x8123456789abcdef", false,
         Delivery::Queued},
        {"SetMultilineHubAreaHandle", {intptr_t{-1}}, "0xffffffffffffffff", false, Delivery::Queued},
    });
}

// ---------------------------------------------------------------- out-pointer queries

struct Query {
    const char* method;
    // Builds the arguments anew for each route, since every query runs once with -1 and once with
    // an unknown owner.
    std::function<std::vector<Arg>(uint32_t route)> args;
};

TEST_F(ConversationFacades, OutPointerQueriesAnswerInsideTheCallAndOnlyFromAKnownOwner)
{
    const std::vector<Query> queries = {
        {"getConversationWindowState", [&](uint32_t r) { return std::vector<Arg>{r, 7u, &windowState}; }},
        {"getHwndForConversation", [&](uint32_t r) { return std::vector<Arg>{r, 66u, &hwnd}; }},
        {"getHwndForPoppedOutConversation", [&](uint32_t r) { return std::vector<Arg>{r, 66u, &hwndPoppedOut}; }},
        {"getCurrentConversationId", [&](uint32_t r) { return std::vector<Arg>{r, &currentConversationId}; }},
        {"isPreloadConversation", [&](uint32_t r) { return std::vector<Arg>{r, 3u, &isPreload}; }},
        {"isChatsTabSelected", [&](uint32_t r) { return std::vector<Arg>{r, kWord1, &isSelected}; }},
    };
    // High enough for the level 2 message about the missing owner, which is counted at the end of
    // each round.
    qel::setLogLevels("*=4");
    for (const Query& query : queries) {
        SCOPED_TRACE(query.method);

        // For -1, answered by both implementers ahead of a queued call made
        // just before it; the last one's answer stands and nothing is queued.
        resetOutVariables();
        size_t from = journalSize();
        // Puts an event into the queue first, so that the query has something to overtake.
        ASSERT_EQ(callFromA("switchToNextConversation", {kAll}), S_OK);
        std::vector<Arg> args = query.args(kAll);
        ASSERT_EQ(callFromA(query.method, args), S_OK);
        auto during = linesFrom(from);
        // The six lines are calling and returned for the queued call, then calling, b, c and
        // returned for the query. That puts the two deliveries at index 3 and 4.
        ASSERT_EQ(during.size(), 6u);
        // A search anchored at position 0, which tests how the line starts. The rest of the line
        // holds an address and is not compared here.
        EXPECT_EQ(during[3].rfind("conv_recorder_b " + std::string(query.method) + " 0xffffffff", 0), 0u);
        EXPECT_EQ(during[4].rfind("conv_recorder_c " + std::string(query.method) + " 0xffffffff", 0), 0u);
        EXPECT_TRUE(holdsAnswerOf(args, 3));
        pumpUntilIdle();
        // The queue holds the earlier call alone; a query that had been queued in addition would
        // show up here.
        EXPECT_EQ(linesFrom(from + during.size()),
                  (std::vector<std::string>{"conv_recorder_b switchToNextConversation 0xffffffff",
                                            "conv_recorder_c switchToNextConversation 0xffffffff"}));

        // An owner that does not exist: nobody is called, the variable keeps
        // the caller's value, and the miss is logged.
        resetOutVariables();
        // Created after the -1 round, so the count of one belongs to the unknown owner alone.
        qel::LogCapture capture;
        from = journalSize();
        // The top byte 0x7F names a plug-in that this host does not have.
        args = query.args(0x7F000001u);
        ASSERT_EQ(callFromA(query.method, args), S_OK);
        pumpUntilIdle();
        EXPECT_EQ(linesFrom(from).size(), 2u);  // calling, returned
        // All six variables are checked, not just the one that was passed, because the reset gave
        // each of them a known value.
        EXPECT_EQ(windowState, -7);
        EXPECT_EQ(hwnd, -7);
        EXPECT_EQ(hwndPoppedOut, -7);
        EXPECT_EQ(currentConversationId, 7u);
        EXPECT_EQ(isPreload, -7);
        EXPECT_EQ(isSelected, -7);
        EXPECT_EQ(capture.count("libombrix", 2, kNotFound), 1u);
    }
}

// ---------------------------------------------------------------- the shared container

TEST_F(ConversationFacades, ActiveConversationIdsFillTheCallersContainer)
{
    // Directed: filled by the owner before the call returns.
    auto ids = std::make_shared<ConversationIdList>();
    // No pump is needed before the container is read, as the single owner is called directly.
    ASSERT_EQ(callFromA("getActiveConversationsIds", {(idB << 24) | 5, ids}), S_OK);
    EXPECT_EQ(*ids, (ConversationIdList{answerOf<uint32_t>(2)}));

    // -1: the queued call keeps the container alive and fills it when it runs.
    ids = std::make_shared<ConversationIdList>();
    ASSERT_EQ(callFromA("getActiveConversationsIds", {kAll, ids}), S_OK);
    // Still empty, which shows that the call for everyone has only been queued.
    EXPECT_TRUE(ids->empty());
    pumpUntilIdle();
    // The container is shared, not copied per receiver: b and c each add their answer to it, in
    // that order.
    EXPECT_EQ(*ids, (ConversationIdList{answerOf<uint32_t>(2), answerOf<uint32_t>(3)}));

    // The caller may drop its reference at once; the event's own lasts until it has run.
    std::weak_ptr<ConversationIdList> watched;
    {
        // The argument list of the call is a temporary, so once this block ends the queued event
        // holds the last reference.
        auto dropped = std::make_shared<ConversationIdList>();
        watched = dropped;
        ASSERT_EQ(callFromA("getActiveConversationsIds", {kAll, dropped}), S_OK);
    }
    EXPECT_FALSE(watched.expired());
    // Running the event must also release it; a list that outlived this point would be kept by the
    // host or by a recorder.
    pumpUntilIdle();
    EXPECT_TRUE(watched.expired());
}

// ---------------------------------------------------------------- proximity rules

TEST_F(ConversationFacades, ProximityInsertsApplyTheirRules)
{
    // Rules are written straight into the host's maps. Conditions and actions pair up by position,
    // so both lists of a method need the same length and order. The first match wins: "strip" also
    // meets the empty condition behind it, yet gets the first action. An empty condition matches
    // everything and therefore has to stand last.
    auto conditions = host->container()->getConditionMethodMap();
    auto actions = host->container()->getActionMethodMap();
    (*conditions)[L"InsertProximityStatusbar"] = {
        {{L"statusbarName", L"bar"}},
        {{L"statusbarName", L"legacy"}},
        {{L"statusbarName", L"other"}, {L"statusbarID", L"9"}},  // statusbarID is no condition key
    };
    (*actions)[L"InsertProximityStatusbar"] = {
        {{L"statusbarID", L"5"}, {L"statusbarAreaHobr", L"-2"}, {L"statusbarName", L"renamed"}},
        {},
        {{L"statusbarID", L"-1"}, {L"statusbarAreaHobr", L"0x10"}},
    };
    (*conditions)[L"InsertProximityNameStrip"] = {{{L"namestripName", L"strip"}}, {}};
    (*actions)[L"InsertProximityNameStrip"] = {
        {{L"namestripID", L"50331655"}, {L"namestripAreaHobr", L"  12abc"}, {L"namestripName", L""}},
        {},  // every other name strip is dropped
    };

    // How an ID of the caller's begins: the call's 0x77 becomes this prefix followed by 000077,
    // and the rule's statusbarID 5 is qualified in the same way.
    const std::string q = "0x" + hexByte(idA);
    // Conversions to read off the cases: "  12abc" gives 12, shown as 0xc, "0x10" stops at the x
    // and gives 0, and "50331655" is 0x03000007, already a full ID. "Bar" and "bar " do not match
    // "bar", and a null name matches none of the status bar rules.
    struct Case {
        const char* method;
        const wchar_t* name;
        std::string received;  // empty: dropped
    } cases[] = {
        {"InsertProximityStatusbar", L"bar", q + "000005,0xfffffffffffffffe,\"renamed\""},
        {"InsertProximityStatusbar", L"Bar", q + "000077,0x0000000000001234,\"Bar\""},
        {"InsertProximityStatusbar", L"bar ", q + "000077,0x0000000000001234,\"bar \""},
        {"InsertProximityStatusbar", nullptr, q + "000077,0x0000000000001234,null"},
        {"InsertProximityStatusbar", L"legacy", ""},
        {"InsertProximityStatusbar", L"other", "0xffffffff,0x0000000000000000,\"other\""},
        {"InsertProximityNameStrip", L"strip", "0x03000007,0x000000000000000c,\"\""},
        {"InsertProximityNameStrip", L"x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + (c.name ? orvaneutils::toString(c.name) : "null"));
        // ID and area are the same in every case, so any other value in the result comes from a
        // rule. The condition statusbarID "9" differs from 0x77, and still "other" is matched.
        Outcome outcome = call(c.method, {0x77u, intptr_t{0x1234}, c.name});
        EXPECT_EQ(outcome.during.size(), 2u);  // calling, returned
        if (c.received.empty()) {
            EXPECT_TRUE(outcome.after.empty());
        } else {
            const std::string line = std::string(c.method) + " " + c.received;
            // A rule may change the values but not the delivery: the insert stays queued and goes
            // to both recorders.
            EXPECT_EQ(outcome.after, (std::vector<std::string>{"conv_recorder_b " + line, "conv_recorder_c " + line}));
        }
    }
}

TEST_F(ConversationFacades, ARemoveOvertakesTheInsertStillQueued)
{
    // Inserts wait in the queue while removes are delivered inside the call. A plug-in that
    // inserts and removes without letting the loop run is therefore seen to remove first and
    // insert afterwards.
    size_t from = journalSize();
    ASSERT_EQ(callFromA("InsertProximityStatusbar", {5u, intptr_t{1}, static_cast<const wchar_t*>(L"bar")}), S_OK);
    ASSERT_EQ(callFromA("RemoveProximityStatusbar", {5u}), S_OK);
    pumpUntilIdle();
    // Keeps b's lines alone and cuts each at its last blank, which drops the arguments and leaves
    // the order of the methods.
    std::vector<std::string> order;
    for (const std::string& line : linesFrom(from))
        if (line.rfind("conv_recorder_b ", 0) == 0) order.push_back(line.substr(0, line.rfind(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"conv_recorder_b RemoveProximityStatusbar",
                                               "conv_recorder_b InsertProximityStatusbar"}));
}

// ---------------------------------------------------------------- out of memory

// Each copy that fails part-way throws E_OUTOFMEMORY; what it had copied is
// freed on the way out (the sanitizer build's leak check holds it to that).
TEST(UserMessageDescriptorCopy, FailingPartWayThrowsOutOfMemory)
{
    // Built before any failure is switched on, because it allocates strings itself.
    UserMessageDescriptor full = sampleMessage();
    // Runs from 0 to 5, so each of the six allocations is once the one that fails: with 2, two
    // strings are copied and the third throws.
    for (int succeeding = 0; succeeding < kSampleMessageStrings; ++succeeding) {
        SCOPED_TRACE(succeeding);
        // Reset in every round, so a copy that did not throw leaves S_OK and fails the check.
        HRESULT hr = S_OK;
        SysAllocFailAfter(succeeding);
        try {
            UserMessageDescriptor copy(full);
        } catch (const CAtlException& e) {
            hr = e.hr();
        }
        // Switches the failing off again before anything else allocates, in this round or in a
        // later test.
        SysAllocFailAfter(-1);
        EXPECT_EQ(hr, E_OUTOFMEMORY);
    }
    // Also shows that the failed attempts left the source intact: the full copy must still give
    // the complete text.
    UserMessageDescriptor copy(full);
    EXPECT_EQ(conv_recorder::format(copy), kSampleMessageText);
}

TEST_F(ConversationFacades, ShowUserMessageStopsAtTheImplementerWhoseCopyFails)
{
    // Prepared ahead of the countdown, since building the message and copying it into the list
    // allocate strings of their own.
    const std::vector<Arg> args = {5u, kWord1, sampleMessage(), kWord2, kWord3, intptr_t{0}};
    // The caller's copy and b's succeed; c's fails on its third string.
    SysAllocFailAfter(2 * kSampleMessageStrings + 2);
    size_t from = journalSize();
    HRESULT hr = S_OK;
    try {
        // The broadcast runs inside this call, so the exception thrown while c's copy is made
        // comes out here, past the "returned" line that recorder a would have written.
        callFromA("showUserMessage", args);
    } catch (const CAtlException& e) {
        hr = e.hr();
    }
    // Back to normal before the journal is read and the fixture is torn down.
    SysAllocFailAfter(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    auto lines = linesFrom(from);
    ASSERT_EQ(lines.size(), 2u);  // calling, b; c was not called and the call did not return
    EXPECT_EQ(lines[0], "conv_recorder_a calling showUserMessage");
    // b was served before the failure and got the complete message: a failed copy for one receiver
    // does not undo an earlier delivery.
    EXPECT_EQ(lines[1], "conv_recorder_b showUserMessage 0x" + hexByte(idA) + "000005," W1 "," +
                            std::string(kSampleMessageText) + "," W2 "," W3 ",0x0000000000000000");
}

}  // namespace

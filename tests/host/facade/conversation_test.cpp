// The message box, message box events, notification manager, integrated
// conversation window, proximity manager and multiline manager facades
// through the real runtime object and real plug-in libraries: every method
// of each interface by its rows (who receives what, and whether the caller's
// call had returned), the out-pointer queries, the shared container of
// getActiveConversationsIds, the proximity rules, and a descriptor copy that
// runs out of memory.
#include "facadeharness.h"
#include "ombrix/iorvaneintegratedconversationwindow.h"
#include "ombrix/iorvanemessagebox.h"
#include "ombrix/iorvanemessageboxevents.h"
#include "ombrix/iorvanemultilinemanager.h"
#include "ombrix/iorvanenotificationmanager.h"
#include "ombrix/iorvaneproximitymanager.h"

namespace {

using namespace facade_test;

BSTR bytes(const char* data, UINT count) { return SysAllocStringByteLen(data, count); }
BSTR wide(const wchar_t* text, UINT chars) { return SysAllocStringLen(text, chars); }

// Null, empty, odd byte lengths and embedded zeros.
UserMessageDescriptor sampleMessage()
{
    UserMessageDescriptor d;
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
constexpr int kSampleMessageStrings = 6;
const char kSampleMessageText[] =
    "{b5:6162006301 null b0: b12:610000000000000062000000 true false -1 2147483647 42 "
    "[b3:78797a null b8:6800000069000000 b1:00]}";

const ConversationPaneDescriptor kPane = {{1, 0xFFFFFFFFu, 3, 0x80000000u, 5, 6, 7, 8, 0xDEADBEEFu}};

// Pointer-sized words with their high half set.
const intptr_t kWord1 = static_cast<intptr_t>(0x1122334455667788ull);
const intptr_t kWord2 = -2;
const intptr_t kWord3 = static_cast<intptr_t>(0x7FFFFFFF00000001ull);

class Conversation : public Facades {
protected:
    // A method routed by its first argument, on its three paths: at b's
    // object 5 (b gets 5), for every implementer (-1), delivered `forAll`,
    // and at an owner that does not exist. The first argument of `args` and
    // `received` is set for each path. The out-pointers' variables hold b's
    // answer after the first two: b is the owner, and the last implementer.
    void addRouted(std::vector<Row>& rows, const char* method, Args args, Args received, Delivery forAll,
                   const char* routeName = "conversationManagerId")
    {
        const int answeredBy = hasOutPointers(args) ? 2 : 0;
        Args directed = args, toOwner = received;
        directed[0] = on('b', 5);
        toOwner[0] = 5u;
        rows.push_back({method, directed, Delivery::Directed, toOwner, 'b', "", "", answeredBy});
        Args nobody = args;
        nobody[0] = kNobody;
        args[0] = kAll;
        received[0] = kAll;
        rows.push_back({method, args, forAll, received, 0, "", "", answeredBy});
        rows.push_back({method, nobody, Delivery::NotFound, {}, 0, routeName});
    }

    int32_t windowState = 0;
    HWND hwnd = 0, hwndPoppedOut = 0;
    uint32_t currentConversationId = 0;
    BOOL isPreload = 0, isSelected = 0;
};

// ---------------------------------------------------------------- the tables

TEST_F(Conversation, MessageBoxCallsEveryImplementerWithItsOwnCopy)
{
    const UserMessageDescriptor message = sampleMessage();
    ASSERT_EQ(format(message), kSampleMessageText);  // what the journal shows of it
    checkRows(
        {
            {"showUserMessage", {id(5), w(kWord1), message, w(kWord2), w(kWord3), w(0)}, Delivery::Broadcast,
             {id(qa(5)), w(kWord1), message, w(kWord2), w(kWord3), w(0)}},
            {"closeAsynchronousUserMessage", {id(kAll), w(kWord2)}, Delivery::Broadcast, {id(kAll), w(kWord2)}},
        },
        "IOrvaneMessageBoxImpl", "iorvanemessageboximpl");
}

TEST_F(Conversation, MessageBoxClosedGoesBackToTheOwner)
{
    std::vector<Row> rows;
    addRouted(rows, "onMessageBoxClosed", {id(0), w(kWord1)}, {id(0), w(kWord1)}, Delivery::Queued, "messageBoxId");
    checkRows(rows, "IOrvaneMessageBoxEventsImpl", "iorvanemessageboxeventsimpl");
}

TEST_F(Conversation, NotificationManagerCallsEveryImplementerWithTheWordsAsGiven)
{
    auto note = std::make_shared<int>(1);
    {
        const Arg shared = std::shared_ptr<void>(note), none = std::shared_ptr<void>();
        checkRows(
            {
                {"showNotification", {shared, w(kWord1)}, Delivery::Broadcast, {shared, w(kWord1)}},
                {"showNotification", {none, w(kWord2)}, Delivery::Broadcast, {none, w(kWord2)}},
                {"removeNotification", {w(-1)}, Delivery::Broadcast, {w(-1)}},
                {"updateNotification", {w(kWord3)}, Delivery::Broadcast, {w(kWord3)}},
                // Out locations, but plain words to the host: nobody writes through them.
                {"getTestNotificationHeader", {uw(0x00007FFD12345678ull)}, Delivery::Broadcast,
                 {uw(0x00007FFD12345678ull)}},
                {"getTestNotificationContent", {uw(0x8000000000000001ull)}, Delivery::Broadcast,
                 {uw(0x8000000000000001ull)}},
            },
            "IOrvaneNotificationManagerImpl", "iorvanenotificationmanagerimpl");
    }
    // Every copy was released: only the test's reference is left.
    EXPECT_EQ(note.use_count(), 1);
}

TEST_F(Conversation, ConversationWindowRoutesEveryMethodByTheManager)
{
    const wchar_t* const cut = L"one\0two";
    const Arg noIds = std::shared_ptr<ConversationIdList>();
    std::vector<Row> rows;
    auto queued = [&](const char* method, Args args, Args received) {
        addRouted(rows, method, std::move(args), std::move(received), Delivery::Queued);
    };
    // The queries with an out-pointer reach every implementer at once for -1.
    auto answered = [&](const char* method, Args args, Args received) {
        addRouted(rows, method, std::move(args), std::move(received), Delivery::Broadcast);
    };
    queued("addConversationPane", {id(0), id(9), w(kWord1), kPane, w(kWord2)},
           {id(0), id(qa(9)), w(kWord1), kPane, w(kWord2)});
    queued("addTabStatusIcon", {id(0), id(0xFFFFFF), cut, w(kWord1), w(kWord2), w(kWord3), w(0), w(5), true},
           {id(0), id(qa(0xFFFFFF)), L"one", w(kWord1), w(kWord2), w(kWord3), w(0), w(5), true});
    queued("removeTabStatusIcon", {id(0), id(0x1000000), w(kWord1)}, {id(0), id(0x01000000), w(kWord1)});
    queued("changeConversationPanePreferredSize", {id(0), id(kAll), w(kWord1), w(kWord2), w(kWord3)},
           {id(0), id(kAll), w(kWord1), w(kWord2), w(kWord3)});
    queued("notifyConversation", {id(0), id(5), L"Gr\u00fc\u00dfe", w(kWord1)},
           {id(0), id(5), L"Gr\u00fc\u00dfe", w(kWord1)});
    queued("removeConversationPane", {id(0), id(7), w(kWord2), false}, {id(0), id(qa(7)), w(kWord2), false});
    queued("switchToConversation", {id(0), id(8), true}, {id(0), id(qa(8)), true});
    queued("requestPopoutWindow", {id(0), w(5), id(5), kPane, w(kWord1), w(kWord2), L"left", false, kNullText},
           {id(0), w(5), id(qa(5)), kPane, w(kWord1), w(kWord2), L"left", false, kNullText});
    queued("showToolbar", {id(0), w(5)}, {id(0), w(5)});
    queued("hideToolbar", {id(0), w(kWord1)}, {id(0), w(kWord1)});
    queued("minimizeWindow", {id(0), w(kWord2)}, {id(0), w(kWord2)});
    queued("restoreWindow", {id(0), w(kWord3)}, {id(0), w(kWord3)});
    queued("minimizeAllWindows", {id(0)}, {id(0)});
    queued("restoreAllWindows", {id(0)}, {id(0)});
    answered("getConversationWindowState", {id(0), id(7), &windowState}, {id(0), id(qa(7)), &windowState});
    queued("setPaneActive", {id(0), id(0x123), w(kWord1)}, {id(0), id(qa(0x123)), w(kWord1)});
    queued("setConversationWindowAlwaysOnTop", {id(0), w(kWord1), true, false}, {id(0), w(kWord1), true, false});
    answered("getHwndForConversation", {id(0), id(66), &hwnd}, {id(0), id(66), &hwnd});
    answered("getHwndForPoppedOutConversation", {id(0), id(0xFFFFFF), &hwndPoppedOut},
             {id(0), id(0xFFFFFF), &hwndPoppedOut});
    queued("getActiveConversationsIds", {id(0), noIds}, {id(0), noIds});
    answered("getCurrentConversationId", {id(0), &currentConversationId}, {id(0), &currentConversationId});
    queued("switchToNextConversation", {id(0)}, {id(0)});
    queued("switchToPreviousConversation", {id(0)}, {id(0)});
    answered("isPreloadConversation", {id(0), id(3), &isPreload}, {id(0), id(3), &isPreload});
    queued("addConversationWindowEventHandler", {id(0), uw(0x8877665544332211ull)},
           {id(0), uw(0x8877665544332211ull)});
    queued("removeConversationWindowEventHandler", {id(0), uw(0)}, {id(0), uw(0)});
    queued("addStatusTabEventHandler", {id(0), uw(0xFEDCBA9876543210ull)}, {id(0), uw(0xFEDCBA9876543210ull)});
    queued("removeStatusTabEventHandler", {id(0), uw(1)}, {id(0), uw(1)});
    queued("setConversationAreaHandle", {id(0), w(kWord1), w(kWord3)}, {id(0), w(kWord1), w(kWord3)});
    queued("switchToConversationById", {id(0), id(66), true}, {id(0), id(66), true});
    queued("closeConversation", {id(0), id(66)}, {id(0), id(66)});
    queued("setChatsTabSelected", {id(0), true}, {id(0), true});
    answered("isChatsTabSelected", {id(0), w(kWord1), &isSelected}, {id(0), w(kWord1), &isSelected});
    queued("updateMiniSize", {id(0), w(kWord1), w(kWord2), w(kWord3)}, {id(0), w(kWord1), w(kWord2), w(kWord3)});
    queued("PreLogOut", {id(0), false}, {id(0), false});
    EXPECT_EQ(rows.size(), 3u * 35u);  // slots 3 to 37, on every path
    checkRows(rows, "IOrvaneIntegratedConversationWindowImpl", "iorvaneintegratedconversationwindowimpl");
}

TEST_F(Conversation, ProximityInsertsAreQueuedAndRemovesReachEveryImplementerAtOnce)
{
    checkRows(
        {
            {"InsertProximityStatusbar", {id(5), w(0x7EDCBA9876543210), L"bar"}, Delivery::Queued,
             {id(qa(5)), w(0x7EDCBA9876543210), L"bar"}},
            {"RemoveProximityStatusbar", {id(5)}, Delivery::Broadcast, {id(qa(5))}},
            {"InsertProximityNameStrip", {id(kAll), w(kWord2), kNullText}, Delivery::Queued,
             {id(kAll), w(kWord2), kNullText}},
            {"RemoveProximityNameStrip", {id(0x03000007)}, Delivery::Broadcast, {id(0x03000007)}},
        },
        "IOrvaneProximityManagerImpl", "iorvaneproximitymanagerimpl");
}

TEST_F(Conversation, MultilineHandleIsQueuedUnchanged)
{
    const intptr_t handle = static_cast<intptr_t>(0x8123456789ABCDEFull);
    checkRows(
        {
            {"SetMultilineHubAreaHandle", {w(handle)}, Delivery::Queued, {w(handle)}},
            {"SetMultilineHubAreaHandle", {w(-1)}, Delivery::Queued, {w(-1)}},
        },
        "IOrvaneMultilineManagerImpl", "iorvanemultilinemanagerimpl");
}

// ---------------------------------------------------------------- out-pointer queries

struct Query {
    const char* method;
    std::function<Args(uint32_t route)> args;
};

TEST_F(Conversation, OutPointerQueriesAnswerInsideTheCallAndOnlyFromAKnownOwner)
{
    const std::vector<Query> queries = {
        {"getConversationWindowState", [&](uint32_t r) { return Args{r, 7u, &windowState}; }},
        {"getHwndForConversation", [&](uint32_t r) { return Args{r, 66u, &hwnd}; }},
        {"getHwndForPoppedOutConversation", [&](uint32_t r) { return Args{r, 66u, &hwndPoppedOut}; }},
        {"getCurrentConversationId", [&](uint32_t r) { return Args{r, &currentConversationId}; }},
        {"isPreloadConversation", [&](uint32_t r) { return Args{r, 3u, &isPreload}; }},
        {"isChatsTabSelected", [&](uint32_t r) { return Args{r, kWord1, &isSelected}; }},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.method);

        // For -1, answered by both implementers ahead of a queued call made
        // just before it; the last one's answer stands and nothing is queued.
        Args args = query.args(kAll);
        clearAnswers(args);
        size_t from = journalSize();
        ASSERT_EQ(call('a', "switchToNextConversation", {kAll}), S_OK);
        ASSERT_EQ(call('a', query.method, args), S_OK);
        auto during = lines(from);
        ASSERT_EQ(during.size(), 6u);
        EXPECT_EQ(during[3].rfind("a " + std::string(query.method) + " 0xFFFFFFFF", 0), 0u);
        EXPECT_EQ(during[4].rfind("b " + std::string(query.method) + " 0xFFFFFFFF", 0), 0u);
        EXPECT_TRUE(holdAnswersOf(args, 2));
        pumpUntilIdle();
        EXPECT_EQ(lines(from + during.size()),
                  (std::vector<std::string>{"a switchToNextConversation 0xFFFFFFFF",
                                            "b switchToNextConversation 0xFFFFFFFF"}));

        // An owner that does not exist: nobody is called, the variable keeps
        // the caller's value, and the miss is logged.
        args = query.args(0x7F000001u);
        clearAnswers(args);
        qel::LogCapture capture;
        from = journalSize();
        ASSERT_EQ(call('a', query.method, args), S_OK);
        pumpUntilIdle();
        EXPECT_EQ(lines(from).size(), 2u);  // calls, returned
        EXPECT_TRUE(holdAnswersOf(args, 0));
        EXPECT_EQ(capture.count("libombrix", 2,
                                notFoundMessage("conversationManagerId")),
                  1u);
    }
}

// ---------------------------------------------------------------- the shared container

TEST_F(Conversation, ActiveConversationIdsFillTheCallersContainer)
{
    // Directed: filled by the owner before the call returns.
    auto ids = std::make_shared<ConversationIdList>();
    ASSERT_EQ(call('a', "getActiveConversationsIds", {on('b', 5), ids}), S_OK);
    EXPECT_EQ(*ids, (ConversationIdList{answerOf<uint32_t>(2)}));

    // -1: the queued call keeps the container alive and fills it when it runs.
    ids = std::make_shared<ConversationIdList>();
    ASSERT_EQ(call('a', "getActiveConversationsIds", {kAll, ids}), S_OK);
    EXPECT_TRUE(ids->empty());
    pumpUntilIdle();
    EXPECT_EQ(*ids, (ConversationIdList{answerOf<uint32_t>(1), answerOf<uint32_t>(2)}));

    // The caller may drop its reference at once; the event's own lasts until it has run.
    std::weak_ptr<ConversationIdList> watched;
    {
        auto dropped = std::make_shared<ConversationIdList>();
        watched = dropped;
        ASSERT_EQ(call('a', "getActiveConversationsIds", {kAll, dropped}), S_OK);
    }
    EXPECT_FALSE(watched.expired());
    pumpUntilIdle();
    EXPECT_TRUE(watched.expired());
}

// ---------------------------------------------------------------- proximity rules

TEST_F(Conversation, ProximityInsertsApplyTheirRules)
{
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

    auto insert = [](const wchar_t* name) { return Args{id(0x77), w(0x1234), name}; };
    checkRows(
        {
            {"InsertProximityStatusbar", insert(L"bar"), Delivery::Queued, {id(qa(5)), w(-2), L"renamed"}},
            {"InsertProximityStatusbar", insert(L"Bar"), Delivery::Queued, {id(qa(0x77)), w(0x1234), L"Bar"}},
            {"InsertProximityStatusbar", insert(L"bar "), Delivery::Queued, {id(qa(0x77)), w(0x1234), L"bar "}},
            {"InsertProximityStatusbar", insert(nullptr), Delivery::Queued, {id(qa(0x77)), w(0x1234), kNullText}},
            {"InsertProximityStatusbar", insert(L"legacy"), Delivery::Dropped},
            {"InsertProximityStatusbar", insert(L"other"), Delivery::Queued, {id(kAll), w(0), L"other"}},
            {"InsertProximityNameStrip", insert(L"strip"), Delivery::Queued, {id(0x03000007), w(12), L""}},
            {"InsertProximityNameStrip", insert(L"x"), Delivery::Dropped},
        },
        "IOrvaneProximityManagerImpl", "iorvaneproximitymanagerimpl");
}

TEST_F(Conversation, ARemoveOvertakesTheInsertStillQueued)
{
    size_t from = journalSize();
    ASSERT_EQ(call('a', "InsertProximityStatusbar", {5u, intptr_t{1}, L"bar"}), S_OK);
    ASSERT_EQ(call('a', "RemoveProximityStatusbar", {5u}), S_OK);
    pumpUntilIdle();
    std::vector<std::string> order;
    for (const std::string& line : lines(from))
        if (line.rfind("b ", 0) == 0) order.push_back(line.substr(0, line.rfind(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"b RemoveProximityStatusbar", "b InsertProximityStatusbar"}));
}

// ---------------------------------------------------------------- out of memory

// Each copy that fails part-way throws E_OUTOFMEMORY; what it had copied is
// freed on the way out (the sanitizer build's leak check holds it to that).
TEST(UserMessageDescriptorCopy, FailingPartWayThrowsOutOfMemory)
{
    UserMessageDescriptor full = sampleMessage();
    for (int succeeding = 0; succeeding < kSampleMessageStrings; ++succeeding) {
        SCOPED_TRACE(succeeding);
        HRESULT hr = S_OK;
        SysAllocFailAfter(succeeding);
        try {
            UserMessageDescriptor copy(full);
        } catch (const CAtlException& e) {
            hr = e.hr();
        }
        SysAllocFailAfter(-1);
        EXPECT_EQ(hr, E_OUTOFMEMORY);
    }
    UserMessageDescriptor copy(full);
    EXPECT_EQ(format(copy), kSampleMessageText);
}

TEST_F(Conversation, ShowUserMessageStopsAtTheImplementerWhoseCopyFails)
{
    const Args args = {5u, kWord1, sampleMessage(), kWord2, kWord3, intptr_t{0}};
    // The caller's copy and a's succeed; b's fails on its third string.
    SysAllocFailAfter(2 * kSampleMessageStrings + 2);
    size_t from = journalSize();
    HRESULT hr = S_OK;
    try {
        call('a', "showUserMessage", args);
    } catch (const CAtlException& e) {
        hr = e.hr();
    }
    SysAllocFailAfter(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    auto got = lines(from);
    // calls, a; b was not called and the call did not return
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "a calls:showUserMessage");
    EXPECT_EQ(got[1], "a showUserMessage " + formatArgs(Args{qa(5), kWord1, sampleMessage(), kWord2, kWord3,
                                                             intptr_t{0}}));
    EXPECT_EQ(got[2].rfind("a threw:showUserMessage ", 0), 0u) << got[2];
}

}  // namespace

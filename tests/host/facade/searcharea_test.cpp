// IOrvaneSearchArea through the real runtime object and real plug-in
// libraries: every method's delivery and values, the rule keys of
// InsertSearchBox, and a removal that overtakes the queued insertion.
#include "facadeharness.h"
#include "ombrix/iorvanesearcharea.h"

namespace {

using namespace facade_test;

TEST_F(Facades, SearchAreaMethods)
{
    auto payload = std::make_shared<int>(1);
    const Arg noPayload = std::shared_ptr<void>();
    const intptr_t window = static_cast<intptr_t>(0x7FFF12345678LL);
    std::string narrow(40, 'n');
    narrow[20] = '\0';
    const std::vector<Row> rows = {
        // Never directed, whatever the ID holds: qualified when local, else as given.
        {"InsertSearchBox", {id(5), w(window), L"area", L"prompt", w(3), true, payload, L"buttons", n(2), false},
         Delivery::Queued, {id(qa(5)), w(window), L"area", L"prompt", w(3), true, payload, L"buttons", n(2), false}},
        {"InsertSearchBox", {id(kAll), w(0), kNullText, L"", w(0), false, noPayload, kNullText, n(0), true},
         Delivery::Queued, {id(kAll), w(0), kNullText, L"", w(0), false, noPayload, kNullText, n(0), true}},
        {"InsertSearchBox", {id(on('b', 7)), w(1), L"a", L"p", w(0), false, noPayload, L"b", n(0), false},
         Delivery::Queued, {id(on('b', 7)), w(1), L"a", L"p", w(0), false, noPayload, L"b", n(0), false}},
        // Every implementer, the caller too, before the call returns.
        {"RemoveSearchBox", {id(5)}, Delivery::Broadcast, {id(qa(5))}},
        {"HideSearchOverlay", {id(on('b', 5))}, Delivery::Broadcast, {id(on('b', 5))}},
        {"PopulateSearchBox", {id(5), payload}, Delivery::Queued, {id(qa(5)), payload}},
        {"SetSearchBoxFocus", {id(5), true}, Delivery::Queued, {id(qa(5)), true}},
        {"SetSearchBoxPromptText", {id(5), L"prompt", narrow}, Delivery::Queued, {id(qa(5)), L"prompt", narrow}},
        {"SetSearchOverlayOffset", {id(5), w(1), w(-2), w(window), w(4)}, Delivery::Queued,
         {id(qa(5)), w(1), w(-2), w(window), w(4)}},
        {"EnableSearchBox", {id(5), false}, Delivery::Queued, {id(qa(5)), false}},
        // value and value2 are no IDs: their top bytes stay as they are.
        {"AddSearchOverlayButton", {id(5), w(on('b', 1)), L"t", kNullText, w(3), L"t3"}, Delivery::Queued,
         {id(qa(5)), w(on('b', 1)), L"t", kNullText, w(3), L"t3"}},
        {"RemoveSearchOverlayButton", {id(5), w(6)}, Delivery::Queued, {id(qa(5)), w(6)}},
        {"EnableCallButton", {}, Delivery::Queued, {}},
        {"DisableCallButton", {}, Delivery::Queued, {}},
        {"EnableCallCapability", {}, Delivery::Queued, {}},
        {"DisableCallCapability", {}, Delivery::Queued, {}},
        {"DoDefaultAction", {id(5), noPayload}, Delivery::Queued, {id(qa(5)), noPayload}},
    };
    // What the journal shows of it: all 40 bytes, the zero included.
    ASSERT_EQ(format(narrow), "n40:\"" + std::string(20, 'n') + "\\u{0}" + std::string(19, 'n') + "\"");
    checkRows(rows, "IOrvaneSearchAreaImpl", "iorvanesearchareaimpl");
}

TEST_F(Facades, InsertSearchBoxRuleKeys)
{
    setRules("<ui-rules><message name=\"InsertSearchBox\">"
             "<condition searchAreaName=\"drop\"><action/></condition>"
             "<condition buttonTypes=\"rewrite\"><action searchAreaID=\"7\" searchAreaHWND=\"-2\""
             " searchAreaName=\"N\" searchBoxPromptText=\"P\" setFocus=\"1\" buttonTypes=\"B\""
             " searchResultView=\"4\" searchCiOnly=\"2\" value=\"99\"/></condition>"
             "<condition searchAreaName=\"area\" searchBoxPromptText=\"everyone\"><action searchAreaID=\"-1\"/>"
             "</condition>"
             "</message></ui-rules>");
    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> watch = payload;
    {
        auto insert = [&](const wchar_t* name, const wchar_t* prompt, const wchar_t* buttons) {
            return Args{id(5), w(10), name, prompt, w(3), false, payload, buttons, n(0), false};
        };
        checkRows(
            {
                {"InsertSearchBox", insert(L"area", L"prompt", L"b"), Delivery::Queued,
                 {id(qa(5)), w(10), L"area", L"prompt", w(3), false, payload, L"b", n(0), false}},
                // value and payload have no key; the rule's ID is qualified like the caller's.
                {"InsertSearchBox", insert(L"area", L"prompt", L"rewrite"), Delivery::Queued,
                 {id(qa(7)), w(-2), L"N", L"P", w(3), true, payload, L"B", n(4), true}},
                // -1 is queued as -1
                {"InsertSearchBox", insert(L"area", L"everyone", L"b"), Delivery::Queued,
                 {id(kAll), w(10), L"area", L"everyone", w(3), false, payload, L"b", n(0), false}},
                {"InsertSearchBox", insert(L"drop", L"prompt", L"b"), Delivery::Dropped},
            },
            "IOrvaneSearchAreaImpl", "iorvanesearchareaimpl");
    }
    payload.reset();
    EXPECT_TRUE(watch.expired());  // no event and no dropped call kept a reference
}

TEST_F(Facades, RemovalOvertakesTheQueuedInsertion)
{
    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> watch = payload;
    size_t first = journal.entries().size();
    {
        Args insert = {id(5), w(0), L"area", L"prompt", w(0), false, payload, L"b", n(0), false};
        Args remove = {id(5)};
        ASSERT_EQ(call('a', "InsertSearchBox", insert), S_OK);
        ASSERT_EQ(call('a', "RemoveSearchBox", remove), S_OK);
    }
    payload.reset();
    EXPECT_FALSE(watch.expired());  // the queued event holds it until it has run
    pumpUntilIdle();
    EXPECT_TRUE(watch.expired());

    std::vector<std::string> order;
    auto entries = journal.entries();
    for (size_t i = first; i < entries.size(); ++i) order.push_back(letter(entries[i].plugin) + " " + entries[i].event);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "a calls:InsertSearchBox",
                         "a returned:InsertSearchBox",  // nobody has seen it yet
                         "a calls:RemoveSearchBox", "a RemoveSearchBox", "b RemoveSearchBox",
                         "a returned:RemoveSearchBox",
                         "a InsertSearchBox", "b InsertSearchBox"}));
}

}  // namespace

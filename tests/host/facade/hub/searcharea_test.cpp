// IOrvaneSearchArea through the real runtime object and real plug-in
// libraries: every method's delivery and values, the rule keys of
// InsertSearchBox, and a removal that overtakes the queued insertion.
#include "hubfixture.h"
#include "ombrix/iorvanesearcharea.h"

namespace {

using namespace hub_test;

// Each row is called from hub_recorder_a, and the journal text of what the receivers got is
// compared, split at the point where the call returned. A box ID of 5 has top byte 0, so it must
// arrive as qa(5), which is (idA << 24) | 5; kAll and onB(7) already carry a top byte and must
// arrive unchanged.
TEST_F(HubFacades, SearchAreaMethods)
{
    auto payload = std::make_shared<int>(1);
    const Arg noPayload = std::shared_ptr<void>();
    // Wider than 32 bits, so a value cut to 32 bits on the way would arrive as 0x12345678 and fail
    // its row.
    const intptr_t window = static_cast<intptr_t>(0x7FFF12345678LL);
    // The zero put at index 20 leaves the length at 40; a copy that stopped at the first zero
    // would keep only 20 characters.
    std::string narrow(40, 'n');
    narrow[20] = '\0';
    const std::vector<Row> rows = {
        // Never directed, whatever the ID holds: qualified when local, else as given.
        {"InsertSearchBox", {id(5), w(window), L"area", L"prompt", w(3), true, payload, L"buttons", n(2), false},
         Delivery::Queued, {id(qa(5)), w(window), L"area", L"prompt", w(3), true, payload, L"buttons", n(2), false}},
        {"InsertSearchBox", {id(kAll), w(0), kNullText, L"", w(0), false, noPayload, kNullText, n(0), true},
         Delivery::Queued, {id(kAll), w(0), kNullText, L"", w(0), false, noPayload, kNullText, n(0), true}},
        {"InsertSearchBox", {id(onB(7)), w(1), L"a", L"p", w(0), false, noPayload, L"b", n(0), false},
         Delivery::Queued, {id(onB(7)), w(1), L"a", L"p", w(0), false, noPayload, L"b", n(0), false}},
        // Every implementer, the caller too, before the call returns.
        {"RemoveSearchBox", {id(5)}, Delivery::Broadcast, {id(qa(5))}},
        {"HideSearchOverlay", {id(onB(5))}, Delivery::Broadcast, {id(onB(5))}},
        {"PopulateSearchBox", {id(5), payload}, Delivery::Queued, {id(qa(5)), payload}},
        {"SetSearchBoxFocus", {id(5), true}, Delivery::Queued, {id(qa(5)), true}},
        {"SetSearchBoxPromptText", {id(5), L"prompt", narrow}, Delivery::Queued, {id(qa(5)), L"prompt", narrow}},
        {"SetSearchOverlayOffset", {id(5), w(1), w(-2), w(window), w(4)}, Delivery::Queued,
         {id(qa(5)), w(1), w(-2), w(window), w(4)}},
        {"EnableSearchBox", {id(5), false}, Delivery::Queued, {id(qa(5)), false}},
        // value and value2 are no IDs: their top bytes stay as they are.
        {"AddSearchOverlayButton", {id(5), w(onB(1)), L"t", kNullText, w(3), L"t3"}, Delivery::Queued,
         {id(qa(5)), w(onB(1)), L"t", kNullText, w(3), L"t3"}},
        {"RemoveSearchOverlayButton", {id(5), w(6)}, Delivery::Queued, {id(qa(5)), w(6)}},
        {"EnableCallButton", {}, Delivery::Queued, {}},
        {"DisableCallButton", {}, Delivery::Queued, {}},
        {"EnableCallCapability", {}, Delivery::Queued, {}},
        {"DisableCallCapability", {}, Delivery::Queued, {}},
        {"DoDefaultAction", {id(5), noPayload}, Delivery::Queued, {id(qa(5)), noPayload}},
    };
    // Rows are compared as formatted text, so this first makes sure that the text states the full
    // length of 40 ahead of the 20 characters before the zero; otherwise a shortened copy could
    // look equal.
    ASSERT_EQ(hub_recorder::format(narrow).substr(0, 24), "40n\"nnnnnnnnnnnnnnnnnnnn");
    checkTable(rows, "IOrvaneSearchAreaImpl", "ombrix-host/impl/facade/iorvanesearchareaimpl");
}

// Four calls that differ only in name, prompt and button types each reach a different outcome of
// the rules. The cases carry an Observed because Delivery has no value for a dropped call: Nowhere
// also expects a not-found record.
TEST_F(HubFacades, InsertSearchBoxRuleKeys)
{
    // The rules must be in place before the first call, and they end with this test's own host.
    // The last condition needs both of its keys: "area" with "prompt" matches nothing, "area" with
    // "everyone" does.
    setRules("<ui-rules><message name=\"InsertSearchBox\">"
             "<condition searchAreaName=\"drop\"><action/></condition>"
             "<condition buttonTypes=\"rewrite\"><action searchAreaID=\"7\" searchAreaHWND=\"-2\""
             " searchAreaName=\"N\" searchBoxPromptText=\"P\" setFocus=\"1\" buttonTypes=\"B\""
             " searchResultView=\"4\" searchCiOnly=\"2\" value=\"99\"/></condition>"
             "<condition searchAreaName=\"area\" searchBoxPromptText=\"everyone\"><action searchAreaID=\"-1\"/>"
             "</condition>"
             "</message></ui-rules>");
    auto payload = std::make_shared<int>(1);
    // Tells at the end whether anything still holds the payload. The Args copies share it too, so
    // they live in the inner block and are gone before the check.
    std::weak_ptr<int> watch = payload;
    {
        auto call = [&](const wchar_t* name, const wchar_t* prompt, const wchar_t* buttons) {
            return Args{id(5), w(10), name, prompt, w(3), false, payload, buttons, n(0), false};
        };
        // Nothing inside the call, then a before b: the vectors are compared in order, so a
        // swapped delivery fails as well.
        auto queued = [&](const Args& got) {
            std::string args = formatArgs(got);
            return Observed{{}, {"hub_recorder_a " + args, "hub_recorder_b " + args}};
        };
        struct Case {
            const char* what;
            Args args;
            Observed expected;
        };
        // In the rewrite case setFocus 1 and searchCiOnly 2 both arrive as true and
        // searchResultView 4 as n(4), while value stays 3 although the rule says 99.
        const Case cases[] = {
            {"no rule matches", call(L"area", L"prompt", L"b"),
             queued({id(qa(5)), w(10), L"area", L"prompt", w(3), false, payload, L"b", n(0), false})},
            // value and payload have no key; the rule's ID is qualified like the caller's.
            {"every action key", call(L"area", L"prompt", L"rewrite"),
             queued({id(qa(7)), w(-2), L"N", L"P", w(3), true, payload, L"B", n(4), true})},
            {"-1 is queued as -1", call(L"area", L"everyone", L"b"),
             queued({id(kAll), w(10), L"area", L"everyone", w(3), false, payload, L"b", n(0), false})},
            {"an empty action drops the call", call(L"drop", L"prompt", L"b"), {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // observe also requires S_OK and the caller's "returned" line, so a dropped call must
            // still succeed for its caller.
            EXPECT_EQ(observe("InsertSearchBox", c.args), c.expected);
        }
    }
    payload.reset();
    EXPECT_TRUE(watch.expired());  // no event and no dropped call kept a reference
}

// The insertion is queued but the removal is broadcast inside its call, so receivers see the
// removal first. The calls use callFromA directly, because observe runs the UI loop after each
// call and would deliver the insertion before the removal.
TEST_F(HubFacades, RemovalOvertakesTheQueuedInsertion)
{
    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> watch = payload;
    size_t first = journal.entries().size();
    {
        Args insert = {id(5), w(0), L"area", L"prompt", w(0), false, payload, L"b", n(0), false};
        Args remove = {id(5)};
        ASSERT_EQ(callFromA("InsertSearchBox", &insert), S_OK);
        ASSERT_EQ(callFromA("RemoveSearchBox", &remove), S_OK);
    }
    // With the block's Args gone, this drops the test's last reference, so whatever keeps the
    // object alive now is the pending event.
    payload.reset();
    EXPECT_FALSE(watch.expired());  // the queued event holds it until it has run
    pumpUntilIdle();
    EXPECT_TRUE(watch.expired());

    std::vector<std::string> order;
    auto entries = journal.entries();
    // Takes every entry since the first call, unfiltered, so an unexpected extra event fails the
    // comparison too.
    for (size_t i = first; i < entries.size(); ++i) order.push_back(entries[i].plugin + ":" + entries[i].event);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "hub_recorder_a:returned",  // InsertSearchBox: nobody has seen it yet
                         "hub_recorder_a:RemoveSearchBox", "hub_recorder_b:RemoveSearchBox",
                         "hub_recorder_a:returned",  // RemoveSearchBox
                         "hub_recorder_a:InsertSearchBox", "hub_recorder_b:InsertSearchBox"}));
}

}  // namespace

// IOrvaneToolbar and IOrvaneToolbarEvents through the real runtime object and
// real plug-in libraries: every method's delivery and values, the
// descriptor's copies, and the rule keys of addToolbarButton,
// updateToolbarButton and addToolbarStatusArea, each key tied to its own
// argument.
#include "facadeharness.h"
#include "ombrix/iorvanetoolbar.h"
#include "ombrix/iorvanetoolbarevents.h"

namespace {

using namespace facade_test;

// Strings with an embedded zero and an odd byte length, the others distinct:
// a copy that goes by the text, or that mixes two fields up, shows.
ToolbarButtonDescriptor buttonLook()
{
    // The numbers are distinct and the two flags opposite, so that a receiver's copy with two
    // fields exchanged no longer equals this one.
    ToolbarButtonDescriptor d;
    const wchar_t first[] = L"ico\0n";
    // The length is given in bytes and taken as it is: five characters, the zero in the middle
    // included. An allocation that measured the text would stop after "ico" and lose the "n".
    d.text1.m_str = SysAllocStringByteLen(reinterpret_cast<const char*>(first), 5 * sizeof(wchar_t));
    const char odd[] = {'t', 0, 0, 0, 'i', 0, 0};
    // Seven bytes are no whole number of characters, so a copy that counts in characters would
    // drop or add bytes at the end.
    d.text7.m_str = SysAllocStringByteLen(odd, sizeof odd);
    d.value2 = 2;
    d.value3 = -3;
    d.value4 = 4;
    d.flag5 = true;
    d.flag6 = false;
    d.value8 = 8;
    d.value9 = 0x7FFFFFFF;
    return d;
}

// Neighbouring bytes all differ, so a GUID that is cut short or has its parts reordered in transit
// compares unequal.
const GUID kValue16 = makeGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");

// Values shared by the toolbar tests. The test framework builds a new fixture object for each
// test, so the reference count of data starts afresh every time and one test cannot disturb
// another's count.
class Toolbar : public Facades {
protected:
    const ToolbarButtonDescriptor look = buttonLook();
    // The temporary pointer is moved in, which leaves this member as the only owner. The use count
    // checked at the end of ToolbarMethods relies on that.
    const Arg data = std::shared_ptr<void>(std::make_shared<int>(1));
    const Arg noData = std::shared_ptr<void>();
};

// Sends each IOrvaneToolbar method by every route. The toolbar ID picks the receiver and loses its
// plug-in byte on the way, while the command or status area ID behind it gains the caller's byte
// if it has none.
TEST_F(Toolbar, ToolbarMethods)
{
    // Expected and received values are compared as journal text, so a formatter that stopped at
    // the zero would hide a shortened copy. Pinning the text first rules that out: b20 stands for
    // 20 bytes, five characters of four bytes each, and 69000000 is the "i".
    ASSERT_EQ(format(look.text1), "b20:69000000630000006f000000000000006e000000");  // what the journal shows of it
    // Needs more than 32 bits: passed through a 32-bit integer it would arrive as 0x56789ABC.
    const intptr_t word = static_cast<intptr_t>(0x123456789ABCLL);
    std::vector<Row> rows;
    auto add = [&](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    // The first builder gives the arguments as sent, the second as a receiver must see them. Only
    // the IDs may differ between the two, here 5 against qa(5).
    add(routedRows(
        "addToolbarButton", "toolbarId",
        [&](uint32_t r) { return Args{id(r), L"main", id(5), w(word), L"compose", look, data, n(-2), n(3)}; },
        [&](uint32_t r) { return Args{id(r), L"main", id(qa(5)), w(word), L"compose", look, data, n(-2), n(3)}; }));
    add(routedRows(
        "updateToolbarButton", "toolbarId",
        [&](uint32_t r) {
            return Args{id(r), id(6), L"tip", n(-7), w(1), true, false, L"title", w(2), data};
        },
        [&](uint32_t r) {
            return Args{id(r), id(qa(6)), L"tip", n(-7), w(1), true, false, L"title", w(2), data};
        }));
    // 0xFFFFFF is the largest local ID, with all 24 low bits set and a top byte of 0, so it is
    // still qualified. The null text must arrive as null beside a real one.
    add(routedRows(
        "updateToolbarButtonTextFields", "toolbarId",
        [&](uint32_t r) { return Args{id(r), id(0xFFFFFF), L"one", kNullText}; },
        [&](uint32_t r) { return Args{id(r), id(qa(0xFFFFFF)), L"one", kNullText}; }));
    // 0x01000000 has a top byte but no low bits, so it shows that the top byte alone decides
    // whether an ID is already full.
    add(routedRows(
        "updateToolbarButtonImage", "toolbarId",
        [&](uint32_t r) { return Args{id(r), id(0x01000000), w(1), w(-2), w(word), w(4)}; },
        [&](uint32_t r) { return Args{id(r), id(0x01000000), w(1), w(-2), w(word), w(4)}; }));  // a full ID passes
    add(routedRows(
        "updateToolbarButtonState", "toolbarId", [&](uint32_t r) { return Args{id(r), id(6), true, false}; },
        [&](uint32_t r) { return Args{id(r), id(qa(6)), true, false}; }));
    add(routedRows(
        "removeToolbarButton", "toolbarId", [&](uint32_t r) { return Args{id(r), id(6)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(6))}; }));
    add(routedRows(
        "setToolbarButtonFocus", "toolbarId", [&](uint32_t r) { return Args{id(r), id(6), true}; },
        [&](uint32_t r) { return Args{id(r), id(qa(6)), true}; }));
    // Here -1 is a priority, not a routing ID: it neither queues the call nor changes on the way.
    add(routedRows(
        "setToolbarButtonPriority", "toolbarId", [&](uint32_t r) { return Args{id(r), id(6), w(-1)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(6)), w(-1)}; }));
    add(routedRows(
        "addToolbarStatusArea", "toolbarId",
        [&](uint32_t r) { return Args{id(r), L"status", id(8), L"area", w(word)}; },
        [&](uint32_t r) { return Args{id(r), L"status", id(qa(8)), L"area", w(word)}; }));
    add(routedRows(
        "removeToolbarStatusArea", "toolbarId", [&](uint32_t r) { return Args{id(r), id(8)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(8))}; }));
    // A descriptor without strings, an empty shared pointer, and a toolbar
    // of plug-in 0 (a routing ID is never qualified).
    ToolbarButtonDescriptor blank;
    // Taking away a top byte of 0 changes nothing, so c receives the same 7 that was sent. The
    // command ID 5 is still qualified with the caller's byte, since only the first ID is exempt.
    rows.push_back({"addToolbarButton",
                    {id(7), kNullText, id(5), w(0), kNullText, blank, noData, n(0), n(0)},
                    Delivery::Directed,
                    {id(7), kNullText, id(qa(5)), w(0), kNullText, blank, noData, n(0), n(0)},
                    'c'});
    checkRows(rows, "IOrvaneToolbarImpl", "iorvanetoolbarimpl");
    // Each row holds copies of data in its sent and received arguments. They must go before the
    // count is read, or it would be above 1 with nothing wrong in the runtime.
    rows.clear();
    EXPECT_EQ(std::get<std::shared_ptr<void>>(data).use_count(), 1);  // no receiver and no event kept it
}

// Covers both kinds of toolbar event: those queued for everyone whatever their IDs hold, and those
// sent to the owner of the command or status area named by the first ID.
TEST_F(Toolbar, ToolbarEventsMethods)
{
    // A second object, because onToolbarContextChanged carries two shared pointers and each must
    // arrive in its own place.
    auto context = std::shared_ptr<void>(std::make_shared<int>(2));
    // w(5) and id(7) in one call show the difference in treatment: the word stays 5, the ID
    // becomes qa(7). The last row uses 0x02FFFFFF, whose low 24 bits equal those of -1, so a test
    // for "everyone" must compare the whole number.
    std::vector<Row> rows = {
        // Queued whatever the IDs hold: a local one qualified, a full one as given.
        {"onToolbarLoaded", {id(5), data, w(-1), L"loaded", w(7)}, Delivery::Queued,
         {id(qa(5)), data, w(-1), L"loaded", w(7)}},
        {"onToolbarLoaded", {id(on('b', 5)), noData, w(0), kNullText, w(0)}, Delivery::Queued,
         {id(on('b', 5)), noData, w(0), kNullText, w(0)}},
        {"onToolbarUnloaded", {id(5)}, Delivery::Queued, {id(qa(5))}},
        {"onToolbarContextChanged", {id(5), L"context", data, context, w(3)}, Delivery::Queued,
         {id(qa(5)), L"context", data, context, w(3)}},
        // The first word is no ID and stays as it is; the second is qualified.
        {"onToolbarButtonChanged", {w(5), id(7), kValue16}, Delivery::Queued, {w(5), id(qa(7)), kValue16}},
        {"onToolbarVisibilityChanged", {w(5), id(7), true}, Delivery::Queued, {w(5), id(qa(7)), true}},
        {"onToolbarVisibilityChanged", {w(-1), id(0x01000000), false}, Delivery::Queued,
         {w(-1), id(0x01000000), false}},
        // Top byte 0x02.. with all low bits set is a directed call, not -1.
        {"onToolbarCommandExecuted", {id(on('b', 0xFFFFFF)), id(7), data, kValue16, L"run", w(9)},
         Delivery::Directed, {id(0xFFFFFF), id(qa(7)), data, kValue16, L"run", w(9)}, 'b'},
    };
    auto add = [&](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    // The first ID routes the event to the command's owner and is not qualified. The toolbar ID
    // behind it is, so that the receiver can tell whose toolbar it was.
    add(routedRows(
        "onToolbarCommandExecuted", "commandId",
        [&](uint32_t r) { return Args{id(r), id(7), data, kValue16, L"run", w(9)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(7)), data, kValue16, L"run", w(9)}; }));
    add(routedRows(
        "onToolbarStatusAreaAdded", "statusAreaId", [&](uint32_t r) { return Args{id(r), id(0x01000007), w(4)}; },
        [&](uint32_t r) { return Args{id(r), id(0x01000007), w(4)}; }));
    // Three distinct words, one of them negative, so that a changed order or a lost sign shows.
    add(routedRows(
        "onToolbarKeyDown", "commandId", [&](uint32_t r) { return Args{id(r), id(7), w(1), w(-2), w(3)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(7)), w(1), w(-2), w(3)}; }));
    checkRows(rows, "IOrvaneToolbarEventsImpl", "iorvanetoolbareventsimpl");
}

// A command that b added to a's toolbar is reported by the toolbar's owner,
// a, back to b with the ID b's addToolbarButton got.
TEST_F(Toolbar, ACommandIsReportedBackToThePluginThatAddedIt)
{
    // The last argument makes b the caller, so the local command 5 becomes on('b', 5) instead of
    // qa(5). The toolbar on('a', 7) routes the call to a, which sees its own local 7.
    EXPECT_EQ(observe("addToolbarButton", {id(on('a', 7)), L"main", id(5), w(0), L"compose", look, noData, n(0), n(0)},
                      'b'),
              directedTo('a', Args{id(7), L"main", id(on('b', 5)), w(0), L"compose", look, noData, n(0), n(0)}));
    // Now a is the caller and passes on the command ID it was given. Its top byte leads to b,
    // which gets back its own 5. The toolbar ID is already full and stays whole, so b can still
    // use it to address a's toolbar.
    EXPECT_EQ(observe("onToolbarCommandExecuted", {id(on('b', 5)), id(on('a', 7)), noData, kValue16, L"", w(0)}),
              directedTo('b', Args{id(5), id(on('a', 7)), noData, kValue16, L"", w(0)}));
}

// Each condition key is compared with its own argument and each action key
// overrides its own argument, by its own conversion. Every value a rule sets
// differs from the call's and from every other key's.
TEST_F(Toolbar, AddToolbarButtonRuleKeys)
{
    const Args call = {id(on('b', 1)), L"main", id(5), w(9), L"compose", look, data, n(2), n(3)};
    // What b receives when no rule applies: the toolbar ID reduced to 1 and the command ID
    // qualified for a.
    const Args unchanged = {id(1), L"main", id(qa(5)), w(9), L"compose", look, data, n(2), n(3)};
    // All keys of a condition must match, so spoiling either one is enough to keep the rule from
    // applying.
    const UiRuleAttributes both = {{L"toolbarType", L"main"}, {L"commandMetadata", L"compose"}};
    // Each case holds a name, a condition, an action and the expected row. The "differs" cases use
    // an empty action, which would drop the call if the condition matched, so delivery itself
    // proves the mismatch. In the first case command "6" from the rule is qualified like the
    // caller's own, and "12x" is read as 12, up to the first character that is no digit. Keys the
    // method does not know change nothing, but they keep the action from being empty, so that call
    // is delivered.
    checkRuleCases(
        {
        {"every action key", both,
         {{L"toolbarId", std::to_wstring(on('b', 3))}, {L"toolbarType", L"T"}, {L"commandId", L"6"},
          {L"commandMetadata", L"M"}, {L"preferredPosition", L"-4"}, {L"buttonTemplate", L"12x"}},
         {"addToolbarButton", call, Delivery::Directed,
          {id(3), L"T", id(qa(6)), w(9), L"M", look, data, n(-4), n(12)}, 'b'}},
        {"toolbarType differs", {{L"toolbarType", L"Main"}, {L"commandMetadata", L"compose"}}, {},
         {"addToolbarButton", call, Delivery::Directed, unchanged, 'b'}},
        {"commandMetadata differs", {{L"toolbarType", L"main"}, {L"commandMetadata", L"compose "}}, {},
         {"addToolbarButton", call, Delivery::Directed, unchanged, 'b'}},
        // A condition of the toolbar type alone matches whatever the metadata.
        {"toolbarType alone", {{L"toolbarType", L"main"}}, {{L"commandMetadata", L"other"}},
         {"addToolbarButton", call, Delivery::Directed,
          {id(1), L"main", id(qa(5)), w(9), L"other", look, data, n(2), n(3)}, 'b'}},
        {"toolbarId -1 queues it for everyone", both, {{L"toolbarId", L"-1"}},
         {"addToolbarButton", call, Delivery::Queued,
          {id(kAll), L"main", id(qa(5)), w(9), L"compose", look, data, n(2), n(3)}}},
        {"the descriptor, the word and the shared pointer are no keys", both,
         {{L"value", L"1"}, {L"descriptor", L"1"}, {L"data", L"1"}},
         {"addToolbarButton", call, Delivery::Directed, unchanged, 'b'}},
        {"an empty action drops the call", both, {}, {"addToolbarButton", call, Delivery::Dropped}},
        },
        "IOrvaneToolbarImpl", "iorvanetoolbarimpl");
}

TEST_F(Toolbar, UpdateToolbarButtonRuleKeys)
{
    // isChecked is false and isEnabled true, the reverse of what the first rule sets, so both
    // overrides are visible.
    const Args call = {id(on('b', 1)), id(5), L"tip", n(7), w(9), false, true, L"title", w(8), data};
    const Args unchanged = {id(1), id(qa(5)), L"tip", n(7), w(9), false, true, L"title", w(8), data};
    // The two texts are the arguments this method compares. The numbers, flags and IDs can be
    // overridden but take no part in these conditions.
    const UiRuleAttributes both = {{L"tooltipText", L"tip"}, {L"titleText", L"title"}};
    // The boolean keys are read as numbers, and anything but 0 is true: "2" and "-1" give true,
    // while "true" has no digits, counts as 0 and turns the call's true into false. In the
    // "differs" cases both keys ask for the same text, so a facade that compared both with one
    // argument would find a match and drop the call.
    checkRuleCases(
        {
        // isChecked and isEnabled are set to the other's value: swapped keys show.
        {"every action key", both,
         {{L"toolbarId", std::to_wstring(on('b', 3))}, {L"commandId", L"6"}, {L"tooltipText", L"T"},
          {L"remoteResId", L"-11"}, {L"isChecked", L"2"}, {L"isEnabled", L"0"}, {L"titleText", L"U"}},
         {"updateToolbarButton", call, Delivery::Directed,
          {id(3), id(qa(6)), L"T", n(-11), w(9), true, false, L"U", w(8), data}, 'b'}},
        {"tooltipText differs", {{L"tooltipText", L"title"}, {L"titleText", L"title"}}, {},
         {"updateToolbarButton", call, Delivery::Directed, unchanged, 'b'}},
        {"titleText differs", {{L"tooltipText", L"tip"}, {L"titleText", L"tip"}}, {},
         {"updateToolbarButton", call, Delivery::Directed, unchanged, 'b'}},
        {"a boolean text without digits is false", both, {{L"isEnabled", L"true"}},
         {"updateToolbarButton", call, Delivery::Directed,
          {id(1), id(qa(5)), L"tip", n(7), w(9), false, false, L"title", w(8), data}, 'b'}},
        {"-1 is true", both, {{L"isChecked", L"-1"}},
         {"updateToolbarButton", call, Delivery::Directed,
          {id(1), id(qa(5)), L"tip", n(7), w(9), true, true, L"title", w(8), data}, 'b'}},
        {"toolbarId -1 queues it for everyone", both, {{L"toolbarId", L"-1"}},
         {"updateToolbarButton", call, Delivery::Queued,
          {id(kAll), id(qa(5)), L"tip", n(7), w(9), false, true, L"title", w(8), data}}},
        {"the words and the shared pointer are no keys", both, {{L"value", L"1"}, {L"value2", L"1"}, {L"data", L"1"}},
         {"updateToolbarButton", call, Delivery::Directed, unchanged, 'b'}},
        {"an empty action drops the call", both, {}, {"updateToolbarButton", call, Delivery::Dropped}},
        },
        "IOrvaneToolbarImpl", "iorvanetoolbarimpl");
}

// The same scheme for status areas: toolbarId routes the call, statusAreaId is qualified, and the
// two texts can be compared as well as overridden.
TEST_F(Toolbar, AddToolbarStatusAreaRuleKeys)
{
    const Args call = {id(on('b', 1)), L"status", id(5), L"area", w(9)};
    const Args unchanged = {id(1), L"status", id(qa(5)), L"area", w(9)};
    const UiRuleAttributes both = {{L"toolbarType", L"status"}, {L"statusAreaMetadata", L"area"}};
    // A rule's value is put in before routing and qualification. Hence toolbarId on('b', 3)
    // arrives at b as 3, statusAreaId "6" becomes qa(6), and -1 turns a directed call into a
    // queued one. The fifth argument stays 9 throughout.
    checkRuleCases(
        {
        {"every action key", both,
         {{L"toolbarId", std::to_wstring(on('b', 3))}, {L"toolbarType", L"T"}, {L"statusAreaId", L"6"},
          {L"statusAreaMetadata", L"M"}},
         {"addToolbarStatusArea", call, Delivery::Directed, {id(3), L"T", id(qa(6)), L"M", w(9)}, 'b'}},
        {"toolbarType differs", {{L"toolbarType", L"area"}, {L"statusAreaMetadata", L"area"}}, {},
         {"addToolbarStatusArea", call, Delivery::Directed, unchanged, 'b'}},
        {"statusAreaMetadata differs", {{L"toolbarType", L"status"}, {L"statusAreaMetadata", L"status"}}, {},
         {"addToolbarStatusArea", call, Delivery::Directed, unchanged, 'b'}},
        // A full ID from a rule is the owner's and passes unchanged.
        {"a full status area ID", both, {{L"statusAreaId", std::to_wstring(on('b', 6))}},
         {"addToolbarStatusArea", call, Delivery::Directed, {id(1), L"status", id(on('b', 6)), L"area", w(9)}, 'b'}},
        {"toolbarId -1 queues it for everyone", both, {{L"toolbarId", L"-1"}},
         {"addToolbarStatusArea", call, Delivery::Queued, {id(kAll), L"status", id(qa(5)), L"area", w(9)}}},
        {"an empty action drops the call", both, {}, {"addToolbarStatusArea", call, Delivery::Dropped}},
        },
        "IOrvaneToolbarImpl", "iorvanetoolbarimpl");
}

// The container's rules, two conditions paired with two actions by index.
TEST_F(Toolbar, TheContainersRulesRewriteAndDropAPluginsCall)
{
    // The rules are written straight into the container's maps, keyed by method name. Both lists
    // must keep the same order and length, because the action at an index belongs to the condition
    // at that index: 0 rewrites conversation buttons, 1 has an empty action and drops legacy ones.
    auto conditions = host->container()->getConditionMethodMap();
    auto actions = host->container()->getActionMethodMap();
    (*conditions)[L"addToolbarButton"] = {{{L"toolbarType", L"conversation"}}, {{L"commandMetadata", L"legacy"}}};
    (*actions)[L"addToolbarButton"] = {{{L"toolbarId", L"-1"}, {L"toolbarType", L"main"}, {L"commandId", L"9"}}, {}};
    // Every call goes to toolbar 7 of b, so a delivery to anyone else, or none at all, can only
    // come from a rule.
    auto button = [&](uint32_t command, const wchar_t* type, const wchar_t* metadata) {
        return Args{id(on('b', 7)), type, id(command), w(0), metadata, look, noData, n(0), n(0)};
    };
    // The first call matches condition 0: its toolbar, type and command are replaced, but the
    // metadata "call" has no key in the action and survives. The second misses condition 0 by its
    // type and matches condition 1. The third matches neither, because of its capital C and its
    // metadata "other", and takes the normal way to b.
    checkRows(
        {
            // rewritten: every toolbar, command 9
            {"addToolbarButton", button(5, L"conversation", L"call"), Delivery::Queued,
             {id(kAll), L"main", id(qa(9)), w(0), L"call", look, noData, n(0), n(0)}},
            {"addToolbarButton", button(6, L"main", L"legacy"), Delivery::Dropped},
            // condition values are case-sensitive
            {"addToolbarButton", button(7, L"Conversation", L"other"), Delivery::Directed,
             {id(7), L"Conversation", id(qa(7)), w(0), L"other", look, noData, n(0), n(0)}, 'b'},
        },
        "IOrvaneToolbarImpl", "iorvanetoolbarimpl");
}

}  // namespace

// IOrvaneHub through the real runtime object and real plug-in libraries:
// every method's delivery and values, the rule keys of addHubTab, and the
// descriptor's copy.
#include "hubfixture.h"
#include "ombrix/iorvanehub.h"

namespace {

using namespace hub_test;

// Strings with embedded zeros and an odd byte length: a copy that goes by
// the text instead of the byte count would lose them.
HubTabDescriptor tabDescriptor()
{
    HubTabDescriptor d;
    const wchar_t first[] = L"tab\0name";
    d.string1.m_str = SysAllocStringByteLen(reinterpret_cast<const char*>(first), 8 * sizeof(wchar_t));
    const char odd[] = {'x', 0, 0, 0, 'y', 0, 0};
    d.string2.m_str = SysAllocStringByteLen(odd, sizeof odd);
    d.number1 = -1;
    d.number2 = 2;
    d.number3 = 0x7FFFFFFF;
    d.flag1 = true;
    return d;
}

TEST_F(HubFacades, HubMethods)
{
    const HubTabDescriptor tab = tabDescriptor();
    ASSERT_EQ(hub_recorder::format(tab.string1), "32b\"tab\\x0;name\"");  // what the journal shows of it
    const intptr_t word = static_cast<intptr_t>(0x123456789ABCLL);
    const std::vector<Row> rows = {
        {"addHubTab", {id(onB(3)), L"main", id(9), L"tab", tab, n(2), true}, Delivery::Directed,
         {id(3), L"main", id(qa(9)), L"tab", tab, n(2), true}, "hub_recorder_b"},
        {"addHubTab", {id(kAll), L"main", id(9), L"tab", tab, n(2), false}, Delivery::Queued,
         {id(kAll), L"main", id(qa(9)), L"tab", tab, n(2), false}},
        {"removeHubTab", {id(onB(3)), id(9)}, Delivery::Directed, {id(3), id(qa(9))}, "hub_recorder_b"},
        {"setTabStatus", {id(kAll), id(9), n(-4)}, Delivery::Queued, {id(kAll), id(qa(9)), n(-4)}},
        {"selectHubTab", {id(onB(3)), id(9), true, false}, Delivery::Directed, {id(3), id(qa(9)), true, false},
         "hub_recorder_b"},
        // A full qualified ID is the owner's and passes unchanged.
        {"setTabReady", {id(onB(3)), id(0x1000000)}, Delivery::Directed, {id(3), id(0x1000000)}, "hub_recorder_b"},
        {"setTabButtonCount", {id(onB(3)), id(0xFFFFFF), n(12)}, Delivery::Directed, {id(3), id(qa(0xFFFFFF)), n(12)},
         "hub_recorder_b"},
        {"setTabButtonInnerText", {id(kAll), id(9), kNullText}, Delivery::Queued, {id(kAll), id(qa(9)), kNullText}},
        {"setTabButtonInfo", {id(onB(3)), id(9), L"text", L"dash \u2014", w(word), w(-1)}, Delivery::Directed,
         {id(3), id(qa(9)), L"text", L"dash \u2014", w(word), w(-1)}, "hub_recorder_b"},
        // Directed by ID: hub_recorder_c answers although its manifest names
        // no interface.
        {"setTabButtonAccText", {id(onC(3)), id(9), L"acc"}, Delivery::Directed, {id(3), id(qa(9)), L"acc"},
         "hub_recorder_c"},
        {"registerPresenceDrawArea", {id(onB(3)), id(kAll)}, Delivery::Directed, {id(3), id(kAll)}, "hub_recorder_b"},
        // These qualify nothing.
        {"updateSystemTrayInfo", {id(onB(3)), L"tray", w(7)}, Delivery::Directed, {id(3), L"tray", w(7)},
         "hub_recorder_b"},
        // A routing ID is never qualified: below 0x1000000 it names plug-in 0.
        {"setHubVisibilityState", {id(3), n(1)}, Delivery::Directed, {id(3), n(1)}, "hub_recorder_c"},
        {"addBadgeToTaskbarIcon", {w(onB(3)), w(2), w(-3), w(word)}, Delivery::Queued,
         {w(onB(3)), w(2), w(-3), w(word)}},
        {"removeBadgeFromTaskbarIcon", {w(-1)}, Delivery::Queued, {w(-1)}},
        {"flashTaskbarIcon", {id(kNobody)}, Delivery::Nowhere, {}, "", "hubID"},
        {"nonInteractiveSessionStateChanged", {id(onB(3)), L"locked", true}, Delivery::Directed,
         {id(3), L"locked", true}, "hub_recorder_b"},
        {"nonInteractiveSessionStateChanged", {id(kAll), kNullText, false}, Delivery::Queued,
         {id(kAll), kNullText, false}},
    };
    checkTable(rows, "IOrvaneHubImpl", "ombrix-host/impl/facade/iorvanehubimpl");
}

TEST_F(HubFacades, AddHubTabRuleKeys)
{
    const HubTabDescriptor tab = tabDescriptor();
    // Full qualified IDs are written as the signed decimal of their 32 bits.
    const std::string hubOfA = std::to_string(static_cast<int32_t>(qa(4)));
    const std::string tabOfB = std::to_string(static_cast<int32_t>(onB(6)));
    setRules("<ui-rules><message name=\"addHubTab\">"
             "<condition hubType=\"everyone\"><action hubID=\"-1\"/></condition>"
             "<condition hubType=\"elsewhere\" tabType=\"tab\"><action hubID=\"" + hubOfA + "\"/></condition>"
             "<condition tabType=\"drop\"><action/></condition>"
             "<condition hubType=\"rewrite\"><action hubType=\"Rewritten\" tabItemID=\"5\" tabType=\"T\""
             " preferredPosition=\" 3x\" onlyDetailView=\"2\" string1=\"not a key\"/></condition>"
             "<condition hubType=\"owned\"><action tabItemID=\"" + tabOfB + "\" onlyDetailView=\"-1\"/></condition>"
             "</message></ui-rules>");
    auto got = [&](const char* plugin, uint32_t hubID, const wchar_t* hubType, uint32_t tabItemID,
                   const wchar_t* tabType, int32_t position = 2, bool onlyDetailView = false) {
        return std::string(plugin) + " " +
               formatArgs(Args{id(hubID), hubType, id(tabItemID), tabType, tab, n(position), onlyDetailView});
    };
    struct Case {
        const wchar_t* hubType;
        const wchar_t* tabType;
        Observed expected;
    };
    const Case cases[] = {
        {L"plain", L"tab", {{got("hub_recorder_b", 3, L"plain", qa(9), L"tab")}, {}}},
        {L"Everyone", L"tab", {{got("hub_recorder_b", 3, L"Everyone", qa(9), L"tab")}, {}}},
        // The rule's -1 turns the directed call into a queued event for every
        // implementer.
        {L"everyone", L"tab",
         {{},
          {got("hub_recorder_a", kAll, L"everyone", qa(9), L"tab"),
           got("hub_recorder_b", kAll, L"everyone", qa(9), L"tab")}}},
        // Both condition keys must match; then the rule names another owner.
        {L"elsewhere", L"other", {{got("hub_recorder_b", 3, L"elsewhere", qa(9), L"other")}, {}}},
        {L"elsewhere", L"tab", {{got("hub_recorder_a", 4, L"elsewhere", qa(9), L"tab")}, {}}},
        {L"plain", L"drop", {}},
        // The rule's tabItemID is qualified after it; the descriptor has no key.
        {L"rewrite", L"tab", {{got("hub_recorder_b", 3, L"Rewritten", qa(5), L"T", 3, true)}, {}}},
        {L"owned", L"tab", {{got("hub_recorder_b", 3, L"owned", onB(6), L"tab", 2, true)}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orvaneutils::toString(c.hubType) + "/" + orvaneutils::toString(c.tabType));
        EXPECT_EQ(observe("addHubTab", {id(onB(3)), c.hubType, id(9), c.tabType, tab, n(2), false}), c.expected);
    }
}

TEST(HubTabDescriptorCopy, FailingOnItsSecondStringThrowsOutOfMemory)
{
    HubTabDescriptor d;
    d.string1 = CComBSTR(L"first");
    d.string2 = CComBSTR(L"second");
    SysAllocFailAfter(1);  // the copy gets its first string, not its second
    HRESULT hr = S_OK;
    try {
        HubTabDescriptor copy(d);
    } catch (const CAtlException& e) {
        hr = e.hr();
    }
    SysAllocFailAfter(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);  // and the first copy is freed: the sanitizer build finds no leak

    HubTabDescriptor empty;
    HubTabDescriptor copy(empty);  // null strings stay null, with nothing to allocate
    EXPECT_EQ(copy.string1.m_str, nullptr);
    EXPECT_EQ(copy.string2.m_str, nullptr);
}

}  // namespace

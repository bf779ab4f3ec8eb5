// IOrvaneHub through the real runtime object and real plug-in libraries:
// every method's delivery and values, the rule keys of addHubTab, and the
// descriptor's copy.
#include "facadeharness.h"
#include "ombrix/iorvanehub.h"

namespace {

using namespace facade_test;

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

TEST_F(Facades, HubMethods)
{
    const HubTabDescriptor tab = tabDescriptor();
    // What the journal shows of it: all 32 bytes, the zero included.
    ASSERT_EQ(format(tab.string1), "b32:74000000610000006200000000000000"
                                   "6e000000610000006d00000065000000");
    const intptr_t word = static_cast<intptr_t>(0x123456789ABCLL);
    const std::vector<Row> rows = {
        {"addHubTab", {id(on('b', 3)), L"main", id(9), L"tab", tab, n(2), true}, Delivery::Directed,
         {id(3), L"main", id(qa(9)), L"tab", tab, n(2), true}, 'b'},
        {"addHubTab", {id(kAll), L"main", id(9), L"tab", tab, n(2), false}, Delivery::Queued,
         {id(kAll), L"main", id(qa(9)), L"tab", tab, n(2), false}},
        {"removeHubTab", {id(on('b', 3)), id(9)}, Delivery::Directed, {id(3), id(qa(9))}, 'b'},
        {"setTabStatus", {id(kAll), id(9), n(-4)}, Delivery::Queued, {id(kAll), id(qa(9)), n(-4)}},
        {"selectHubTab", {id(on('b', 3)), id(9), true, false}, Delivery::Directed, {id(3), id(qa(9)), true, false},
         'b'},
        // A full qualified ID is the owner's and passes unchanged.
        {"setTabReady", {id(on('b', 3)), id(0x1000000)}, Delivery::Directed, {id(3), id(0x1000000)}, 'b'},
        {"setTabButtonCount", {id(on('b', 3)), id(0xFFFFFF), n(12)}, Delivery::Directed,
         {id(3), id(qa(0xFFFFFF)), n(12)}, 'b'},
        {"setTabButtonInnerText", {id(kAll), id(9), kNullText}, Delivery::Queued, {id(kAll), id(qa(9)), kNullText}},
        {"setTabButtonInfo", {id(on('b', 3)), id(9), L"text", L"dash \u2014", w(word), w(-1)}, Delivery::Directed,
         {id(3), id(qa(9)), L"text", L"dash \u2014", w(word), w(-1)}, 'b'},
        // Directed by ID: c answers although its manifest names
        // no interface.
        {"setTabButtonAccText", {id(on('c', 3)), id(9), L"acc"}, Delivery::Directed, {id(3), id(qa(9)), L"acc"},
         'c'},
        {"registerPresenceDrawArea", {id(on('b', 3)), id(kAll)}, Delivery::Directed, {id(3), id(kAll)}, 'b'},
        // These qualify nothing.
        {"updateSystemTrayInfo", {id(on('b', 3)), L"tray", w(7)}, Delivery::Directed, {id(3), L"tray", w(7)},
         'b'},
        // A routing ID is never qualified: below 0x1000000 it names plug-in 0.
        {"setHubVisibilityState", {id(3), n(1)}, Delivery::Directed, {id(3), n(1)}, 'c'},
        {"addBadgeToTaskbarIcon", {w(on('b', 3)), w(2), w(-3), w(word)}, Delivery::Queued,
         {w(on('b', 3)), w(2), w(-3), w(word)}},
        {"removeBadgeFromTaskbarIcon", {w(-1)}, Delivery::Queued, {w(-1)}},
        {"flashTaskbarIcon", {id(kNobody)}, Delivery::NotFound, {}, 0, "hubID"},
        {"nonInteractiveSessionStateChanged", {id(on('b', 3)), L"locked", true}, Delivery::Directed,
         {id(3), L"locked", true}, 'b'},
        {"nonInteractiveSessionStateChanged", {id(kAll), kNullText, false}, Delivery::Queued,
         {id(kAll), kNullText, false}},
    };
    checkRows(rows, "IOrvaneHubImpl", "iorvanehubimpl");
}

TEST_F(Facades, AddHubTabRuleKeys)
{
    const HubTabDescriptor tab = tabDescriptor();
    // Full qualified IDs are written as the signed decimal of their 32 bits.
    const std::string hubOfA = std::to_string(static_cast<int32_t>(qa(4)));
    const std::string tabOfB = std::to_string(static_cast<int32_t>(on('b', 6)));
    setRules("<ui-rules><message name=\"addHubTab\">"
             "<condition hubType=\"everyone\"><action hubID=\"-1\"/></condition>"
             "<condition hubType=\"elsewhere\" tabType=\"tab\"><action hubID=\"" + hubOfA + "\"/></condition>"
             "<condition tabType=\"drop\"><action/></condition>"
             "<condition hubType=\"rewrite\"><action hubType=\"Rewritten\" tabItemID=\"5\" tabType=\"T\""
             " preferredPosition=\" 3x\" onlyDetailView=\"2\" string1=\"not a key\"/></condition>"
             "<condition hubType=\"owned\"><action tabItemID=\"" + tabOfB + "\" onlyDetailView=\"-1\"/></condition>"
             "</message></ui-rules>");
    auto call = [&](const wchar_t* hubType, const wchar_t* tabType) {
        return Args{id(on('b', 3)), hubType, id(9), tabType, tab, n(2), false};
    };
    auto got = [&](uint32_t hubID, const wchar_t* hubType, uint32_t tabItemID, const wchar_t* tabType,
                   int32_t position = 2, bool onlyDetailView = false) {
        return Args{id(hubID), hubType, id(tabItemID), tabType, tab, n(position), onlyDetailView};
    };
    checkRows(
        {
            {"addHubTab", call(L"plain", L"tab"), Delivery::Directed, got(3, L"plain", qa(9), L"tab"), 'b'},
            {"addHubTab", call(L"Everyone", L"tab"), Delivery::Directed, got(3, L"Everyone", qa(9), L"tab"), 'b'},
            // The rule's -1 turns the directed call into a queued event for every
            // implementer.
            {"addHubTab", call(L"everyone", L"tab"), Delivery::Queued, got(kAll, L"everyone", qa(9), L"tab")},
            // Both condition keys must match; then the rule names another owner.
            {"addHubTab", call(L"elsewhere", L"other"), Delivery::Directed, got(3, L"elsewhere", qa(9), L"other"),
             'b'},
            {"addHubTab", call(L"elsewhere", L"tab"), Delivery::Directed, got(4, L"elsewhere", qa(9), L"tab"), 'a'},
            {"addHubTab", call(L"plain", L"drop"), Delivery::Dropped},
            // The rule's tabItemID is qualified after it; the descriptor has no key.
            {"addHubTab", call(L"rewrite", L"tab"), Delivery::Directed, got(3, L"Rewritten", qa(5), L"T", 3, true),
             'b'},
            {"addHubTab", call(L"owned", L"tab"), Delivery::Directed, got(3, L"owned", on('b', 6), L"tab", 2, true),
             'b'},
        },
        "IOrvaneHubImpl", "iorvanehubimpl");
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

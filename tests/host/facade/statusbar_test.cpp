// IOrvaneStatusbar and IOrvaneStatusbarEvents through the real runtime
// object and real plug-in libraries: every method's delivery and values, and
// the rule keys of registerStatusBarPane.
#include "facadeharness.h"
#include "ombrix/iorvanestatusbar.h"
#include "ombrix/iorvanestatusbarevents.h"

namespace {

using namespace facade_test;

TEST_F(Facades, StatusbarMethods)
{
    std::vector<Row> rows;
    auto add = [&](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    add(routedRows(
        "registerStatusBarPane", "statusBarId", [&](uint32_t r) { return Args{id(r), id(9), L"pane", true, w(77)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(9)), L"pane", true, w(77)}; }));
    // A full ID passes unchanged.
    add(routedRows(
        "removeStatusBarPane", "statusBarId", [&](uint32_t r) { return Args{id(r), id(0x05000009)}; },
        [&](uint32_t r) { return Args{id(r), id(0x05000009)}; }));
    add(routedRows(
        "showStatusBarProgress", "statusBarId", [&](uint32_t r) { return Args{id(r), id(9), w(-3), L"busy", true}; },
        [&](uint32_t r) { return Args{id(r), id(qa(9)), w(-3), L"busy", true}; }));
    add(routedRows(
        "hideStatusBarProgress", "statusBarId", [&](uint32_t r) { return Args{id(r), id(9)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(9))}; }));
    checkRows(rows, "IOrvaneStatusbarImpl", "iorvanestatusbarimpl");
}

TEST_F(Facades, StatusbarEventsMethods)
{
    std::vector<Row> rows = {
        {"onStatusbarLoaded", {id(5), w(9)}, Delivery::Queued, {id(qa(5)), w(9)}},
        {"onStatusbarUnloaded", {id(5)}, Delivery::Queued, {id(qa(5))}},
        // Nor is the routing ID qualified: top byte 0 is the plug-in with ID
        // 0, which gets the call by its ID although its manifest names no
        // interface.
        {"OnStatusBarPaneRegistered", {id(9), w(4)}, Delivery::Directed, {id(9), w(4)}, 'c'},
    };
    // The pane report qualifies nothing: a value that looks like a local ID
    // stays as it is.
    auto pane = routedRows(
        "OnStatusBarPaneRegistered", "paneId", [&](uint32_t r) { return Args{id(r), w(4)}; },
        [&](uint32_t r) { return Args{id(r), w(4)}; });
    rows.insert(rows.end(), pane.begin(), pane.end());
    checkRows(rows, "IOrvaneStatusbarEventsImpl", "iorvanestatusbareventsimpl");
}

TEST_F(Facades, RegisterStatusBarPaneRuleKeys)
{
    const Args call = {id(on('b', 1)), id(9), L"pane", false, w(77)};
    const Args unchanged = {id(1), id(qa(9)), L"pane", false, w(77)};
    checkRuleCases(
        {
        {"every action key",
         {{L"buttonMetadata", L"pane"}},
         {{L"statusBarId", std::to_wstring(on('b', 3))}, {L"paneId", L"5"}, {L"buttonMetadata", L"other"},
          {L"isMasterPane", L"2"}},
         {"registerStatusBarPane", call, Delivery::Directed, {id(3), id(qa(5)), L"other", true, w(77)}, 'b'}},
        {"statusBarId -1 queues it for everyone",
         {{L"buttonMetadata", L"pane"}},
         {{L"statusBarId", L"-1"}, {L"isMasterPane", L"1"}},
         {"registerStatusBarPane", call, Delivery::Queued, {id(kAll), id(qa(9)), L"pane", true, w(77)}}},
        {"the condition is case-sensitive", {{L"buttonMetadata", L"Pane"}}, {},
         {"registerStatusBarPane", call, Delivery::Directed, unchanged, 'b'}},
        {"the fifth argument is no key", {{L"value", L"0"}}, {{L"value", L"5"}},
         {"registerStatusBarPane", call, Delivery::Directed, unchanged, 'b'}},
        {"an empty action drops the call", {{L"buttonMetadata", L"pane"}}, {},
         {"registerStatusBarPane", call, Delivery::Dropped}},
        },
        "IOrvaneStatusbarImpl", "iorvanestatusbarimpl");
}

}  // namespace

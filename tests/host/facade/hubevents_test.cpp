// IOrvaneHubEvents through the real runtime object and real plug-in
// libraries: every method's delivery and values.
#include "facadeharness.h"
#include "ombrix/iorvanehubevents.h"
#include "ombrix/orvaneselectioncontext.h"

namespace {

using namespace facade_test;

TEST_F(Facades, HubEventsMethods)
{
    auto context = std::make_shared<OrvaneSelectionContextStruct>();
    const Arg noContext = std::shared_ptr<OrvaneSelectionContextStruct>();
    const std::vector<Row> rows = {
        // Never directed, whatever hubID holds; a local one is qualified.
        {"onHubLoaded", {id(7), L"hub", w(-5)}, Delivery::Queued, {id(qa(7)), L"hub", w(-5)}},
        {"onHubUnloaded", {id(on('b', 7))}, Delivery::Queued, {id(on('b', 7))}},
        // To the tab's creator alone, with its local ID; hubID qualified.
        {"onHubTabSelected", {id(on('b', 18)), id(7)}, Delivery::Directed, {id(18), id(qa(7))}, 'b'},
        {"onHubTabSelected", {id(kAll), id(7)}, Delivery::Queued, {id(kAll), id(qa(7))}},
        {"onHubTabSelected", {id(kNobody), id(7)}, Delivery::NotFound, {}, 0, "tabItemID"},
        {"onHubTabDeselected", {id(on('c', 18)), id(on('b', 7))}, Delivery::Directed, {id(18), id(on('b', 7))}, 'c'},
        {"onTabAreaRegistered", {id(on('b', 18)), id(7), w(0x123456789ABCLL), w(-1)}, Delivery::Directed,
         {id(18), id(qa(7)), w(0x123456789ABCLL), w(-1)}, 'b'},
        // The receiver shares the caller's object.
        {"onSelectionContextRequested", {id(on('b', 18)), id(7), context}, Delivery::Directed,
         {id(18), id(qa(7)), context}, 'b'},
        {"onSelectionContextRequested", {id(kAll), id(7), noContext}, Delivery::Queued,
         {id(kAll), id(qa(7)), noContext}},
        {"onRegisteredPresenceDrawArea", {id(on('b', 2)), id(7), w(1)}, Delivery::Directed, {id(2), id(qa(7)), w(1)},
         'b'},
        {"onRegisteredPresenceDrawArea", {id(kNobody), id(7), w(1)}, Delivery::NotFound, {}, 0, "presenceAreaID"},
    };
    checkRows(rows, "IOrvaneHubEventsImpl", "iorvanehubeventsimpl");
}

}  // namespace

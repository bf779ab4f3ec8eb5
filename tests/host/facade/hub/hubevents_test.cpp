// IOrvaneHubEvents through the real runtime object and real plug-in
// libraries: every method's delivery and values.
#include "hubfixture.h"
#include "ombrix/iorvanehubevents.h"
#include "ombrix/orvaneselectioncontext.h"

namespace {

using namespace hub_test;

TEST_F(HubFacades, HubEventsMethods)
{
    auto context = std::make_shared<OrvaneSelectionContextStruct>();
    const Arg noContext = std::shared_ptr<OrvaneSelectionContextStruct>();
    const std::vector<Row> rows = {
        // Never directed, whatever hubID holds; a local one is qualified.
        {"onHubLoaded", {id(7), L"hub", w(-5)}, Delivery::Queued, {id(qa(7)), L"hub", w(-5)}},
        {"onHubUnloaded", {id(onB(7))}, Delivery::Queued, {id(onB(7))}},
        // To the tab's creator alone, with its local ID; hubID qualified.
        {"onHubTabSelected", {id(onB(18)), id(7)}, Delivery::Directed, {id(18), id(qa(7))}, "hub_recorder_b"},
        {"onHubTabSelected", {id(kAll), id(7)}, Delivery::Queued, {id(kAll), id(qa(7))}},
        {"onHubTabSelected", {id(kNobody), id(7)}, Delivery::Nowhere, {}, "", "tabItemID"},
        {"onHubTabDeselected", {id(onC(18)), id(onB(7))}, Delivery::Directed, {id(18), id(onB(7))}, "hub_recorder_c"},
        {"onTabAreaRegistered", {id(onB(18)), id(7), w(0x123456789ABCLL), w(-1)}, Delivery::Directed,
         {id(18), id(qa(7)), w(0x123456789ABCLL), w(-1)}, "hub_recorder_b"},
        // The receiver shares the caller's object.
        {"onSelectionContextRequested", {id(onB(18)), id(7), context}, Delivery::Directed, {id(18), id(qa(7)), context},
         "hub_recorder_b"},
        {"onSelectionContextRequested", {id(kAll), id(7), noContext}, Delivery::Queued, {id(kAll), id(qa(7)), noContext}},
        {"onRegisteredPresenceDrawArea", {id(onB(2)), id(7), w(1)}, Delivery::Directed, {id(2), id(qa(7)), w(1)},
         "hub_recorder_b"},
        {"onRegisteredPresenceDrawArea", {id(kNobody), id(7), w(1)}, Delivery::Nowhere, {}, "", "presenceAreaID"},
    };
    checkTable(rows, "IOrvaneHubEventsImpl", "ombrix-host/impl/facade/iorvanehubeventsimpl");
}

}  // namespace

// IOrvaneSearchAreaEvents through the real runtime object and real plug-in
// libraries: every method's delivery and values.
#include "hubfixture.h"
#include "ombrix/iorvanesearchareaevents.h"

namespace {

using namespace hub_test;

// IDs passed with id() route the call: onB(7) is (idB << 24) | 7, so b alone gets 7, inside the
// call. kAll turns the same method into a queued event for a and b, and kNobody has a top byte
// that finds no plug-in. Arguments passed with w() never route, even when they hold onB(7).
TEST_F(HubFacades, SearchAreaEventsMethods)
{
    auto payload = std::make_shared<int>(1);
    const Arg noPayload = std::shared_ptr<void>();
    // The last field of a Nowhere row is matched literally inside the log message, so its spelling
    // counts: searchAreaID for onSearchboxAction, searchAreaId for the other methods that have
    // such a row.
    const std::vector<Row> rows = {
        // To the box's owner alone, with its local ID, sharing the object.
        {"onSearchboxSelection", {id(onB(7)), payload}, Delivery::Directed, {id(7), payload}, "hub_recorder_b"},
        {"onSearchboxAction", {id(kNobody), payload}, Delivery::Nowhere, {}, "", "searchAreaID"},
        {"onSearchboxAction", {id(kAll), payload}, Delivery::Queued, {id(kAll), payload}},
        {"onSearchboxFocus", {id(kAll), true}, Delivery::Queued, {id(kAll), true}},
        {"onSearchboxFocus", {id(kNobody), true}, Delivery::Nowhere, {}, "", "searchAreaId"},
        {"onSearchboxOverlayDisplayed", {id(onB(7)), false}, Delivery::Directed, {id(7), false}, "hub_recorder_b"},
        {"onSearchboxPreEscapePressed", {id(onB(7))}, Delivery::Directed, {id(7)}, "hub_recorder_b"},
        {"onSearchboxPreEscapePressed", {id(kNobody)}, Delivery::Nowhere, {}, "", "searchAreaId"},
        // Top byte 0 is plug-in 0, not the caller.
        {"onSearchboxEscapePressed", {id(9), false}, Delivery::Directed, {id(9), false}, "hub_recorder_c"},
        {"onSearchboxOverlaySelection", {id(onB(7)), noPayload}, Delivery::Directed, {id(7), noPayload},
         "hub_recorder_b"},
        {"onSearchboxPreActionEnter", {id(qa(7)), payload}, Delivery::Directed, {id(7), payload}, "hub_recorder_a"},
        // Queued whatever the values hold; -1 is a value like any other.
        {"onSearchBoxInserted", {w(onB(7)), L"inserted", kNullText}, Delivery::Queued,
         {w(onB(7)), L"inserted", kNullText}},
        {"onSearchBoxRemoved", {w(-1)}, Delivery::Queued, {w(-1)}},
        {"onSearchOverlayButtonClicked", {w(1), w(-2), payload}, Delivery::Queued, {w(1), w(-2), payload}},
        {"onSearchboxTextChanged", {w(onB(7)), payload}, Delivery::Queued, {w(onB(7)), payload}},
        {"onCallButtonClicked", {w(5), noPayload}, Delivery::Queued, {w(5), noPayload}},
        {"onCallButtonFocus", {id(onB(7)), true}, Delivery::Directed, {id(7), true}, "hub_recorder_b"},
        {"onCallButtonFocus", {id(kNobody), true}, Delivery::Nowhere, {}, "", "searchAreaId"},
        {"ShowLinesList", {}, Delivery::Broadcast, {}},
        {"HideLinesList", {}, Delivery::Broadcast, {}},
        {"onSearchboxKeyDownAction", {w(onB(7)), w(2), w(3)}, Delivery::Queued, {w(onB(7)), w(2), w(3)}},
    };
    // For the Nowhere rows these names become the expected origin of the record, for example
    // function IOrvaneSearchAreaEventsImpl::onSearchboxAction in file iorvanesearchareaeventsimpl,
    // the part after the last slash. Exactly one such record must be written per call, so a second
    // one fails the row as a missing one does.
    checkTable(rows, "IOrvaneSearchAreaEventsImpl", "ombrix-host/impl/facade/iorvanesearchareaeventsimpl");
}

}  // namespace

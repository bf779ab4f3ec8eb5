// IOrvaneSearchAreaEvents through the real runtime object and real plug-in
// libraries: every method's delivery and values.
#include "facadeharness.h"
#include "ombrix/iorvanesearchareaevents.h"

namespace {

using namespace facade_test;

// Two kinds of event meet here. Those whose first argument is an ID are routed by its top byte,
// with -1 queued for everyone. Those whose first argument is a plain word are queued whatever it
// holds.
TEST_F(Facades, SearchAreaEventsMethods)
{
    // A live object, so a row that passes it on can be told from one that passes an empty pointer.
    auto payload = std::make_shared<int>(1);
    const Arg noPayload = std::shared_ptr<void>();
    // The same number shows both kinds: on('b', 7) as an ID reaches b alone and arrives as 7,
    // while as a word it is queued and arrives whole. In a NotFound row the last string is the
    // name of the ID parameter, spelled searchAreaID for onSearchboxAction and searchAreaId for
    // the other events.
    const std::vector<Row> rows = {
        // To the box's owner alone, with its local ID, sharing the object.
        {"onSearchboxSelection", {id(on('b', 7)), payload}, Delivery::Directed, {id(7), payload}, 'b'},
        {"onSearchboxAction", {id(kNobody), payload}, Delivery::NotFound, {}, 0, "searchAreaID"},
        {"onSearchboxAction", {id(kAll), payload}, Delivery::Queued, {id(kAll), payload}},
        {"onSearchboxFocus", {id(kAll), true}, Delivery::Queued, {id(kAll), true}},
        {"onSearchboxFocus", {id(kNobody), true}, Delivery::NotFound, {}, 0, "searchAreaId"},
        {"onSearchboxOverlayDisplayed", {id(on('b', 7)), false}, Delivery::Directed, {id(7), false}, 'b'},
        {"onSearchboxPreEscapePressed", {id(on('b', 7))}, Delivery::Directed, {id(7)}, 'b'},
        {"onSearchboxPreEscapePressed", {id(kNobody)}, Delivery::NotFound, {}, 0, "searchAreaId"},
        // Top byte 0 is plug-in 0, not the caller.
        {"onSearchboxEscapePressed", {id(9), false}, Delivery::Directed, {id(9), false}, 'c'},
        {"onSearchboxOverlaySelection", {id(on('b', 7)), noPayload}, Delivery::Directed, {id(7), noPayload},
         'b'},
        {"onSearchboxPreActionEnter", {id(qa(7)), payload}, Delivery::Directed, {id(7), payload}, 'a'},
        // Queued whatever the values hold; -1 is a value like any other.
        {"onSearchBoxInserted", {w(on('b', 7)), L"inserted", kNullText}, Delivery::Queued,
         {w(on('b', 7)), L"inserted", kNullText}},
        {"onSearchBoxRemoved", {w(-1)}, Delivery::Queued, {w(-1)}},
        {"onSearchOverlayButtonClicked", {w(1), w(-2), payload}, Delivery::Queued, {w(1), w(-2), payload}},
        {"onSearchboxTextChanged", {w(on('b', 7)), payload}, Delivery::Queued, {w(on('b', 7)), payload}},
        {"onCallButtonClicked", {w(5), noPayload}, Delivery::Queued, {w(5), noPayload}},
        {"onCallButtonFocus", {id(on('b', 7)), true}, Delivery::Directed, {id(7), true}, 'b'},
        {"onCallButtonFocus", {id(kNobody), true}, Delivery::NotFound, {}, 0, "searchAreaId"},
        {"ShowLinesList", {}, Delivery::Broadcast, {}},
        {"HideLinesList", {}, Delivery::Broadcast, {}},
        {"onSearchboxKeyDownAction", {w(on('b', 7)), w(2), w(3)}, Delivery::Queued, {w(on('b', 7)), w(2), w(3)}},
    };
    // The rows are sent by plug-in a, which is why the ID qa(7) comes back to the caller itself.
    checkRows(rows, "IOrvaneSearchAreaEventsImpl", "iorvanesearchareaeventsimpl");
}

}  // namespace

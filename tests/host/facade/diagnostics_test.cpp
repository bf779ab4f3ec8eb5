// IOrvaneDiagnostics and IOrvaneDiagnosticsEvents through the real runtime
// object and real plug-in libraries: every method's delivery and values, and
// which mixin answers which IID.
#include "facadeharness.h"
#include "impl/runtime/iombriximpl.h"
#include "ombrix/iorvanediagnostics.h"
#include "ombrix/iorvanediagnosticsevents.h"
#include "ombrix/iorvanehub.h"
#include "ombrix/iorvanehubevents.h"
#include "ombrix/iorvanesearcharea.h"
#include "ombrix/iorvanesearchareaevents.h"

namespace {

using namespace facade_test;

TEST_F(Facades, DiagnosticsMethods)
{
    // All queued: the ID is qualified and never routes.
    const std::vector<Row> rows = {
        {"addUpdateServerHealth", {id(4), L"server", L"", kNullText, w(-1)}, Delivery::Queued,
         {id(qa(4)), L"server", L"", kNullText, w(-1)}},
        {"removeServerHealth", {id(4)}, Delivery::Queued, {id(qa(4))}},  // never added: forwarded all the same
        {"removeServerHealth", {id(on('b', 4))}, Delivery::Queued, {id(on('b', 4))}},
        {"InsertHubStatusbar", {id(0), w(77), L"bar"}, Delivery::Queued, {id(qa(0)), w(77), L"bar"}},
        {"RemoveHubStatusbar", {id(kAll)}, Delivery::Queued, {id(kAll)}},
    };
    checkRows(rows, "IOrvaneDiagnosticsImpl", "iorvanediagnosticsimpl");

    // Two updates of one entry arrive as two calls, in order.
    size_t first = journal.entries().size();
    for (const wchar_t* value : {L"first", L"second"}) {
        Args update = {id(4), value, kNullText, kNullText, w(0)};
        ASSERT_EQ(call('a', "addUpdateServerHealth", update), S_OK);
    }
    pumpUntilIdle();
    std::vector<std::string> got;
    auto entries = journal.entries();
    for (size_t i = first; i < entries.size(); ++i)
        if (entries[i].event == "addUpdateServerHealth")
            got.push_back(letter(entries[i].plugin) + " " + entries[i].args);
    auto line = [&](char plugin, const wchar_t* value) {
        return std::string(1, plugin) + " " + formatArgs(Args{id(qa(4)), value, kNullText, kNullText, w(0)});
    };
    EXPECT_EQ(got, (std::vector<std::string>{line('a', L"first"), line('b', L"first"),
                                             line('a', L"second"), line('b', L"second")}));
}

TEST_F(Facades, EachInterfaceIdYieldsItsOwnMixin)
{
    ASSERT_TRUE(runtime);
    auto* impl = static_cast<IOmbrixImpl*>(runtime.p);
    const std::pair<const IID*, void*> expected[] = {
        {&IID_IOrvaneHub, static_cast<IOrvaneHub*>(impl)},
        {&IID_IOrvaneHubEvents, static_cast<IOrvaneHubEvents*>(impl)},
        {&IID_IOrvaneDiagnostics, static_cast<IOrvaneDiagnostics*>(impl)},
        {&IID_IOrvaneDiagnosticsEvents, static_cast<IOrvaneDiagnosticsEvents*>(impl)},
        {&IID_IOrvaneSearchArea, static_cast<IOrvaneSearchArea*>(impl)},
        {&IID_IOrvaneSearchAreaEvents, static_cast<IOrvaneSearchAreaEvents*>(impl)},
    };
    for (const auto& [iid, mixin] : expected) {
        SCOPED_TRACE(orvaneutils::toString(StringFromGUID(*iid)));
        void* through = nullptr;
        ASSERT_EQ(runtime->QueryInterface(*iid, &through), S_OK);
        EXPECT_EQ(through, mixin);
        static_cast<IUnknown*>(through)->Release();
    }
    // The diagnostics events' IID is its own, so the hub events' IID never
    // yields its mixin.
    EXPECT_NE(IID_IOrvaneDiagnosticsEvents, IID_IOrvaneHubEvents);
    EXPECT_NE(static_cast<void*>(static_cast<IOrvaneDiagnosticsEvents*>(impl)),
              static_cast<void*>(static_cast<IOrvaneHubEvents*>(impl)));
}

}  // namespace

// A host with three chrome recorder plug-ins (chrome_recorder.cpp), for the
// status bar, shell menu and options window facade tests.
//
// chrome_c, chrome_a and chrome_b are core plug-ins, in that order, so chrome_c
// has the plug-in ID 0 and the caller, chrome_a, a non-zero one (a
// qualification with 0 would change nothing). The manifests of chrome_a and
// chrome_b name the six interfaces; chrome_c's names none, so it receives
// only calls directed at it by ID. The tests make their calls as chrome_a,
// through the caller parts that library hands out, and read the journal.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "teststart.h"
#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "ombrix/iorvaneoptionswindow.h"
#include "ombrix/iorvaneoptionswindowtab.h"
#include "ombrix/iorvaneshellmenu.h"
#include "ombrix/iorvaneshellmenuevents.h"
#include "ombrix/iorvanestatusbar.h"
#include "ombrix/iorvanestatusbarevents.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace chrome_test {

using namespace ombrix_test;

inline const std::string chromeA = OMBRIX_PLUGIN_CHROME_A;
inline const std::string chromeB = OMBRIX_PLUGIN_CHROME_B;
inline const std::string chromeC = OMBRIX_PLUGIN_CHROME_C;

constexpr uint32_t kAll = 0xFFFFFFFFu;

// Argument texts as the recorders journal them.
inline std::string id(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}
inline std::string quoted(const char* text) { return std::string("\"") + text + "\""; }
inline std::string address(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}
inline std::string itemList(const std::shared_ptr<ShellMenuItemList>& items)
{
    if (!items) return "null";
    std::string out = "list@" + address(items.get()) + "[";
    for (size_t i = 0; i < items->size(); ++i)
        out += (i ? "," : "") + ((*items)[i] ? id((*items)[i]->commandId) : std::string("null"));
    return out + "]";
}
inline std::string join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ",") + part;
    return out;
}

// An item list that owns its records, as the SDK asks: they are freed with
// the list, whoever lets go of it last.
inline std::shared_ptr<ShellMenuItemList> makeItems(std::initializer_list<uint32_t> commandIds, bool withNullEntry = false)
{
    auto* list = new ShellMenuItemList;
    for (uint32_t commandId : commandIds) list->push_back(new ShellMenuItemRecord{commandId});
    if (withNullEntry) list->push_back(nullptr);
    return std::shared_ptr<ShellMenuItemList>(list, [](ShellMenuItemList* doomed) {
        for (ShellMenuItemRecord* record : *doomed) delete record;
        delete doomed;
    });
}

// Where the receivers' lines of one method fell: "<plugin> <arguments>" in
// journal order, split at the caller's "returned:" line.
struct Observed {
    std::vector<std::string> during;  // inside the caller's call
    std::vector<std::string> after;   // after it had returned
    bool operator==(const Observed&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Observed& o)
{
    out << "during {";
    for (const auto& line : o.during) out << " [" << line << "]";
    out << " } after {";
    for (const auto& line : o.after) out << " [" << line << "]";
    return out << " }";
}

// One method of a routed interface (directed by its first argument):
// `call(route)` makes it with that routing ID; `args(route)` is what a
// receiver journals when it gets `route` as the routing ID.
struct RoutedMethod {
    const char* method;
    const char* routeName;
    std::function<void(uint32_t route)> call;
    std::function<std::string(uint32_t route)> args;
};

class ChromeFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginSpec c(chromeC, true), a(chromeA, true), b(chromeB, true);
        a.iids = b.iids = {"{D37013FD-C1BD-4DD0-9F49-101ADC10ED64}", "{4AC75523-4C3F-4E3C-BA0A-25DB955042E7}",
                           "{8488C14F-3F34-4A35-B9FF-B52D0715DFBC}", "{309D16E0-4D98-4281-AE68-A46A4E57C80A}",
                           "{0FFC4063-0234-4001-A278-E38E8AF2064D}", "{A62F0A4D-64C7-43EB-8BD2-73C1356CDC60}"};
        host = startTestHost(dir, {c, a, b});
        ASSERT_NE(host, nullptr);
        idA = pluginId(chromeA);
        idB = pluginId(chromeB);
        idC = pluginId(chromeC);
        ASSERT_EQ(idC, 0u);
        ASSERT_NE(idA, 0u);
        callerParts = loadedSymbol<void* (*)(const GUID*)>(chromeA, "FacadeRecorderCaller");
        ASSERT_NE(callerParts, nullptr);
    }
    void TearDown() override
    {
        if (host) unInitializeOmbrix(host);
    }

    uint32_t pluginId(const std::string& library)
    {
        return pluginIdOf(host, library);
    }
    // chrome_a's caller part for I: calls made through it come from chrome_a.
    template <class I>
    I* fromA(const IID& iid)
    {
        return static_cast<I*>(callerParts(&iid));
    }
    uint32_t qa(uint32_t local) const { return (idA << 24) | local; }
    uint32_t onB(uint32_t local) const { return (idB << 24) | local; }

    // Makes the call, serves the UI loop until it is idle, and tells where
    // the receivers' lines of `method` fell.
    Observed observe(const std::string& method, const std::function<void()>& call)
    {
        size_t first = journal.entries().size();
        call();
        pumpUntilIdle();
        auto entries = journal.entries();
        Observed seen;
        bool returned = false, called = false;
        for (size_t i = first; i < entries.size(); ++i) {
            const JournalEntry& e = entries[i];
            if (e.plugin == "chrome_a" && e.event == "calls:" + method) called = true;
            if (e.plugin == "chrome_a" && e.event == "returned:" + method) returned = true;
            if (e.event != method) continue;
            EXPECT_TRUE(e.onUiThread) << e.plugin << " " << method;
            (returned ? seen.after : seen.during).push_back(e.plugin + " " + e.args);
        }
        EXPECT_TRUE(called && returned) << method << " was not made through chrome_a";
        return seen;
    }
    static Observed directedTo(const std::string& plugin, const std::string& args) { return {{plugin + " " + args}, {}}; }
    static Observed queuedForAll(const std::string& args) { return {{}, {"chrome_a " + args, "chrome_b " + args}}; }
    static Observed broadcastToAll(const std::string& args) { return {{"chrome_a " + args, "chrome_b " + args}, {}}; }

    // Directed at chrome_b: only chrome_b, with the local routing ID, inside
    // the call. -1: chrome_a and chrome_b after the call. A top byte that
    // names no plug-in: nobody, and the level-2 record naming the routing
    // argument, from the method's own function and source file (the log
    // record keeps the file's base name).
    void checkRouted(const RoutedMethod& m, const char* implName, const char* sourceBaseName)
    {
        SCOPED_TRACE(m.method);
        // Each expectation is built after its call: `args` may read what the
        // call left behind.
        Observed seen = observe(m.method, [&] { m.call(onB(1)); });
        EXPECT_EQ(seen, directedTo("chrome_b", m.args(1)));
        seen = observe(m.method, [&] { m.call(kAll); });
        EXPECT_EQ(seen, queuedForAll(m.args(kAll)));

        qel::LogCapture capture;
        EXPECT_EQ(observe(m.method, [&] { m.call(0x7E000001u); }), Observed{});
        const std::string message =
            std::string("m_pluginContainer->getPluginById((") + m.routeName + " >> 24)) returned NULL";
        size_t found = 0;
        for (const auto& r : capture.records())
            found += r.level == 2 && r.message == message && r.function == std::string(implName) + "::" + m.method &&
                     r.file == sourceBaseName;
        EXPECT_EQ(found, 1u) << message;
    }

    // Sets the container's live rules of one method: one condition, one action.
    void setRule(const std::wstring& method, const UiRuleAttributes& condition, const UiRuleAttributes& action)
    {
        (*host->container()->getConditionMethodMap())[method] = {condition};
        (*host->container()->getActionMethodMap())[method] = {action};
    }

    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
    Ombrix* host = nullptr;
    uint32_t idA = 0, idB = 0, idC = 0;
    void* (*callerParts)(const GUID*) = nullptr;
};

}  // namespace chrome_test

// The one harness of the facade tests: a host with three facade recorder
// plug-ins (tests/plugins/facaderecorder.h), calls made from inside them, and
// what each recorder received, where, and when.
//
// facade_c, facade_a and facade_b are core plug-ins, loaded in that order, so
// facade_c has the plug-in ID 0 and the caller, facade_a, a non-zero one (a
// qualification with 0 would change nothing). By default the manifests of a
// and b name every facade interface and c's names none: c receives only calls
// directed at it by ID, since QueryInterface alone decides a directed call's
// target. Plug-ins are named by their letter: 'a', 'b', 'c'.
//
// A Row is one call from a, with the arguments every receiver must see and
// how it is delivered (Delivery); checkRows runs a table of them, checks the
// records each call writes, and makes each call again from a second thread,
// which the runtime must refuse. The journal's lines are read back as
// "<plugin> <event> <arguments>" (lines()), the events those of
// facaderecorder.h: a method's name for a call received, "calls:<method>",
// "returned:<method>" and "threw:<method>" around a call made.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "facaderecorder.h"
#include "impl/runtime/facade/runtimefacades.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "teststart.h"
#include "testsupport.h"

namespace facade_test {

using namespace ombrix_test;
using facade_recorder::answerOf;
using facade_recorder::Arg;
using facade_recorder::Args;
using facade_recorder::format;
using facade_recorder::formatArgs;

constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint32_t kNobody = 0x7E000001u;  // a top byte that names no plug-in

// Arguments of an exact parameter type.
inline Arg id(uint32_t v) { return v; }
inline Arg n(int32_t v) { return v; }
inline Arg w(intptr_t v) { return v; }
inline Arg uw(uintptr_t v) { return v; }
inline Arg text(const wchar_t* v) { return v; }
inline const Arg kNullText = static_cast<const wchar_t*>(nullptr);

// An interface's IID as a manifest names it.
inline std::string iidText(const IID& iid) { return orvaneutils::toString(StringFromGUID(iid)); }
// Every facade interface the runtime answers.
inline std::vector<std::string> everyFacade()
{
    std::vector<std::string> out;
    RuntimeFacades::forEachMixin([&]<class Mixin>() {
        if constexpr (!std::is_same_v<Mixin, facade::EndOfMixins>) out.push_back(iidText(Mixin::iid));
    });
    return out;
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

enum class Delivery {
    Directed,   // to `to` alone, inside the call
    Queued,     // to a and b (the implementers, the caller included), after the call
    Broadcast,  // to a and b, inside the call
    NotFound,   // to nobody; the not-found record names `routeName`
    Dropped,    // to nobody, without a record (a rule dropped it)
};

// One facade call from a: the method, its arguments in order, how it is
// delivered and what every receiver gets.
struct Row {
    const char* method;
    Args args;
    Delivery delivery;
    Args received = {};
    char to = 0;                 // Directed: the receiving plug-in
    const char* routeName = "";  // NotFound: the routing argument's name in the record
    // In place of `received`, where a receiver's text must be spelt out (the
    // records of a shared list, which the call itself changes).
    std::string receivedText = {};
    // The mark of the recorder whose answer the out-pointers' variables hold
    // after the call (0: no out-pointer to check).
    int answeredBy = 0;
};

inline std::string notFoundMessage(const std::string& routeName)
{
    return "m_pluginContainer->getPluginById((" + routeName + " >> 24)) returned NULL";
}

// Sets every out-pointer argument's variable to a value no recorder writes,
// or tells whether each holds recorder `mark`'s answer.
inline void clearAnswers(const Args& args)
{
    for (const Arg& arg : args) {
        if (auto p = std::get_if<int32_t*>(&arg)) **p = answerOf<int32_t>(0);
        if (auto p = std::get_if<uint32_t*>(&arg)) **p = answerOf<uint32_t>(0);
        if (auto p = std::get_if<intptr_t*>(&arg)) **p = answerOf<intptr_t>(0);
    }
}
inline bool hasOutPointers(const Args& args)
{
    for (const Arg& arg : args)
        if (std::holds_alternative<int32_t*>(arg) || std::holds_alternative<uint32_t*>(arg) ||
            std::holds_alternative<intptr_t*>(arg))
            return true;
    return false;
}
inline bool holdAnswersOf(const Args& args, int mark)
{
    bool all = true;
    for (const Arg& arg : args) {
        if (auto p = std::get_if<int32_t*>(&arg)) all = all && **p == answerOf<int32_t>(mark);
        if (auto p = std::get_if<uint32_t*>(&arg)) all = all && **p == answerOf<uint32_t>(mark);
        if (auto p = std::get_if<intptr_t*>(&arg)) all = all && **p == answerOf<intptr_t>(mark);
    }
    return all;
}

// What each plug-in's manifest lists.
struct Manifests {
    std::vector<std::string> a = everyFacade();
    std::vector<std::string> b = everyFacade();
    std::vector<std::string> c;
};

class FacadeHarness : public ::testing::Test {
protected:
    void SetUp() override { qel::setLogLevels("*=6"); }
    void TearDown() override
    {
        runtime.Release();
        if (host) unInitializeOmbrix(host);
    }

    // Starts c, a and b, in that order, as core plug-ins.
    void start(const Manifests& manifests = {})
    {
        PluginSpec c(OMBRIX_PLUGIN_FACADE_C, true), a(OMBRIX_PLUGIN_FACADE_A, true), b(OMBRIX_PLUGIN_FACADE_B, true);
        a.iids = manifests.a;
        b.iids = manifests.b;
        c.iids = manifests.c;
        host = startTestHost(dir, {c, a, b});
        ASSERT_NE(host, nullptr);
        runtime = host->getIOmbrix();
        implementers.clear();
        for (const auto& [plugin, spec] : {std::pair<char, const PluginSpec*>{'c', &c}, {'a', &a}, {'b', &b}})
            if (!spec->iids.empty()) implementers.push_back(plugin);
        for (char plugin : {'a', 'b', 'c'}) {
            const std::string& library = libraries[index(plugin)];
            ids[index(plugin)] = pluginIdOf(host, library);
            calls[index(plugin)] = loadedSymbol<facade_recorder::CallFn>(library, facade_recorder::kCallSymbol);
            ASSERT_NE(calls[index(plugin)], nullptr);
        }
        // Each test case is a process of its own: the manifests get IDs 0, 1, 2.
        ASSERT_EQ(pluginId('c'), 0u);
        ASSERT_EQ(pluginId('a'), 1u);
        ASSERT_EQ(pluginId('b'), 2u);
        ASSERT_TRUE(host->container()->allPluginsInitialised());
    }

    static size_t index(char plugin) { return static_cast<size_t>(plugin - 'a'); }
    uint32_t pluginId(char plugin) const { return ids[index(plugin)]; }
    // `local` qualified with the plug-in ID of `plugin`.
    uint32_t on(char plugin, uint32_t local) const { return (pluginId(plugin) << 24) | local; }
    // `local` qualified with the caller's plug-in ID.
    uint32_t qa(uint32_t local) const { return on('a', local); }

    // What the receivers of a call to one plug-in, or to every implementer
    // in the container's order, write.
    static Observed directedTo(char plugin, const std::string& received)
    {
        return {{std::string(1, plugin) + " " + received}, {}};
    }
    static Observed directedTo(char plugin, const Args& received) { return directedTo(plugin, formatArgs(received)); }
    Observed queuedForAll(const std::string& received) const { return {{}, byImplementers(received)}; }
    Observed queuedForAll(const Args& received) const { return queuedForAll(formatArgs(received)); }
    Observed broadcastToAll(const std::string& received) const { return {byImplementers(received), {}}; }
    Observed broadcastToAll(const Args& received) const { return broadcastToAll(formatArgs(received)); }
    std::vector<std::string> byImplementers(const std::string& received) const
    {
        std::vector<std::string> out;
        for (char plugin : implementers) out.push_back(std::string(1, plugin) + " " + received);
        return out;
    }
    Observed expectedFor(const Row& row) const
    {
        const std::string received = row.receivedText.empty() ? formatArgs(row.received) : row.receivedText;
        switch (row.delivery) {
        case Delivery::Directed: return directedTo(row.to, received);
        case Delivery::Queued: return queuedForAll(received);
        case Delivery::Broadcast: return broadcastToAll(received);
        case Delivery::NotFound:
        case Delivery::Dropped: break;
        }
        return {};
    }
    // The journal of one call by `caller` (lines()), each receiver writing `received`.
    static std::vector<std::string> expectedLines(Delivery delivery, char caller, const std::string& method,
                                                  const std::string& received, const std::vector<char>& receivers)
    {
        const std::string who(1, caller);
        std::vector<std::string> out{who + " calls:" + method};
        if (delivery == Delivery::Queued) out.push_back(who + " returned:" + method);
        for (char r : receivers)
            out.push_back(std::string(1, r) + " " + method + (received.empty() ? "" : " " + received));
        if (delivery != Delivery::Queued) out.push_back(who + " returned:" + method);
        return out;
    }

    // The three paths of a method routed by its first argument: directed at
    // b's object 1 (b gets 1), for every implementer (-1: queued, or at once
    // for a method with an out-pointer), and at an owner that does not exist.
    std::vector<Row> routedRows(const char* method, const char* routeName,
                                const std::function<Args(uint32_t route)>& args,
                                const std::function<Args(uint32_t route)>& received,
                                Delivery forAll = Delivery::Queued) const
    {
        return {{method, args(on('b', 1)), Delivery::Directed, received(1), 'b'},
                {method, args(kAll), forAll, received(kAll)},
                {method, args(kNobody), Delivery::NotFound, {}, 0, routeName}};
    }

    // Makes the call from inside `plugin`'s library; its exception passes through.
    HRESULT call(char plugin, const std::string& method, const Args& args)
    {
        return calls[index(plugin)](method.c_str(), args);
    }

    // Makes the call from `from`, serves the UI loop until it is idle, and
    // tells where the receivers' lines of `method` fell.
    Observed observe(const std::string& method, const Args& args, char from = 'a')
    {
        size_t first = journalSize();
        EXPECT_EQ(call(from, method, args), S_OK) << method;
        pumpUntilIdle();
        auto entries = journal.entries();
        Observed seen;
        bool called = false, returned = false;
        const std::string caller = plugin(from);
        for (size_t i = first; i < entries.size(); ++i) {
            const JournalEntry& e = entries[i];
            if (e.plugin == caller && e.event == "calls:" + method) {
                called = true;
                continue;
            }
            if (e.plugin == caller && e.event == "returned:" + method) {
                returned = true;
                continue;
            }
            if (e.event != method) {
                ADD_FAILURE() << "besides " << method << ": " << e.plugin << " " << e.event << " " << e.args;
                continue;
            }
            EXPECT_TRUE(e.onUiThread) << e.plugin << " " << method;
            (returned ? seen.after : seen.during).push_back(letter(e.plugin) + " " + e.args);
        }
        EXPECT_TRUE(called && returned) << method << " did not return through " << caller;
        return seen;
    }

    // Every row of one interface's table, each made from a: who received
    // what, and when; the enqueue record of a queued call (naming the caller)
    // and no other; the not-found record of a call that reached no owner, from
    // the method's own function and source file (the records keep the file's
    // base name); no record at level 2 or lower besides. Then the same call
    // from a second thread: refused, and nobody hears of it.
    void checkRows(const std::vector<Row>& rows, const std::string& implName, const std::string& sourceFile)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.method << "(" << formatArgs(row.args) << ")");
            qel::LogCapture capture;
            clearAnswers(row.args);
            EXPECT_EQ(observe(row.method, row.args), expectedFor(row));
            if (row.answeredBy) {
                EXPECT_TRUE(holdAnswersOf(row.args, row.answeredBy)) << "not answered by " << row.answeredBy;
            }
            if (row.delivery == Delivery::NotFound || row.delivery == Delivery::Dropped) {
                EXPECT_TRUE(holdAnswersOf(row.args, 0)) << "an out-pointer was written";
            }
            const std::string function = implName + "::" + row.method;
            size_t enqueued = 0, notFound = 0;
            for (const auto& r : capture.records()) {
                if (r.message.find("Enqueuing event - CallerPluginID=") != std::string::npos) {
                    EXPECT_EQ(r.level, 6);
                    EXPECT_EQ(r.message, "Enqueuing event - CallerPluginID=" + std::to_string(pluginId('a')));
                    EXPECT_EQ(r.function, function);
                    EXPECT_EQ(r.file, sourceFile);
                    ++enqueued;
                } else if (r.message == notFoundMessage(row.routeName)) {
                    EXPECT_EQ(r.level, 2);
                    EXPECT_EQ(r.function, function);
                    EXPECT_EQ(r.file, sourceFile);
                    ++notFound;
                } else {
                    EXPECT_GT(r.level, 2) << r.message;
                }
            }
            EXPECT_EQ(enqueued, row.delivery == Delivery::Queued ? 1u : 0u);
            EXPECT_EQ(notFound, row.delivery == Delivery::NotFound ? 1u : 0u) << notFoundMessage(row.routeName);
            checkRefusedOffThread(row.method, row.args, implName, sourceFile);
        }
    }

    // The call made from a thread other than the UI thread throws, reaches
    // nobody and writes the one level-2 record of the method's thread check.
    void checkRefusedOffThread(const std::string& method, const Args& args, const std::string& implName,
                               const std::string& sourceFile)
    {
        size_t first = journalSize();
        clearAnswers(args);
        qel::LogCapture capture;
        std::string refused;
        std::thread worker([&] {
            try {
                call('a', method, args);
            } catch (const std::runtime_error& e) {
                refused = e.what();
            }
        });
        worker.join();
        pumpUntilIdle();
        EXPECT_TRUE(holdAnswersOf(args, 0)) << "an out-pointer was written";
        EXPECT_EQ(refused, "Runtime method was invoked on a non runtime thread!");
        EXPECT_EQ(lines(first),
                  (std::vector<std::string>{"a calls:" + method + " (off the UI thread)",
                                            "a threw:" + method + " " + refused + " (off the UI thread)"}));
        auto records = capture.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, 2);
        EXPECT_EQ(records[0].message, "Runtime method " + method + " was called on a non-UI thread!");
        EXPECT_EQ(records[0].function, implName + "::ensureAccess");
        EXPECT_EQ(records[0].file, sourceFile);
    }

    // Each case in turn: its condition and action as the method's only rule,
    // then its row.
    struct RuleCase {
        const char* what;
        UiRuleAttributes condition, action;
        Row row;
    };
    void checkRuleCases(const std::vector<RuleCase>& cases, const std::string& implName,
                        const std::string& sourceFile)
    {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.what);
            setRule(orvaneutils::toWideString(c.row.method), c.condition, c.action);
            checkRows({c.row}, implName, sourceFile);
        }
    }

    // Sets the container's live rules of one method: one condition, one action.
    void setRule(const std::wstring& method, const UiRuleAttributes& condition, const UiRuleAttributes& action)
    {
        (*host->container()->getConditionMethodMap())[method] = {condition};
        (*host->container()->getActionMethodMap())[method] = {action};
    }
    // Replaces the live rules with those of a rules document.
    void setRules(const std::string& xml)
    {
        OmbrixConfig rules;
        ASSERT_EQ(rules.loadUIRulesFromMemory(xml.data(), xml.size()), 0) << xml;
        *host->container()->getConditionMethodMap() = *rules.getConditionMethodMap();
        *host->container()->getActionMethodMap() = *rules.getActionMethodMap();
    }

    size_t journalSize() const { return journal.entries().size(); }
    void clear() const { std::remove(journal.path().c_str()); }
    // The journal from entry `from` on as "<plugin> <event> <args>" lines
    // ("b calls:CreateMenu", "a CreateMenu 0x02000005,0,{1 2 3 4}"); a line
    // written off the UI thread says so.
    std::vector<std::string> lines(size_t from = 0) const
    {
        std::vector<std::string> out;
        auto entries = journal.entries();
        for (size_t i = from; i < entries.size(); ++i) {
            const JournalEntry& e = entries[i];
            out.push_back(letter(e.plugin) + " " + e.event + (e.args.empty() ? "" : " " + e.args) +
                          (e.onUiThread ? "" : " (off the UI thread)"));
        }
        return out;
    }
    // Appends a line of the test's own ("test <event>") in the journal's format.
    void note(const std::string& event) const
    {
        FILE* file = std::fopen(journal.path().c_str(), "a");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "test\t%s\t0\t1\t\n", event.c_str());
        std::fclose(file);
    }

    static std::string plugin(char letter) { return std::string("facade_") + letter; }
    static std::string letter(const std::string& plugin)
    {
        return plugin.rfind("facade_", 0) == 0 ? plugin.substr(7) : plugin;
    }

    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
    Ombrix* host = nullptr;
    CComPtr<IOmbrix> runtime;
    // The plug-ins whose manifests name interfaces, in the container's order.
    std::vector<char> implementers;
    const std::array<std::string, 3> libraries = {OMBRIX_PLUGIN_FACADE_A, OMBRIX_PLUGIN_FACADE_B,
                                                  OMBRIX_PLUGIN_FACADE_C};
    std::array<uint32_t, 3> ids{};
    std::array<facade_recorder::CallFn, 3> calls{};
};

// The harness started with the default manifests.
class Facades : public FacadeHarness {
protected:
    void SetUp() override
    {
        FacadeHarness::SetUp();
        start();
    }
};

}  // namespace facade_test

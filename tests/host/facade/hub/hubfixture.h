// A host with three hub recorder plug-ins (hub_recorder.cpp), for the hub,
// hub events, diagnostics, search area and search area events tests.
//
// hub_recorder_c, hub_recorder_a and hub_recorder_b are core plug-ins, in
// that order, so hub_recorder_c has the plug-in ID 0 and the caller,
// hub_recorder_a, a non-zero one (a qualification with 0 would change
// nothing). The manifests of a and b name the six interfaces; c's names none,
// so it receives only calls directed at it by ID. Every call is made from
// inside hub_recorder_a (HubRecorderCall), so the runtime takes a for the
// caller; the receivers' journal lines tell who got what, and whether before
// or after the caller's call returned.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "teststart.h"
#include "hubrecorder.h"
#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "impl/ombrixconfig.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace hub_test {

using namespace ombrix_test;
using hub_recorder::Arg;
using hub_recorder::Args;
using hub_recorder::formatArgs;

inline const std::string hubA = OMBRIX_PLUGIN_HUB_RECORDER_A;
inline const std::string hubB = OMBRIX_PLUGIN_HUB_RECORDER_B;
inline const std::string hubC = OMBRIX_PLUGIN_HUB_RECORDER_C;

constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint32_t kNobody = 0x7E000001u;  // a top byte that names no plug-in

// Arguments of an exact parameter type.
inline Arg id(uint32_t v) { return v; }
inline Arg n(int32_t v) { return v; }
inline Arg w(intptr_t v) { return v; }
inline Arg text(const wchar_t* v) { return v; }  // also null
inline const Arg kNullText = static_cast<const wchar_t*>(nullptr);

// Where the receivers' lines of one method fell: "<plugin> <arguments>" in
// journal order, split at the caller's "returned" line.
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
    Nowhere,    // to nobody; `routeName`'s not-found record is written
};

// One facade call: the method, its arguments in order, how it is delivered
// and what every receiver gets.
struct Row {
    const char* method;
    Args args;
    Delivery delivery;
    Args received;
    std::string to = "";         // Directed: the receiving plug-in
    const char* routeName = "";  // Nowhere: the routing argument's name in the record
};

inline Observed expectedFor(const Row& row)
{
    const std::string args = formatArgs(row.received);
    switch (row.delivery) {
    case Delivery::Directed: return {{row.to + " " + args}, {}};
    case Delivery::Queued: return {{}, {"hub_recorder_a " + args, "hub_recorder_b " + args}};
    case Delivery::Broadcast: return {{"hub_recorder_a " + args, "hub_recorder_b " + args}, {}};
    case Delivery::Nowhere: break;
    }
    return {};
}

class HubFacades : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginSpec c(hubC, true), a(hubA, true), b(hubB, true);
        a.iids = b.iids = {"{526FB3C4-6817-4CD4-A923-EE76207401E9}", "{4D2C04BB-CD26-4C99-9368-CA8E4E5BECD6}",
                           "{E3C379ED-0473-490F-9843-15F0FB06058C}", "{7C0E5A52-91D4-4B6E-A3F8-2D6B1E9C4F07}",
                           "{D6F0AFAA-7927-4EC2-B8B5-6C1A2204A28F}", "{C42AF1DC-2A5F-438F-9F94-9F81C6E6AEB2}"};
        host = startTestHost(dir, {c, a, b});
        ASSERT_NE(host, nullptr);
        idA = pluginId(hubA);
        idB = pluginId(hubB);
        idC = pluginId(hubC);
        ASSERT_EQ(idC, 0u);
        ASSERT_NE(idA, 0u);
        callFromA = loadedSymbol<hub_recorder::CallFn>(hubA, hub_recorder::kCallSymbol);
        ASSERT_NE(callFromA, nullptr);
    }
    void TearDown() override
    {
        if (host) unInitializeOmbrix(host);
    }

    uint32_t pluginId(const std::string& library)
    {
        return pluginIdOf(host, library);
    }
    uint32_t qa(uint32_t local) const { return (idA << 24) | local; }  // qualified with the caller's ID
    uint32_t onB(uint32_t local) const { return (idB << 24) | local; }
    uint32_t onC(uint32_t local) const { return (idC << 24) | local; }

    // Makes the call from hub_recorder_a, serves the UI loop until it is
    // idle, and tells where the receivers' lines of `method` fell.
    Observed observe(const std::string& method, const Args& args)
    {
        size_t first = journal.entries().size();
        EXPECT_EQ(callFromA(method.c_str(), &args), S_OK) << method;
        pumpUntilIdle();
        auto entries = journal.entries();
        Observed seen;
        bool returned = false;
        for (size_t i = first; i < entries.size(); ++i) {
            const JournalEntry& e = entries[i];
            if (e.plugin == "hub_recorder_a" && e.event == "returned" && e.args == method) returned = true;
            if (e.event != method) continue;
            EXPECT_TRUE(e.onUiThread) << e.plugin << " " << method;
            (returned ? seen.after : seen.during).push_back(e.plugin + " " + e.args);
        }
        EXPECT_TRUE(returned) << method << " did not return through hub_recorder_a";
        return seen;
    }

    // Every row of one interface's table; a Nowhere row must also write the
    // not-found record from the method's own function and source file.
    void checkTable(const std::vector<Row>& rows, const char* implName, const char* sourceFile)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.method << "(" << formatArgs(row.args) << ")");
            qel::LogCapture capture;
            EXPECT_EQ(observe(row.method, row.args), expectedFor(row));
            if (row.delivery != Delivery::Nowhere) continue;
            const std::string message =
                std::string("m_pluginContainer->getPluginById((") + row.routeName + " >> 24)) returned NULL";
            const std::string file = std::string(sourceFile).substr(std::string(sourceFile).rfind('/') + 1);
            size_t found = 0;
            for (const auto& r : capture.records())  // records keep the file's base name
                found += r.level == 2 && r.message == message &&
                         r.function == std::string(implName) + "::" + row.method && r.file == file;
            EXPECT_EQ(found, 1u) << message;
        }
    }

    // Replaces the live rules with those of a rules document.
    void setRules(const std::string& xml)
    {
        OmbrixConfig rules;
        ASSERT_EQ(rules.loadUIRulesFromMemory(xml.data(), xml.size()), 0) << xml;
        *host->container()->getConditionMethodMap() = *rules.getConditionMethodMap();
        *host->container()->getActionMethodMap() = *rules.getActionMethodMap();
    }

    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
    Ombrix* host = nullptr;
    uint32_t idA = 0, idB = 0, idC = 0;
    hub_recorder::CallFn callFromA = nullptr;
};

}  // namespace hub_test

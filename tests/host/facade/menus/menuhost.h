// A host started with the three menu recorders (tests/plugins/menurecorder.h)
// as core plug-ins, for the tests of the conversation-window, window, line
// state, custom-menu, owner-drawn and drag-and-drop facades. Calls are made
// from inside a recorder's library, so the host identifies that recorder as
// the caller; what the recorders receive is read back from the journal.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "teststart.h"
#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "menurecorder.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace menu_test {

using menu_recorder::Arg;

inline const std::array<std::string, 3> kLibraries = {OMBRIX_PLUGIN_MENU_RECORDER_A, OMBRIX_PLUGIN_MENU_RECORDER_B,
                                                      OMBRIX_PLUGIN_MENU_RECORDER_C};
inline const char* const kClsid = "{3B8E1D47-6C2A-4F95-A0D3-7E41B9C25F68}";

// The IIDs of the interfaces a menu recorder implements, by name.
inline const std::map<std::string, std::string> kIids = {
    {"IOrvaneIntegratedConversationWindowEvents", "{E55D6090-8EE7-42F5-8B35-2DE44990524D}"},
    {"IOrvaneAddContactWindow", "{798DFC97-5C97-4710-9338-90965FA3BB0A}"},
    {"IOrvaneShowSimpleBrowserWindow", "{D4AF29D4-9E55-43DF-8517-2B6904B843E6}"},
    {"IOrvaneAddCustomPresenceWindow", "{C392594A-38FE-4B18-A8EF-A28A7A3F4BB7}"},
    {"IOrvaneErrorList", "{6CC2FA08-BAF0-433C-81F4-F212714344F1}"},
    {"IOrvaneLogin", "{064E7944-F791-4283-ACD5-DE34F4E5D028}"},
    {"IOrvaneResetEvent", "{A36A4766-D2DE-447C-A827-2E23E064EEFF}"},
    {"IOrvaneGroupChatDialog", "{49D5788B-22BC-4298-959A-B8319FC9CF2F}"},
    {"IOrvaneMultilineEvents", "{A36A6647-D2DE-447C-A872-2E23E064FFEE}"},
    {"IOrvaneCustomMenu", "{9D41D349-4217-ABE2-F639-3C1B2315A27D}"},
    {"IOrvaneCustomMenuEvents", "{148A94D1-2E14-818A-DE64-E5938D94B95A}"},
    {"IOrvaneOwnerDrawMenuEvents", "{A33876A3-0A41-4D1A-81D5-DE1967D0F87D}"},
    {"IOrvaneDragAndDropEvents", "{53B52823-3EDF-4705-B574-326F77560BD2}"},
};

inline std::vector<std::string> allIids()
{
    std::vector<std::string> out;
    for (const auto& [name, iid] : kIids) out.push_back(iid);
    return out;
}

// How a call reaches the recorders.
enum class Kind {
    Queued,     // every implementer, after the call has returned
    Broadcast,  // every implementer, in container order, inside the call
    Directed,   // only the target, inside the call
};

class MenuHost : public ::testing::Test {
protected:
    // Starts a, b and c as core plug-ins; `iids[i]` is what plug-in i's
    // manifest lists (every interface above unless given).
    void start(std::array<std::vector<std::string>, 3> iids = {allIids(), allIids(), allIids()})
    {
        std::vector<ombrix_test::PluginSpec> specs;
        for (size_t i = 0; i < kLibraries.size(); ++i) {
            ombrix_test::PluginSpec spec(kLibraries[i], true);
            spec.clsid = kClsid;
            spec.iids = iids[i];
            specs.push_back(spec);
        }
        host = ombrix_test::startTestHost(dir, specs);
        ASSERT_NE(host, nullptr);
        for (size_t i = 0; i < kLibraries.size(); ++i) {
            ids[i] = static_cast<uint32_t>(
                host->container()->getPluginIdByDllName(orvaneutils::toWideString(kLibraries[i])));
            calls[i] = ombrix_test::loadedSymbol<menu_recorder::CallFn>(kLibraries[i], "MenuRecorderCall");
            ASSERT_NE(calls[i], nullptr);
        }
        // Each test case is a process of its own: the manifests get IDs 0, 1, 2.
        ASSERT_EQ(ids, (std::array<uint32_t, 3>{0, 1, 2}));
        ASSERT_TRUE(host->container()->allPluginsInitialised());
        runtime = host->getIOmbrix();
        clear();
    }
    void TearDown() override
    {
        runtime.Release();
        unInitializeOmbrix(host);
    }

    static size_t index(char plugin) { return static_cast<size_t>(plugin - 'a'); }
    uint32_t id(char plugin) const { return ids[index(plugin)]; }
    // `local` qualified with the plug-in ID of `plugin`.
    uint32_t qualified(char plugin, uint32_t local) const { return (id(plugin) << 24) | local; }

    // Makes the call from inside recorder `plugin`'s library.
    HRESULT call(char plugin, const char* method, const std::vector<Arg>& args)
    {
        return calls[index(plugin)](method, args);
    }

    void clear() const { std::remove(journal.path().c_str()); }
    // The journal as "<plugin letter> <event> <args>" lines ("b calling
    // CreateMenu", "a CreateMenu 0x01000005,..."); a line written off the UI
    // thread says so.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries()) {
            std::string who = e.plugin.rfind("menu_recorder_", 0) == 0 ? e.plugin.substr(14) : e.plugin;
            out.push_back(who + " " + e.event + (e.args.empty() ? "" : " " + e.args) +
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

    // What the journal must show for one call by `caller`, each receiver
    // writing `received`.
    static std::vector<std::string> expectedLines(Kind kind, char caller, const std::string& method,
                                                  const std::string& received, std::vector<char> receivers)
    {
        std::vector<std::string> out;
        std::string calling = std::string(1, caller) + " calling " + method;
        std::string returned = std::string(1, caller) + " returned " + method;
        out.push_back(calling);
        if (kind == Kind::Queued) out.push_back(returned);
        for (char r : receivers) out.push_back(std::string(1, r) + " " + method + (received.empty() ? "" : " " + received));
        if (kind != Kind::Queued) out.push_back(returned);
        return out;
    }

    ombrix_test::UiLoopScope loop;
    std::string dir = ombrix_test::scratchDir();
    ombrix_test::Journal journal{dir};
    Ombrix* host = nullptr;
    CComPtr<IOmbrix> runtime;
    std::array<uint32_t, 3> ids{};
    std::array<menu_recorder::CallFn, 3> calls{};
};

using menu_recorder::format;

}  // namespace menu_test

// The toolbar facade through the real runtime object and real plug-in
// libraries: the directed call, the queued call for -1, the refusal on a
// worker thread, and the rules of the container applied to a plug-in's call.
#include <gtest/gtest.h>

#include "teststart.h"
#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;

typedef void (*AddButtonFn)(uint32_t, uint32_t, const wchar_t*, const wchar_t*);
typedef int (*AddButtonFromWorkerFn)(uint32_t, uint32_t, const wchar_t*, const wchar_t*);

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

class ToolbarFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginSpec a(plugins::toolbarA, true), b(plugins::toolbarB, true), plain(plugins::recorderA, true);
        a.iids = b.iids = {"{DAA0296E-B57E-427C-BC86-352E23D95432}", "{CC5A3BE1-C32F-4594-ADC2-43AFCD64A2CA}"};
        host = startTestHost(dir, {a, b, plain});
        ASSERT_NE(host, nullptr);
        idA = static_cast<uint32_t>(host->container()->getPluginIdByDllName(orvaneutils::toWideString(plugins::toolbarA)));
        idB = static_cast<uint32_t>(host->container()->getPluginIdByDllName(orvaneutils::toWideString(plugins::toolbarB)));
        addFromB = loadedSymbol<AddButtonFn>(plugins::toolbarB, "ToolbarAddButton");
        ASSERT_NE(addFromB, nullptr);
    }
    void TearDown() override { unInitializeOmbrix(host); }
    std::vector<std::string> received() const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (e.event == "addToolbarButton") out.push_back(e.plugin + " " + e.args);
        return out;
    }

    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
    Ombrix* host = nullptr;
    uint32_t idA = 0, idB = 0;
    AddButtonFn addFromB = nullptr;
};

TEST_F(ToolbarFacade, DirectedCallReachesOnlyTheOwnerDuringTheCall)
{
    addFromB((idA << 24) | 7, 5, L"main", L"compose");
    // Journaled before the call returned, without pumping.
    EXPECT_EQ(received(), (std::vector<std::string>{"toolbar_a toolbar=0x7 command=" + hex((idB << 24) | 5) +
                                                    " type=main metadata=compose"}));
    pumpUntilIdle();
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(ToolbarFacade, AllImplementersGetTheQueuedCallAfterItReturned)
{
    addFromB(0xFFFFFFFFu, 5, L"main", L"compose");
    EXPECT_TRUE(received().empty());
    pumpUntilIdle();
    const std::string args = "toolbar=0xffffffff command=" + hex((idB << 24) | 5) + " type=main metadata=compose";
    EXPECT_EQ(received(), (std::vector<std::string>{"toolbar_a " + args, "toolbar_b " + args}));
}

TEST_F(ToolbarFacade, ACallFromAPluginsWorkerThreadIsRefused)
{
    auto fromWorker = loadedSymbol<AddButtonFromWorkerFn>(plugins::toolbarB, "ToolbarAddButtonFromWorker");
    ASSERT_NE(fromWorker, nullptr);
    qel::setLogLevels("*=4");
    qel::LogCapture capture;
    EXPECT_EQ(fromWorker(0xFFFFFFFFu, 5, L"main", L"compose"), 1);
    pumpUntilIdle();
    EXPECT_TRUE(received().empty());
    auto refusals = journal.sequence("refused");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(journal.entries().back().args, "Runtime method was invoked on a non runtime thread!");
    EXPECT_TRUE(capture.contains("", 2, "Runtime method addToolbarButton was called on a non-UI thread!"));
}

TEST_F(ToolbarFacade, TheContainersRulesRewriteAndDropAPluginsCall)
{
    auto conditions = host->container()->getConditionMethodMap();
    auto actions = host->container()->getActionMethodMap();
    (*conditions)[L"addToolbarButton"] = {{{L"toolbarType", L"conversation"}}, {{L"commandMetadata", L"legacy"}}};
    (*actions)[L"addToolbarButton"] = {{{L"toolbarId", L"-1"}, {L"toolbarType", L"main"}, {L"commandId", L"9"}}, {}};

    addFromB((idA << 24) | 7, 5, L"conversation", L"call");   // rewritten: every toolbar, command 9
    addFromB((idA << 24) | 7, 6, L"main", L"legacy");         // dropped
    addFromB((idA << 24) | 7, 7, L"Conversation", L"other");  // condition values are case-sensitive
    pumpUntilIdle();
    const std::string rewritten = "toolbar=0xffffffff command=" + hex((idB << 24) | 9) + " type=main metadata=call";
    EXPECT_EQ(received(), (std::vector<std::string>{
                              "toolbar_a toolbar=0x7 command=" + hex((idB << 24) | 7) + " type=Conversation metadata=other",
                              "toolbar_a " + rewritten, "toolbar_b " + rewritten}));
}

}  // namespace

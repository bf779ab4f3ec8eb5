// UI rules registered through IOmbrix at run time, applied by the toolbar
// facade to the next call into a real plug-in library; the condition
// evaluator and the plug-in kind.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "configwriter.h"
#include "impl/runtime/iombriximpl.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "ombrix/iconditionevaluator.h"
#include "ombrix/iorvanetoolbar.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;

constexpr const char* kToolbarIid = "{DAA0296E-B57E-427C-BC86-352E23D95432}";

class UiRuleRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginSpec toolbarOwner(plugins::toolbarA, true), core(plugins::recorderA, true),
            nonCore(plugins::recorderB, false, "full");
        toolbarOwner.iids = {kToolbarIid};
        config->loadPluginsFromConfig(orvaneutils::toWideString(writeConfig(dir, {toolbarOwner, core, nonCore})));
        host = rmq_initializeAndStartOmbrix(0, nullptr, config);
        ASSERT_NE(host, nullptr);
        pumpUntilIdle();
        runtime = host->getIOmbrix();
        ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneToolbar, reinterpret_cast<void**>(&toolbar.p)), S_OK);
        ownerId = idOf(plugins::toolbarA);
    }
    void TearDown() override
    {
        toolbar.Release();
        runtime.Release();
        if (host) unInitializeOmbrix(host);
    }
    uint32_t idOf(const std::string& library)
    {
        return static_cast<uint32_t>(host->container()->getPluginIdByDllName(orvaneutils::toWideString(library)));
    }
    // A directed call to the toolbar plug-in, with the two texts the rules look at.
    void addButton(const wchar_t* type, const wchar_t* metadata)
    {
        ToolbarButtonDescriptor look;
        toolbar->addToolbarButton((ownerId << 24) | 7, type, 5, 0, metadata, look, nullptr, 0, 0);
    }
    // What the toolbar plug-in received: "type=<t> metadata=<m>" per call.
    std::vector<std::string> received() const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (e.event == "addToolbarButton") out.push_back(e.args.substr(e.args.find("type=")));
        return out;
    }

    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
    std::shared_ptr<OmbrixConfig> config = std::make_shared<OmbrixConfig>();
    Ombrix* host = nullptr;
    CComPtr<IOmbrix> runtime;
    CComPtr<IOrvaneToolbar> toolbar;
    uint32_t ownerId = 0;
};

TEST_F(UiRuleRegistration, ARegisteredRuleAppliesFromTheNextCall)
{
    addButton(L"main", L"compose");
    OrvaneRuleAttributeMap condition{{L"toolbarType", L"main"}};
    OrvaneRuleAttributeMap rewrite{{L"commandMetadata", L"rewritten"}};
    runtime->registerUiRule(L"addToolbarButton", &condition, &rewrite);
    addButton(L"main", L"compose");
    addButton(L"conversation", L"compose");  // not matched

    // The same condition again replaces its actions: now the call is dropped.
    OrvaneRuleAttributeMap drop;
    runtime->registerUiRule(L"addToolbarButton", &condition, &drop);
    addButton(L"main", L"compose");
    EXPECT_EQ(received(), (std::vector<std::string>{"type=main metadata=compose", "type=main metadata=rewritten",
                                                    "type=conversation metadata=compose"}));
    EXPECT_EQ(host->container()->getConditionMethodMap()->at(L"addToolbarButton").size(), 1u);
    EXPECT_EQ(host->container()->getActionMethodMap()->at(L"addToolbarButton").size(), 1u);

    // Empty conditions match every call of the method that no earlier entry matches.
    runtime->registerUiRule(L"addToolbarButton", nullptr, &rewrite);
    addButton(L"main", L"compose");  // still dropped by the first entry
    addButton(L"conversation", L"compose");
    EXPECT_EQ(received().size(), 4u);
    EXPECT_EQ(received().back(), "type=conversation metadata=rewritten");
}

TEST_F(UiRuleRegistration, ARuleRegisteredOnAnotherThreadIsAddedOnTheRuntimeThread)
{
    std::thread other([&] {
        OrvaneRuleAttributeMap condition{{L"commandMetadata", L"compose"}};
        OrvaneRuleAttributeMap rewrite{{L"toolbarType", L"elsewhere"}};
        runtime->registerUiRule(L"addToolbarButton", &condition, &rewrite);
    });
    // The registration returns at once, without waiting for this thread:
    // nothing has touched the rule maps yet.
    other.join();
    EXPECT_EQ(host->container()->getConditionMethodMap()->count(L"addToolbarButton"), 0u);
    // The UI loop adds it; the next call applies it.
    ASSERT_TRUE(pumpUntilIdle());
    addButton(L"main", L"compose");
    EXPECT_EQ(received(), (std::vector<std::string>{"type=elsewhere metadata=compose"}));
}

TEST_F(UiRuleRegistration, ConditionsCompareWholeAndActionsStayPairedByIndex)
{
    auto conditions = host->container()->getConditionMethodMap();
    auto actions = host->container()->getActionMethodMap();
    const UiRuleAttributes placeholder = makeNoActionPlaceholder();
    (*conditions)[L"m"] = {{{L"a", L"1"}, {L"b", L"2"}}, {{L"a", L"X"}}};
    (*actions)[L"m"] = {{{L"r", L"0"}}, {{L"r", L"1"}}};

    OrvaneRuleAttributeMap a1{{L"a", L"1"}}, aLower{{L"a", L"x"}}, aUpper{{L"a", L"X"}}, act{{L"r", L"new"}};
    runtime->registerUiRule(L"m", &a1, &act);      // not equal to {a:1, b:2}: appended
    runtime->registerUiRule(L"m", &aLower, &act);  // values compare case-sensitively: appended
    OrvaneRuleAttributeMap replace{{L"r", L"replaced"}};
    runtime->registerUiRule(L"m", &aUpper, &replace);  // equal to entry 1: only its actions change
    EXPECT_EQ((*conditions)[L"m"], (std::vector<UiRuleAttributes>{
                                       {{L"a", L"1"}, {L"b", L"2"}}, {{L"a", L"X"}}, {{L"a", L"1"}}, {{L"a", L"x"}}}));
    EXPECT_EQ((*actions)[L"m"], (std::vector<UiRuleAttributes>{
                                    {{L"r", L"0"}}, {{L"r", L"replaced"}}, {{L"r", L"new"}}, {{L"r", L"new"}}}));

    // An action list shorter than its conditions is padded before it changes,
    // so that every action stays with its condition.
    OrvaneRuleAttributeMap k1{{L"k", L"1"}}, k2{{L"k", L"2"}}, k9{{L"k", L"9"}};
    (*conditions)[L"n"] = {{{L"k", L"1"}}, {{L"k", L"2"}}};
    (*actions)[L"n"] = {};
    runtime->registerUiRule(L"n", &k2, &act);
    EXPECT_EQ((*actions)[L"n"], (std::vector<UiRuleAttributes>{placeholder, {{L"r", L"new"}}}));
    (*actions)[L"n"] = {};
    runtime->registerUiRule(L"n", &k9, &act);
    EXPECT_EQ((*conditions)[L"n"].size(), 3u);
    EXPECT_EQ((*actions)[L"n"], (std::vector<UiRuleAttributes>{placeholder, placeholder, {{L"r", L"new"}}}));

    // Null maps are empty ones; a null method changes nothing.
    runtime->registerUiRule(L"q", nullptr, nullptr);
    EXPECT_EQ((*conditions)[L"q"], (std::vector<UiRuleAttributes>{{}}));
    EXPECT_EQ((*actions)[L"q"], (std::vector<UiRuleAttributes>{{}}));
    UiRuleMap conditionsBefore = *conditions, actionsBefore = *actions;
    runtime->registerUiRule(nullptr, &k1, &act);
    EXPECT_EQ(*conditions, conditionsBefore);
    EXPECT_EQ(*actions, actionsBefore);
}

// The container's maps are its rules: what a holder changes through them,
// even after a call has read them, applies to the next call, and so does a
// registration made after it.
TEST_F(UiRuleRegistration, AChangeThroughHeldMapsAppliesFromTheNextCall)
{
    auto conditions = host->container()->getConditionMethodMap();
    auto actions = host->container()->getActionMethodMap();
    (*conditions)[L"addToolbarButton"] = {{{L"toolbarType", L"main"}}};
    (*actions)[L"addToolbarButton"] = {{{L"commandMetadata", L"first"}}};
    addButton(L"main", L"compose");
    (*actions)[L"addToolbarButton"][0] = {{L"commandMetadata", L"second"}};
    addButton(L"main", L"compose");
    conditions.reset();
    actions.reset();
    OrvaneRuleAttributeMap condition{{L"toolbarType", L"conversation"}};
    OrvaneRuleAttributeMap rewrite{{L"commandMetadata", L"third"}};
    runtime->registerUiRule(L"addToolbarButton", &condition, &rewrite);
    addButton(L"conversation", L"compose");
    addButton(L"main", L"compose");
    EXPECT_EQ(received(), (std::vector<std::string>{"type=main metadata=first", "type=main metadata=second",
                                                    "type=conversation metadata=third", "type=main metadata=second"}));
}

TEST_F(UiRuleRegistration, RegisteredRulesGoWhenTheShutdownQueueIsFilled)
{
    OrvaneRuleAttributeMap condition{{L"toolbarType", L"main"}};
    OrvaneRuleAttributeMap rewrite{{L"commandMetadata", L"rewritten"}};
    runtime->registerUiRule(L"addToolbarButton", &condition, &rewrite);
    addButton(L"main", L"compose");
    ASSERT_EQ(runtime->requestShutdown(false), S_OK);  // every plug-in agrees: the queue is filled
    addButton(L"main", L"compose");
    EXPECT_EQ(received(), (std::vector<std::string>{"type=main metadata=rewritten", "type=main metadata=compose"}));
    EXPECT_EQ(host->container()->getConditionMethodMap()->count(L"addToolbarButton"), 0u);
}

TEST_F(UiRuleRegistration, PluginKindAndAGoneContainer)
{
    EXPECT_EQ(runtime->getPluginKind(ownerId), 0);
    EXPECT_EQ(runtime->getPluginKind(idOf(plugins::recorderA)), 0);
    EXPECT_EQ(runtime->getPluginKind(idOf(plugins::recorderB)), 1);
    EXPECT_EQ(runtime->getPluginKind(200), 2);

    toolbar.Release();
    unInitializeOmbrix(host);
    host = nullptr;
    // The runtime object outlives the container; these now do nothing.
    EXPECT_EQ(runtime->getPluginKind(ownerId), 2);
    OrvaneRuleAttributeMap condition{{L"toolbarType", L"main"}};
    runtime->registerUiRule(L"addToolbarButton", &condition, &condition);
    runtime->setConditionEvaluator(nullptr);
}

// Decides "blocked" as false, in other letter case; everything else may load.
class Evaluator final : public IConditionEvaluator {
public:
    std::wstring evaluate(const std::wstring& condition) override
    {
        asked.push_back(condition);
        return condition == L"blocked" ? L"FALSE" : L"";
    }
    std::vector<std::wstring> asked;
};

TEST(ConditionEvaluator, TheInstalledEvaluatorDecidesWhichPluginsLoad)
{
    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal(dir);
    auto container = std::make_shared<PluginContainer>();
    auto* impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                                 container, std::make_shared<PluginEventDispatcher>(), nullptr);
    CComPtr<IOmbrix> runtime;
    ASSERT_EQ(impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&runtime.p)), S_OK);
    Evaluator evaluator;
    runtime->setConditionEvaluator(&evaluator);

    PluginSpec blocked(plugins::recorderA, true), allowed(plugins::recorderB, true);
    blocked.conditions = "blocked";
    allowed.conditions = "allowed";
    auto config = std::make_shared<OmbrixConfig>();
    config->loadPluginsFromConfig(orvaneutils::toWideString(writeConfig(dir, {blocked, allowed})));
    container->initializeAndLoadPlugins(runtime, config);
    pumpUntilIdle();
    EXPECT_EQ(evaluator.asked, (std::vector<std::wstring>{L"blocked", L"allowed"}));
    EXPECT_EQ(journal.sequence("initPlugin"), (std::vector<std::string>{"recorder_b:initPlugin"}));
    runtime->setConditionEvaluator(nullptr);
}

}  // namespace

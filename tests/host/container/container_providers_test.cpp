// Context providers and the load prerequisites.
#include <map>
#include <stdexcept>

#include "containerfixture.h"
#include "ombrix/iconditionevaluator.h"

using namespace ombrix_test;
using ::testing::ElementsAre;

namespace {

// Checks what decides whether an entry is loaded at all: the context providers it needs and the
// conditions an evaluator answers. The helper fills an entry as these tests need it, with a
// lower-case name for matching, the name as written for finding the file, and the provider folder
// as manifest folder; both lists grow together, so equal indexes belong together. Providers are
// loaded and asked during start(), so requirements and conditions are set before it. The results
// are read from the log, the container's provider lists and the journal.
void needs(const std::shared_ptr<OrvanePluginMetadata>& entry, const std::wstring& providerAsWritten)
{
    entry->contextProviders.push_back(orvaneutils::toLowercase(providerAsWritten));
    entry->contextProviderFiles.push_back(providerAsWritten);
    entry->manifestDir = orvaneutils::toWideString(plugins::dir + "/");
}

// Answers from a table and remembers each question in order. A condition that is not in the table
// gets an empty string, and the condition "throws" raises an exception instead.
class TableEvaluator : public IConditionEvaluator {
public:
    std::wstring evaluate(const std::wstring& condition) override
    {
        // Noted before the throw, so a question that ends in an exception is still counted.
        asked.push_back(condition);
        if (condition == L"throws") throw std::runtime_error("evaluator failed");
        auto it = answers.find(condition);
        return it == answers.end() ? std::wstring() : it->second;
    }
    std::map<std::wstring, std::wstring> answers;
    std::vector<std::wstring> asked;
};

}  // namespace

// A provider named by a core and a non-core plug-in (in other letter case) is
// loaded and asked once; its pointer-sized value reaches the context and the
// plug-ins unchanged.
TEST_F(ContainerTest, ProviderIsInjectedOnceAndItsValueSurvivesTheRoundTrip)
{
    // Tells the recorders which context value to journal in initPlugin, so it has to be set before
    // start().
    Journal::setContextNamesToRead("GoodFactory");
    auto a = config->addCore(L"A", plugins::recorderA);
    needs(a, L"goodprovider.so");
    auto c = config->addToMode(L"m1", L"C", plugins::recorderC);
    // Loaded by this name the provider would not be found: it must not be loaded again.
    needs(c, L"GoodProvider.so");
    start();
    pumpUntilIdle();
    container->startNonCorePlugins(L"m1");

    EXPECT_EQ(loggedCount(4, "Context Provider Loaded: "), 1u);
    EXPECT_EQ(loggedCount(4, "Context Provider Injection: goodprovider.so"), 1u);
    EXPECT_EQ(loggedCount(4, "Context Provider Injection Complete: goodprovider.so"), 1u);
    EXPECT_THAT(container->injectedProviderNames(), ElementsAre(L"goodprovider.so"));
    EXPECT_THAT(container->attemptedProviderNames(), ElementsAre(L"goodprovider.so"));

    auto expected = loadedSymbol<uintptr_t (*)()>(plugins::goodProvider, "GoodFactoryValue");
    ASSERT_NE(expected, nullptr);
    // Fetched while the provider is loaded: the function lies in that library, which is unloaded
    // further down. Afterwards the value is only compared as a number.
    uintptr_t value = expected();
    // The value must need more than 32 bits, or a cut along the way would go unnoticed:
    // 0x7F0012345678 squeezed into 32 bits would come back as 0x12345678.
    EXPECT_GT(static_cast<uint64_t>(value), 0xFFFFFFFFull);
    EXPECT_EQ(container->context()->get(L"GoodFactory"), value);
    for (const auto& e : journal.entries()) {
        if (e.event == "initPlugin") {
            EXPECT_NE(e.args.find("GoodFactory=" + hexOf(reinterpret_cast<void*>(value))), std::string::npos)
                << e.plugin;
        }
    }
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin", "recorder_c:startPlugin"));

    // Closing the providers keeps the values.
    EXPECT_EQ(container->loadedProviderCount(), 1u);
    container->unloadContextProviders();
    EXPECT_EQ(container->loadedProviderCount(), 0u);
    EXPECT_FALSE(isLoaded(plugins::goodProvider));
    EXPECT_EQ(container->context()->get(L"GoodFactory"), value);
}

// A provider that cannot be loaded, has no GetFactory, throws, or gives no
// name delivers nothing: each is logged, and the plug-ins that need it are
// not loaded, while the entries after them still are.
TEST_F(ContainerTest, FailingProvidersKeepTheirPluginsOut)
{
    struct Case {
        std::wstring plugin;
        std::wstring provider;
        std::string message;
    };
    // Four ways to deliver nothing: no GetFactory export, an exception, a null name, and a file
    // that does not exist.
    const std::vector<Case> cases = {
        {L"P1", L"nofactory.so", "Context Provider does not contain injection method: nofactory.so"},
        {L"P2", L"throwprovider.so", "Exception from injection method: throwprovider.so,provider failed"},
        {L"P3", L"nullnameprovider.so", "Context Provider returned no name from injection method: nullnameprovider.so"},
        {L"P4", L"absent.so", "Context Provider could not be loaded: absent.so"},
    };
    // All four entries name the same library, recorder_b, so the refusal counted below has the
    // same text each time and must occur four times.
    for (const auto& c : cases)
        needs(config->addCore(c.plugin, plugins::recorderB), c.provider);
    config->addCore(L"A", plugins::recorderA);
    start();
    pumpUntilIdle();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(loggedCount(2, c.message), 1u);
        EXPECT_TRUE(logged(2, "Context provider " + orvaneutils::toString(c.provider) + " cannot be found for plugin " +
                                  plugins::recorderB));
    }
    EXPECT_EQ(loggedCount(2, "Did not attempt to load plugin " + plugins::recorderB +
                                 " as not all the prerequisites have been met."),
              cases.size());
    EXPECT_FALSE(logged(4, "Context Provider Injection Complete: "));
    EXPECT_TRUE(container->injectedProviderNames().empty());
    // A failed provider still counts as attempted, so four were attempted and none injected.
    EXPECT_EQ(container->attemptedProviderNames().size(), cases.size());
    // Refused entries never reach the plug-in list; the next entry still loads.
    ASSERT_EQ(container->getPlugins().size(), 1u);
    EXPECT_EQ(container->getPlugins()[0]->name, L"A");
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin"));

    // The provider without GetFactory stays loaded until the providers are closed.
    EXPECT_TRUE(isLoaded(plugins::noFactoryProvider));
    // The absent file was never loaded, so three of the four providers are still open.
    EXPECT_EQ(container->loadedProviderCount(), 3u);
    container->unloadContextProviders();
    EXPECT_FALSE(isLoaded(plugins::noFactoryProvider));
}

TEST_F(ContainerTest, EvaluatorAnsweringFalseExcludesAPluginAndOtherAnswersDoNot)
{
    TableEvaluator evaluator;
    // Only "false", in any letter case, excludes. "no", "0" and an empty answer look negative but
    // let the plug-in load.
    evaluator.answers = {{L"excluded", L"FALSE"}, {L"no", L"no"}, {L"zero", L"0"}, {L"empty", L""}};
    container->setConditionEvaluator(&evaluator);

    auto a = config->addCore(L"A", plugins::recorderA);
    // None of these excludes A: "unknown" gets an empty answer, and the exception from "throws" is
    // logged and then passed over.
    a->conditions = {L"no", L"zero", L"empty", L"unknown", L"throws"};
    auto b = config->addCore(L"B", plugins::recorderB);
    // The second answer excludes B, so its third condition is not asked.
    b->conditions = {L"zero", L"excluded", L"never asked"};
    auto c = config->addToMode(L"m1", L"C", plugins::recorderC);
    c->conditions = {L"excluded"};
    config->addToMode(L"m1", L"D", plugins::recorderD);
    start();
    pumpUntilIdle();
    container->startNonCorePlugins(L"m1");

    EXPECT_TRUE(logged(2, "Did not attempt to load plugin " + plugins::recorderB));
    EXPECT_TRUE(logged(2, "Did not attempt to load plugin " + plugins::recorderC));
    EXPECT_TRUE(logged(2, "Exception from the condition evaluator of plugin A: evaluator failed"));
    EXPECT_FALSE(logged(2, "cannot be found for plugin"));
    // Five questions for A, two for B and one for C make eight; D has no conditions.
    EXPECT_THAT(evaluator.asked, ElementsAre(L"no", L"zero", L"empty", L"unknown", L"throws", L"zero", L"excluded",
                                             L"excluded"));
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin", "recorder_d:startPlugin"));
}

TEST_F(ContainerTest, WithoutEvaluatorConditionsAreIgnored)
{
    TableEvaluator evaluator;
    evaluator.answers = {{L"excluded", L"false"}};
    container->setConditionEvaluator(&evaluator);
    // Null takes the evaluator away again. Had it stayed, its answer "false" would have kept A
    // out.
    container->setConditionEvaluator(nullptr);

    auto a = config->addCore(L"A", plugins::recorderA);
    a->conditions = {L"excluded"};
    start();
    pumpUntilIdle();
    EXPECT_TRUE(evaluator.asked.empty());
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin"));
}

// Asks canLoadPlugin() directly, without start(), so no provider has been delivered. An entry that
// needs none passes; one missing provider is enough to refuse it.
TEST_F(ContainerTest, CanLoadPluginNeedsEveryProviderDelivered)
{
    auto entry = config->entry(L"X", plugins::recorderA);
    EXPECT_TRUE(container->canLoadPlugin(entry));
    needs(entry, L"Missing.so");
    EXPECT_FALSE(container->canLoadPlugin(entry));
    // The message shows the name as written, with its capital M, not the lower-case form used for
    // matching.
    EXPECT_TRUE(logged(2, "Context provider Missing.so cannot be found for plugin " + plugins::recorderA));
}

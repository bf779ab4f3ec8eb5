// The container's queries, with reference counts checked explicitly.
#include <link.h>
#include <dlfcn.h>

#include <filesystem>

#include "containerfixture.h"
#include "orvaneutils/stringutils.h"

using namespace ombrix_test;
using ::testing::ElementsAre;

namespace {

constexpr GUID IID_X = makeGuid("{AAAAAAAA-0000-0000-0000-000000000001}");
constexpr GUID IID_Y = makeGuid("{BBBBBBBB-0000-0000-0000-000000000002}");
constexpr GUID IID_None = makeGuid("{CCCCCCCC-0000-0000-0000-000000000003}");

}  // namespace

TEST_F(ContainerTest, GetPluginsForInterfaceHandsOutOneReferencePerListing)
{
    auto a = config->addCore(L"A", plugins::recorderA, {IID_X, IID_X, IID_Y});  // names IID_X twice
    auto b = config->addCore(L"B", plugins::recorderB, {IID_Y});
    config->addToMode(L"m1", L"C", plugins::recorderC, {IID_X});  // not created
    start();
    pumpUntilIdle();  // the posted starts drop their references
    ASSERT_NE(a->instance, nullptr);
    EXPECT_EQ(refCount(a->instance), 1u);

    {
        auto x = container->getPluginsForInterface(IID_X);
        ASSERT_EQ(x.size(), 2u);
        EXPECT_EQ(x[0].get(), a->instance);
        EXPECT_EQ(x[1].get(), a->instance);
        EXPECT_EQ(refCount(a->instance), 3u);
        auto y = container->getPluginsForInterface(IID_Y);
        ASSERT_EQ(y.size(), 2u);
        EXPECT_EQ(y[0].get(), a->instance);
        EXPECT_EQ(y[1].get(), b->instance);
        EXPECT_EQ(refCount(b->instance), 2u);
    }
    EXPECT_EQ(refCount(a->instance), 1u);
    EXPECT_EQ(refCount(b->instance), 1u);

    log.clear();
    EXPECT_TRUE(container->getPluginsForInterface(IID_None).empty());
    EXPECT_EQ(log.count(kContainerLogger, 0, ""), 0u);

    // B released while the map still lists it: skipped, with a message per call.
    b->instance->Release();
    b->instance = nullptr;
    for (int call = 1; call <= 2; ++call) {
        auto y = container->getPluginsForInterface(IID_Y);
        ASSERT_EQ(y.size(), 1u);
        EXPECT_EQ(y[0].get(), a->instance);
        EXPECT_EQ(loggedCount(2, "Plugin B is not valid. It is either not yet loaded or has not yet been pruned."),
                  static_cast<size_t>(call));
    }
}

// The facade's form of the same query, into a list of its own: the same
// plug-ins in the same order with one reference each (also past the entries a
// list keeps inside itself), the same record for an entry without an object.
TEST_F(ContainerTest, ThePluginListOfAnInterfaceIsTheSameInTheFacadesForm)
{
    const std::vector<GUID> many(20, IID_X);  // a manifest that names IID_X twenty times
    auto a = config->addCore(L"A", plugins::recorderA, many);
    auto b = config->addCore(L"B", plugins::recorderB, {IID_X, IID_Y});
    start();
    pumpUntilIdle();
    ASSERT_NE(a->instance, nullptr);
    ASSERT_NE(b->instance, nullptr);

    for (const GUID& iid : {IID_X, IID_Y, IID_None}) {
        std::vector<CComPtr<IOrvanePlugin>> expected = container->getPluginsForInterface(iid);
        PluginRefList list;
        container->appendPluginsForInterface(iid, list);
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], expected[i].get()) << i;
    }
    {
        PluginRefList list;
        container->appendPluginsForInterface(IID_X, list);
        EXPECT_EQ(list.size(), 21u);
        EXPECT_EQ(refCount(a->instance), 21u);
        EXPECT_EQ(refCount(b->instance), 2u);
    }
    EXPECT_EQ(refCount(a->instance), 1u);
    EXPECT_EQ(refCount(b->instance), 1u);

    b->instance->Release();
    b->instance = nullptr;
    PluginRefList list;
    container->appendPluginsForInterface(IID_Y, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(loggedCount(2, "Plugin B is not valid. It is either not yet loaded or has not yet been pruned."), 1u);
}

// The stamp of the module table's answers, by which the runtime keeps the last
// caller's: never 0 for a real container, never the same for two, and renewed
// when a library is remembered and when plug-ins are pruned.
TEST_F(ContainerTest, TheModuleStampChangesWithTheTableAndThePlugins)
{
    auto other = std::make_shared<PluginContainer>();
    const uint64_t fresh = container->moduleGeneration();
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(other->moduleGeneration(), fresh);
    EXPECT_EQ(container->moduleGeneration(), fresh);  // a stamp stays while nothing changes

    auto a = config->addCore(L"A", plugins::recorderA, {IID_X});
    start();
    pumpUntilIdle();
    const uint64_t loaded = container->moduleGeneration();
    EXPECT_NE(loaded, fresh);

    a->instance->Release();
    a->instance = nullptr;
    container->prunePlugins(false);
    EXPECT_NE(container->moduleGeneration(), loaded);
    EXPECT_NE(container->moduleGeneration(), 0u);
}

TEST_F(ContainerTest, GetPluginByIdComparesTheWholeIdAndAddsAReference)
{
    auto high = config->addCore(L"High", plugins::recorderA);
    high->pluginID = 300;
    auto low = config->addCore(L"Low", plugins::recorderB);
    low->pluginID = 300 & 0xFF;
    auto idle = config->addToMode(L"m1", L"Idle", plugins::recorderC);
    start();
    pumpUntilIdle();

    {
        CComPtr<IOrvanePlugin> found = container->getPluginById(44);
        EXPECT_EQ(found.get(), low->instance);
        EXPECT_EQ(refCount(low->instance), 2u);
    }
    EXPECT_EQ(refCount(low->instance), 1u);
    EXPECT_EQ(container->getPluginById(300).get(), high->instance);
    EXPECT_EQ(container->getPluginById(idle->pluginID).get(), nullptr);  // configured, not created
    EXPECT_EQ(container->getPluginById(9999).get(), nullptr);
}

TEST_F(ContainerTest, KindAndCountFollowTheEntries)
{
    auto core = config->addCore(L"Core", plugins::recorderA);
    auto brokenCore = config->addCore(L"Broken", plugins::refuse);
    auto nonCore = config->addToMode(L"m1", L"NonCore", plugins::recorderC);
    start();
    pumpUntilIdle();

    EXPECT_EQ(container->getPluginKind(core->pluginID), 0);
    EXPECT_EQ(container->getPluginKind(brokenCore->pluginID), 0);  // no object, still core
    EXPECT_EQ(container->getPluginKind(nonCore->pluginID), 1);
    EXPECT_EQ(container->getPluginKind(12345), 2);
    EXPECT_EQ(container->nrPluginsLoaded(), 1u);
    container->startNonCorePlugins(L"m1");
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);
    EXPECT_EQ(container->reserved(), 0);
    EXPECT_FALSE(container->isCurrentlyLoggingOut());
}

// The path of the loaded file, compared as canonical paths: no suffix match,
// so another library whose name ends the same way, or an entry whose library
// is not loaded, claims nothing.
TEST_F(ContainerTest, PluginIdByDllNameMatchesTheLoadedFileOnly)
{
    namespace fs = std::filesystem;
    auto empty = config->addCore(L"Empty", "");  // first in the list, loads nothing
    auto a = config->addCore(L"A", plugins::recorderA);
    auto b = config->addCore(L"B", "recorder_b.so");
    b->manifestDir = orvaneutils::toWideString(plugins::dir + "/");
    auto c = config->addCore(L"C", plugins::recorderC);
    auto cAgain = config->addToMode(L"m1", L"CAgain", plugins::recorderC);
    start();
    pumpUntilIdle();

    const std::string copy = scratch + "myrecorder_a.so";
    fs::copy_file(plugins::recorderA, copy);
    const std::string link = scratch + "link_to_a.so";
    fs::create_symlink(plugins::recorderA, link);
    const std::string dir = fs::path(plugins::recorderA).parent_path().string();
    const std::string dirName = fs::path(dir).filename().string();

    struct Case {
        std::string path;
        int32_t id;
    };
    const std::vector<Case> cases = {
        {plugins::recorderA, static_cast<int32_t>(a->pluginID)},
        {link, static_cast<int32_t>(a->pluginID)},
        {dir + "/../" + dirName + "/recorder_a.so", static_cast<int32_t>(a->pluginID)},
        {plugins::recorderB, static_cast<int32_t>(b->pluginID)},  // entry named it relatively
        {plugins::recorderC, static_cast<int32_t>(c->pluginID)},  // first of two entries
        {copy, -1},                                               // ends in "recorder_a.so"
        {plugins::recorderA + ".old", -1},
        {dir + "/RECORDER_A.SO", -1},
        {plugins::recorderD, -1},  // the empty entry claims nothing
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(container->getPluginIdByDllName(orvaneutils::toWideString(c.path)), c.id) << c.path;
    EXPECT_NE(cAgain->pluginID, c->pluginID);
    EXPECT_TRUE(empty->loadedPath.empty());
}

// The table for caller identification: the loaded object, by handle or by
// the link map _dl_find_object reports for a code address inside it.
TEST_F(ContainerTest, PluginIdByModuleFindsTheLoadedObject)
{
    auto a = config->addCore(L"A", plugins::recorderA);
    auto c = config->addCore(L"C", plugins::recorderC);
    config->addToMode(L"m1", L"CAgain", plugins::recorderC);
    start();
    pumpUntilIdle();

    void* handle = ::dlopen(plugins::recorderA.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(container->getPluginIdByModule(handle), static_cast<int32_t>(a->pluginID));
    ::dlclose(handle);

    auto entry = loadedSymbol<void*>(plugins::recorderC, "DllGetClassObject");
    ASSERT_NE(entry, nullptr);
    dl_find_object found{};
    ASSERT_EQ(_dl_find_object(entry, &found), 0);
    EXPECT_EQ(container->getPluginIdByModule(found.dlfo_link_map), static_cast<int32_t>(c->pluginID));

    dl_find_object self{};
    ASSERT_EQ(_dl_find_object(reinterpret_cast<void*>(&refCount), &self), 0);
    EXPECT_EQ(container->getPluginIdByModule(self.dlfo_link_map), -1);
    EXPECT_EQ(container->getPluginIdByModule(nullptr), -1);
}

TEST_F(ContainerTest, RuleMapsAreTheContainersOwnCopies)
{
    (*config->conditions)[L"addButton"].push_back({{L"id", L"1"}});
    (*config->actions)[L"addButton"].push_back({{L"hide", L"true"}});
    start();

    auto conditions = container->getConditionMethodMap();
    ASSERT_NE(conditions, nullptr);
    EXPECT_NE(conditions, config->conditions);
    EXPECT_EQ(*conditions, *config->conditions);
    EXPECT_EQ(*container->getActionMethodMap(), *config->actions);
    (*conditions)[L"later"].push_back({});
    EXPECT_EQ(container->getConditionMethodMap()->count(L"later"), 1u);
    EXPECT_EQ(config->conditions->count(L"later"), 0u);
}

TEST(GuidCmpTest, OrdersByFieldValuesNotMemoryBytes)
{
    GuidCmp less;
    const GUID one = makeGuid("{00000001-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
    const GUID two = makeGuid("{00000002-0000-0000-0000-000000000000}");
    const GUID big = makeGuid("{00000100-0000-0000-0000-000000000000}");
    const GUID last7a = makeGuid("{00000001-0000-0000-0000-000000000001}");
    const GUID last7b = makeGuid("{00000001-0000-0000-0000-000000000002}");
    EXPECT_TRUE(less(one, two));
    EXPECT_FALSE(less(two, one));
    EXPECT_TRUE(less(two, big));  // in memory 0x100 starts with a 00 byte
    EXPECT_TRUE(less(last7a, last7b));
    EXPECT_FALSE(less(last7a, last7a));
}

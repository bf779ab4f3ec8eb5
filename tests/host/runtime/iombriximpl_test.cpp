// The runtime object: its interface table and reference count, local and
// qualified IDs, caller identification against real plug-in libraries,
// logging on behalf of plug-ins, and the settings it keeps.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "configwriter.h"
#include "impl/runtime/iombriximpl.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "ombrix/iorvanetoolbar.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;

// AddRef comes first so that the count can't reach zero here. The pair leaves the count unchanged,
// and Release returns the value it had before the call.
ULONG refCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A runtime object over a fresh container, outside any host object.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                                     container, dispatcher, nullptr);
        // The reference taken here is the only one the fixture holds: the tests see a count of 2
        // after one more QueryInterface. The single Release in TearDown balances it.
        ASSERT_EQ(impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&runtime)), S_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the pointer can still be
        // null.
        if (runtime) runtime->Release();
    }

    // Members are built in this order and destroyed in reverse, so the loop scope exists before
    // the container and the dispatcher and outlives them.
    UiLoopScope loop;
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    std::shared_ptr<PluginEventDispatcher> dispatcher = std::make_shared<PluginEventDispatcher>();
    IOmbrix* runtime = nullptr;
};

// Compares pointers and counts through two different interfaces of one object, since COM asks that
// QueryInterface give the same answers whichever interface it is called on.
TEST_F(Runtime, OneIdentityAndOneCountThroughEveryInterface)
{
    IOrvaneToolbar* toolbar = nullptr;
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneToolbar, reinterpret_cast<void**>(&toolbar)), S_OK);
    EXPECT_EQ(refCount(runtime), 2u);

    const IID* answered[] = {&IID_IUnknown, &IID_IOmbrix, &IID_IOrvaneToolbar, &IID_IOrvaneToolbarEvents};
    for (IUnknown* through : {static_cast<IUnknown*>(runtime), static_cast<IUnknown*>(toolbar)}) {
        for (const IID* iid : answered) {
            SCOPED_TRACE(orvaneutils::toString(StringFromGUID(*iid)));
            void* viaRuntime = nullptr;
            void* viaThrough = nullptr;
            ULONG before = refCount(runtime);
            ASSERT_EQ(runtime->QueryInterface(*iid, &viaRuntime), S_OK);
            ASSERT_EQ(through->QueryInterface(*iid, &viaThrough), S_OK);
            EXPECT_EQ(viaRuntime, viaThrough);
            // Two successful queries add two references to the one shared count; both are given
            // back before the next round, so `before` stays comparable.
            EXPECT_EQ(refCount(runtime), before + 2);
            static_cast<IUnknown*>(viaRuntime)->Release();
            static_cast<IUnknown*>(viaThrough)->Release();
        }
        void* unknown = nullptr;
        ASSERT_EQ(through->QueryInterface(IID_IUnknown, &unknown), S_OK);
        EXPECT_EQ(unknown, static_cast<void*>(runtime));  // IUnknown is the IOmbrix pointer
        static_cast<IUnknown*>(unknown)->Release();
    }

    // Interfaces the runtime does not answer (yet): E_NOINTERFACE and null.
    const IID refused[] = {makeGuid("{B1A5F00D-0000-4000-8000-00000000F00D}"), IID_IOrvanePlugin, IID_IClassFactory};
    for (const IID& iid : refused) {
        // Starts as a non-null value, so the check below proves that a refused query clears the
        // target.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(toolbar->QueryInterface(iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    ULONG before = refCount(runtime);
    EXPECT_EQ(runtime->QueryInterface(IID_IOmbrix, nullptr), E_POINTER);
    EXPECT_EQ(refCount(runtime), before);

    // Two references are held here, the fixture's and the toolbar's. The count goes 3, 2, 1
    // although the calls alternate between the interfaces, and the last one is left for TearDown.
    EXPECT_EQ(toolbar->AddRef(), 3u);
    EXPECT_EQ(runtime->Release(), 2u);
    EXPECT_EQ(toolbar->Release(), 1u);
}

TEST_F(Runtime, NewUniqueIdCountsFromOneAndWrapsTo1024)
{
    EXPECT_EQ(runtime->newUniqueId(), 1u);
    EXPECT_EQ(runtime->newUniqueId(), 2u);
    // The counter holds the last ID given: the next is 0xFFFFFF, the largest that fits in 24 bits,
    // and the one after it restarts at 1024 and raises the wrap count.
    IOmbrixImpl::setUniqueIdCounterForTesting(0xFFFFFEu);
    EXPECT_EQ(runtime->newUniqueId(), 0xFFFFFFu);
    EXPECT_EQ(runtime->getWrapCount(), 0u);
    EXPECT_EQ(runtime->newUniqueId(), 1024u);
    EXPECT_EQ(runtime->getWrapCount(), 1u);
    EXPECT_EQ(runtime->newUniqueId(), 1025u);
}

TEST_F(Runtime, NewUniqueIdIsDistinctAcrossThreads)
{
    // The first 5000 IDs run up to 0xFFFFFF, the other 15000 from 1024 to 16023. The two ranges
    // don't meet, so all 20000 must differ and exactly one wrap is counted.
    IOmbrixImpl::setUniqueIdCounterForTesting(0xFFFFFFu - 5000);  // wraps while the threads run
    std::vector<std::vector<uint32_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& ids : got)
        threads.emplace_back([&] {
            // Each thread appends to its own vector, so the ID counter is the only thing they
            // contend for. The vectors are read after the joins.
            for (int i = 0; i < 5000; ++i) ids.push_back(runtime->newUniqueId());
        });
    for (auto& t : threads) t.join();
    std::set<uint32_t> all;
    for (auto& ids : got)
        for (uint32_t id : ids) {
            EXPECT_TRUE(id >= 1024u && id <= 0xFFFFFFu) << id;
            all.insert(id);
        }
    EXPECT_EQ(all.size(), 20000u);
    EXPECT_EQ(runtime->getWrapCount(), 1u);
}

TEST_F(Runtime, QualifiedIdArithmetic)
{
    struct Case {
        uint32_t plugin, local, qualified;
    } cases[] = {{3, 0xFFFFFF, 0x03FFFFFF}, {3, 0x1000000, 0}, {256, 5, 5}, {255, 0, 0xFF000000}, {0, 7, 7}};
    for (const auto& c : cases) EXPECT_EQ(runtime->makeQualifiedId(c.plugin, c.local), c.qualified);

    uint32_t plugin = 0, local = 0;
    // With all bits set, both parts come out at their largest, 255 and 0xFFFFFF, which shows that
    // the plug-in part isn't sign-extended.
    runtime->splitQualifiedId(0xFFFFFFFFu, &plugin, &local);
    EXPECT_EQ(plugin, 255u);
    EXPECT_EQ(local, 0xFFFFFFu);
    runtime->splitQualifiedId(0x02000005u, nullptr, &local);  // a null target is skipped
    EXPECT_EQ(local, 5u);
    runtime->splitQualifiedId(0x02000005u, &plugin, nullptr);
    EXPECT_EQ(plugin, 2u);
    EXPECT_EQ(runtime->getLocalId(0xFFFFFFFFu), 0xFFFFFFu);
}

TEST_F(Runtime, IdentifiesTheCallingPluginByItsLibrary)
{
    std::string dir = scratchDir();
    Journal journal(dir);
    auto config = std::make_shared<OmbrixConfig>();
    config->loadPluginsFromConfig(orvaneutils::toWideString(
        writeConfig(dir, {{plugins::recorderA, true}, {plugins::recorderB, true}})));
    container->initializeAndLoadPlugins(runtime, config);
    auto* impl = static_cast<IOmbrixImpl*>(runtime);

    // An exported function of each library serves as a caller's address, so no plug-in has to make
    // a call.
    auto a = loadedSymbol<const void*>(plugins::recorderA, "DllGetClassObject");
    auto b = loadedSymbol<const void*>(plugins::recorderB, "DllGetClassObject");
    ASSERT_TRUE(a && b);
    int32_t idA = container->getPluginIdByDllName(orvaneutils::toWideString(plugins::recorderA));
    int32_t idB = container->getPluginIdByDllName(orvaneutils::toWideString(plugins::recorderB));
    ASSERT_NE(idA, idB);
    EXPECT_EQ(impl->getCallerPluginId(a), idA);
    EXPECT_EQ(impl->getCallerPluginId(b), idB);
    EXPECT_EQ(impl->getCallerPluginId(reinterpret_cast<const void*>(&refCount)), -1);  // this executable
    EXPECT_EQ(impl->getCallerPluginId(reinterpret_cast<const void*>(&QELLog_isDebugEnabled)), -1);  // no plug-in
    EXPECT_EQ(impl->getCallerPluginId(reinterpret_cast<const void*>(0x1234)), -1);
    EXPECT_EQ(impl->getCallerPluginId(nullptr), -1);

    // `a` was identified a few lines above, so this also shows that an earlier answer isn't given
    // once the container is gone.
    container.reset();  // the runtime holds it weakly
    EXPECT_EQ(impl->getCallerPluginId(a), -1);
}

TEST_F(Runtime, LogsUnderTheModulesBaseNameWithMappedLevels)
{
    qel::setLogLevels("*=6");
    qel::LogCapture capture;
    // The name runs from the last separator of either kind to the last dot after it, so
    // "my.plugin.dll" keeps its inner dot and the dot in "dir.old" cuts nothing from "tool". A
    // path without a separator, or without any dot, is expected back unchanged, and ".dll" leaves
    // an empty name.
    const std::pair<const char*, const char*> names[] = {
        {"C:\\Program Files\\App\\plugins\\calendar.dll", "calendar"},
        {"C:/x/my.plugin.dll", "my.plugin"},
        {"D:\\dir.old\\tool", "tool"},
        {"calendar.dll", "calendar.dll"},
        {"C:\\dir\\tool", "C:\\dir\\tool"},
        {"C:\\dir\\.dll", ""},
        {"/usr/lib/ombrix/plugins/libchat.so", "libchat"},
    };
    for (const auto& [path, name] : names) {
        // Drops the records of the round before, so that the count of one and records[0] belong to
        // this call.
        capture.clear();
        runtime->logMessage(3, "file.cpp", path, 7, "fn", L"text");
        auto records = capture.records();
        ASSERT_EQ(records.size(), 1u) << path;
        EXPECT_EQ(records[0].logger, name) << path;
    }
    // The levels 2, 3, 5 and 6 are written as given; 1 and the values outside that range, such as
    // -1 and 7, come out as 4.
    const std::pair<int32_t, int> levels[] = {{1, 4}, {0, 4}, {-1, 4}, {7, 4}, {2, 2}, {3, 3}, {5, 5}, {6, 6}};
    for (const auto& [given, written] : levels) {
        capture.clear();
        runtime->logMessage(given, "file.cpp", "/x/levels.so", 7, "fn", L"text");
        ASSERT_EQ(capture.records().size(), 1u);
        EXPECT_EQ(capture.records()[0].level, written) << given;
    }
    capture.clear();
    // One call makes two records. The module's base name is "ui" as well, so the logger name can't
    // tell them apart; the uiLog flag does. The given level 1 is mapped to 4 here too.
    runtime->logUiMessage(1, "file.cpp", "/x/ui.so", 9, "fn", L"both");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].logger, "ui");
    EXPECT_EQ(records[1].logger, "ui");
    EXPECT_NE(records[0].uiLog, records[1].uiLog);
    EXPECT_EQ(records[1].level, 4);

    // A higher number lets more through: at 5, level 6 is off and level 5 still on. "Ombrix" is
    // the logger that SetUp handed to the runtime.
    qel::setLogLevel("Ombrix", 6);
    EXPECT_TRUE(runtime->isLogLevelEnabled(6));
    qel::setLogLevel("Ombrix", 5);
    EXPECT_FALSE(runtime->isLogLevelEnabled(6));
    EXPECT_TRUE(runtime->isLogLevelEnabled(5));
    EXPECT_FALSE(runtime->alwaysFalse());
}

TEST_F(Runtime, KeepsLanguageProductModeAndVersion)
{
    runtime->setLanguage(1033);
    EXPECT_EQ(runtime->getLanguage(), 1033);
    EXPECT_STREQ(runtime->getLanguageFile(), L"OBRRES_EN");
    runtime->setLanguage(1031);
    EXPECT_STREQ(runtime->getLanguageFile(), L"OBRRES_DE");

    runtime->setProductMode(L"Mode1");
    // The mode is kept in lower case, which the start of plug-ins by mode relies on when it is
    // given "Full" for "full".
    EXPECT_STREQ(runtime->getProductMode(), L"mode1");
    qel::LogCapture capture;
    // Null keeps the previous mode and logs a level 2 record instead of clearing it.
    runtime->setProductMode(nullptr);
    EXPECT_STREQ(runtime->getProductMode(), L"mode1");
    EXPECT_TRUE(capture.contains("Ombrix", 2, "setProductMode"));

    // Sets known numbers first, so that the runtime's answer can be compared exactly.
    orvaneutils::SystemUtils::setOrvaneVersion({7, 8, 9, 10});
    uint32_t version[4] = {0, 0, 0, 0};
    // Either target may be null, and then only the other is filled; with both null the call just
    // has to return.
    runtime->getVersionInfo(version, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(version, version + 4), (std::vector<uint32_t>{7, 8, 9, 10}));
    SYSTEMTIME created{};
    runtime->getVersionInfo(nullptr, &created);
    EXPECT_GE(created.wYear, 2020);  // the test executable was built recently
    EXPECT_TRUE(created.wMonth >= 1 && created.wMonth <= 12);
    runtime->getVersionInfo(nullptr, nullptr);
    EXPECT_EQ(runtime->getOrvaneComment(), orvaneutils::SystemUtils::getOrvaneComment());
}

TEST_F(Runtime, StartsTheNonCorePluginsOfTheProductMode)
{
    std::string dir = scratchDir();
    Journal journal(dir);
    auto config = std::make_shared<OmbrixConfig>();
    config->loadPluginsFromConfig(orvaneutils::toWideString(writeConfig(
        dir, {{plugins::recorderA, true}, {plugins::recorderB, false, "full"}, {plugins::recorderC, false, "lite"}})));
    container->initializeAndLoadPlugins(runtime, config);
    pumpUntilIdle();
    EXPECT_EQ(container->nrPluginsLoaded(), 1u);

    runtime->setProductMode(L"Full");
    EXPECT_EQ(runtime->startNonCorePluginsForMode(), S_OK);
    // The count and the journal are read only once the loop is idle, so that work queued by the
    // start has been done.
    pumpUntilIdle();
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);
    auto started = journal.sequence("startPlugin");
    // Shows both the order and the choice: recorder_a from initialization, then recorder_b for
    // "full", and no entry for recorder_c, whose mode is "lite".
    EXPECT_EQ(started, (std::vector<std::string>{"recorder_a:startPlugin", "recorder_b:startPlugin"}));
}

}  // namespace

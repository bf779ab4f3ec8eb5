// Loading, creating, initialising and starting real plug-in libraries.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "containerfixture.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "ryx/threadutils.h"

using namespace ombrix_test;
using orvaneutils::WindowsMessageQueueHelper;
using ::testing::ElementsAre;

namespace {

// Drives a real PluginContainer with libraries from disk and checks the journal, the log and the
// container's queries afterwards. Entries go into a config, start() loads the libraries and
// creates and initialises the core plug-ins, pumpUntilIdle() runs the posted startPlugin calls,
// and startNonCorePlugins() creates, initialises and starts the plug-ins of one mode directly. The
// config must be filled before start(), and core starts show up only once the queue is pumped. The
// recorder libraries write to one journal, so its order is the order across plug-ins.
constexpr GUID IID_Test1 = makeGuid("{11111111-0000-0000-0000-000000000001}");

// Gives a library a file name and folder of its own. The recorders journal under the name of the
// file they were loaded from, so a copy of recorder_a named rel_a.so appears as
// "rel_a:startPlugin".
std::string copyPlugin(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

}  // namespace

// initializeAndLoadPlugins called off the UI thread still creates and
// initialises every core plug-in on the UI thread, one after the other,
// returns only once they are initialised, and starts none of them itself.
TEST_F(ContainerTest, CorePluginsAreInitialisedOnTheUiThreadBeforeAnyStartIsPosted)
{
    config->addCore(L"A", plugins::recorderA);
    config->addCore(L"B", plugins::recorderB);
    config->addToMode(L"m1", L"C", plugins::recorderC);

    // Written by the starter thread and read by the pumping one, hence atomic.
    std::atomic<bool> loaded{false};
    std::thread starter([&] {
        start();
        loaded = true;
    });
    // The starter waits for work that runs on this thread, so this thread has to pump before it
    // joins; joining first would leave both waiting for each other.
    pumpUntil([&] { return loaded.load(); });
    starter.join();
    // Runs the startPlugin tasks that are still queued when the starter returns.
    pumpUntilIdle();
    EXPECT_THAT(journal.sequence(), ElementsAre("recorder_a:DllGetClassObject", "recorder_a:CreateInstance",
                                                "recorder_a:initPlugin", "recorder_b:DllGetClassObject",
                                                "recorder_b:CreateInstance", "recorder_b:initPlugin",
                                                "recorder_a:startPlugin", "recorder_b:startPlugin"));
    // The test's own thread is the UI thread, so its id is the one to expect in each entry,
    // although start() ran elsewhere.
    uint32_t uiThread = RYXCoreUtils::ThreadUtils::getCurrentThreadId();
    for (const auto& e : journal.entries()) {
        EXPECT_TRUE(e.onUiThread) << e.plugin << ":" << e.event;
        EXPECT_EQ(e.threadId, uiThread) << e.plugin << ":" << e.event;
    }
    for (const auto& e : journal.entries()) {
        if (e.event == "initPlugin") {
            // Every plug-in gets the same two pointers: the runtime handed to the container and
            // the container's own context.
            EXPECT_EQ(e.args, "runtime=" + hexOf(runtime()) + ",context=" + hexOf(container->context().get()));
        }
    }

    // The non-core library is loaded, but no object is made for it yet.
    EXPECT_TRUE(isLoaded(plugins::recorderC));
    // Counts objects, not libraries: A and B have one, while C is only loaded, so 2 and not 3.
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);
    EXPECT_TRUE(container->allPluginsInitialised());
}

// start() runs on the UI thread here and nothing pumps in between, so the posted starts can be
// counted before any of them runs: three plug-ins give three pending tasks.
TEST_F(ContainerTest, CoreStartsArePostedInListOrderAndRunOnePerTask)
{
    config->addCore(L"A", plugins::recorderA);
    config->addCore(L"B", plugins::recorderB);
    config->addCore(L"C", plugins::recorderC);
    start();
    EXPECT_TRUE(journal.sequence("startPlugin").empty());
    EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 3u);
    pumpUntilIdle();
    EXPECT_THAT(journal.sequence("startPlugin"),
                ElementsAre("recorder_a:startPlugin", "recorder_b:startPlugin", "recorder_c:startPlugin"));
}

// Unlike the core plug-ins, those of a mode are started directly by the call, without a posted
// task.
TEST_F(ContainerTest, NonCorePluginsOfAModeStartOnceOnTheCallingThread)
{
    config->addCore(L"A", plugins::recorderA, {IID_Test1});
    config->addToMode(L"m1", L"C", plugins::recorderC, {IID_Test1});
    config->addToMode(L"m1", L"D", plugins::recorderD);
    config->addToMode(L"m2", L"B", plugins::recorderB);
    start();
    pumpUntilIdle();
    // C names the interface too, but it has no object yet, so only A is listed.
    EXPECT_EQ(container->getPluginsForInterface(IID_Test1).size(), 1u);

    // An unknown mode: nothing happens, nothing is logged.
    log.clear();
    // "M1" differs from the configured "m1" only in case: the container compares mode names
    // exactly.
    container->startNonCorePlugins(L"M1");
    EXPECT_EQ(log.count(kContainerLogger, 0, ""), 0u);
    EXPECT_EQ(container->nrPluginsLoaded(), 1u);

    // Without a filter, sequence() holds one string per entry, so the old entry count is the
    // offset of the first new string. A alone has left four entries (class object, instance, init,
    // start), so the new ones begin at index 4.
    size_t before = journal.entries().size();
    container->startNonCorePlugins(L"m1");
    std::vector<std::string> added;
    auto all = journal.sequence();
    added.assign(all.begin() + static_cast<long>(before), all.end());
    // C goes through all its steps, start included, before D is created. Core plug-ins differ: all
    // of them are initialised before the first one starts.
    EXPECT_THAT(added, ElementsAre("recorder_c:DllGetClassObject", "recorder_c:CreateInstance",
                                   "recorder_c:initPlugin", "recorder_c:startPlugin",
                                   "recorder_d:DllGetClassObject", "recorder_d:CreateInstance",
                                   "recorder_d:initPlugin", "recorder_d:startPlugin"));
    EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 0u);  // nothing posted
    EXPECT_EQ(container->nrPluginsLoaded(), 3u);
    EXPECT_EQ(container->getPluginsForInterface(IID_Test1).size(), 2u);  // the map was rebuilt

    // A second start of the same mode makes nothing new.
    size_t lines = journal.entries().size();
    container->startNonCorePlugins(L"m1");
    EXPECT_EQ(journal.entries().size(), lines);
    EXPECT_EQ(container->nrPluginsLoaded(), 3u);
}

// Each broken library is refused with the loader's reason; the good plug-ins
// around it load, initialise and start all the same.
TEST_F(ContainerTest, BrokenLibrariesAreRefusedWhileTheOthersLoadAndStart)
{
    // One broken library with the pieces of error text it must leave. Each piece is looked for
    // separately, so the wording between the container's prefix and the loader's reason is left
    // open.
    struct Case {
        std::wstring name;
        std::string dll;
        std::vector<std::string> messages;
    };
    const std::string missing = scratch + "missing.so";
    // The cases fail at different steps: Unresolved, Text, Missing and Empty while loading,
    // NoEntry at the lookup of the export, Refuse inside DllGetClassObject and FailCreate inside
    // CreateInstance. Error codes are logged in decimal, as std::to_string writes them, and an
    // empty path is logged as EMPTY PATH.
    const std::vector<Case> cases = {
        {L"NoEntry", plugins::noEntry,
         {"GetProcAddress for DllGetClassObject() failed on plugin " + plugins::noEntry + ". Error: ",
          "DllGetClassObject"}},
        {L"Refuse", plugins::refuse,
         {"Calling DllGetClassObject() with error: " + std::to_string(CLASS_E_CLASSNOTAVAILABLE)}},
        {L"FailCreate", plugins::failCreate,
         {"Calling CreateInstance failed with error: " + std::to_string(E_OUTOFMEMORY)}},
        {L"Unresolved", plugins::unresolved,
         {"LoadLibrary failed when loading " + plugins::unresolved + ", last error: ",
          "ombrixTestSymbolThatNobodyDefines"}},
        {L"Text", plugins::notAPlugin, {"LoadLibrary failed when loading " + plugins::notAPlugin + ", last error: "}},
        {L"Missing", missing, {"LoadLibrary failed when loading " + missing + ", last error: ", "No such file"}},
        {L"Empty", "", {"LoadLibrary failed when loading EMPTY PATH, last error: "}},
    };
    // Good plug-ins stand before and after the broken ones, so a loop that gave up at the first
    // failure would be noticed by B not starting.
    config->addCore(L"A", plugins::recorderA);
    for (const auto& c : cases)
        config->addCore(c.name, c.dll);
    config->addCore(L"B", plugins::recorderB);
    start();
    pumpUntilIdle();

    for (const auto& c : cases) {
        SCOPED_TRACE(orvaneutils::toString(c.name));
        for (const auto& m : c.messages)
            EXPECT_TRUE(logged(2, m)) << m;
        // Whatever the step that failed, the entry gets exactly one such summary record, under its
        // name and not its path.
        EXPECT_EQ(loggedCount(2, "Error while calling loadplugin on " + orvaneutils::toString(c.name)), 1u);
    }
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin", "recorder_b:startPlugin"));
    // Only entries with an object count here, so 2, while the list below holds 7 broken entries
    // plus A and B, 9 in all.
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);
    // The refused entries stay in the list, without an object.
    EXPECT_EQ(container->getPlugins().size(), cases.size() + 2);
    for (const auto& e : container->getPlugins()) {
        if (e->name != L"A" && e->name != L"B") {
            EXPECT_EQ(e->instance, nullptr);
        }
    }
}

// A non-core entry whose library did not load fails at creation without
// searching other libraries for a class-object export.
TEST_F(ContainerTest, NonCoreEntryWithoutLibraryFailsAtCreation)
{
    // Nothing creates this file, so the entry reaches startNonCorePlugins() without a module.
    const std::string missing = scratch + "gone.so";
    config->addCore(L"A", plugins::recorderA);
    config->addToMode(L"m1", L"Gone", missing);
    config->addToMode(L"m1", L"D", plugins::recorderD);
    start();
    pumpUntilIdle();
    container->startNonCorePlugins(L"m1");

    // On Linux a null handle given to dlsym means RTLD_DEFAULT, a search through the global scope
    // that could return some other library's DllGetClassObject. The container has to notice the
    // absent module itself, and this text shows that it did.
    EXPECT_TRUE(logged(2, "GetProcAddress for DllGetClassObject() failed on plugin " + missing +
                              ". Error: library not loaded"));
    EXPECT_TRUE(logged(2, "Failed to start Plugin (non core): Gone"));
    // D follows Gone in the mode and still starts.
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin", "recorder_d:startPlugin"));
    EXPECT_THAT(journal.sequence("DllGetClassObject"),
                ElementsAre("recorder_a:DllGetClassObject", "recorder_d:DllGetClassObject"));
}

// B throws on the core path and D on the mode path, so both places that call initPlugin must catch
// the exception, log it with the plug-in's name and carry on.
TEST_F(ContainerTest, PluginThatThrowsInInitPluginCostsTheOthersNothing)
{
    // Set before start(), because the core plug-ins are initialised inside that call.
    Journal::setSwitches("recorder_b.throwInInit,recorder_d.throwInInit");
    config->addCore(L"A", plugins::recorderA);
    config->addCore(L"B", plugins::recorderB);
    config->addCore(L"C", plugins::recorderC);
    config->addToMode(L"m1", L"D", plugins::recorderD);
    start();
    pumpUntilIdle();
    container->startNonCorePlugins(L"m1");

    EXPECT_THAT(journal.sequence("initPlugin"), ElementsAre("recorder_a:initPlugin", "recorder_b:initPlugin",
                                                            "recorder_c:initPlugin", "recorder_d:initPlugin"));
    EXPECT_TRUE(logged(2, "Exception from initPlugin of plugin B: initPlugin failed on purpose"));
    EXPECT_TRUE(logged(2, "Exception from initPlugin of plugin D: initPlugin failed on purpose"));
    // Results of initPlugin are not looked at: every plug-in is started.
    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("recorder_a:startPlugin", "recorder_b:startPlugin",
                                                             "recorder_c:startPlugin", "recorder_d:startPlugin"));
}

// Relative library paths resolve against the manifest's folder, then the
// library search folders, then the executable's folder; never against the
// current directory.
TEST_F(ContainerTest, RelativeLibraryPathsResolveWithoutTheCurrentDirectory)
{
    // Each copy can be reached in one way only: rel_a.so from the manifest folder, search_b.so
    // from the search folder and cwd_c.so from the current directory, which must not count.
    copyPlugin(plugins::recorderA, scratch + "manifests/sub/rel_a.so");
    copyPlugin(plugins::recorderB, scratch + "searched/search_b.so");
    copyPlugin(plugins::recorderC, scratch + "cwd/cwd_c.so");
    // The argument is a file path, and it is that file's folder that gets searched; other.so
    // itself need not exist.
    orvaneutils::SystemUtils::addDllSearchPath(orvaneutils::toWideString(scratch + "searched/other.so"));

    auto relative = config->addCore(L"Rel", "sub/rel_a.so");
    relative->manifestDir = orvaneutils::toWideString(scratch + "manifests/");
    auto searched = config->addCore(L"Searched", "search_b.so");
    searched->manifestDir = orvaneutils::toWideString(scratch + "manifests/");
    auto current = config->addCore(L"Cwd", "cwd_c.so");
    current->manifestDir = orvaneutils::toWideString(scratch + "manifests/");

    std::string previous = std::filesystem::current_path().string();
    // The working directory belongs to the whole process. It is changed just around start(), where
    // the libraries are loaded, and put back before anything else runs.
    ASSERT_EQ(::chdir((scratch + "cwd").c_str()), 0);
    start();
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    pumpUntilIdle();

    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("rel_a:startPlugin", "search_b:startPlugin"));
    EXPECT_EQ(relative->loadedPath,
              orvaneutils::toWideString(std::filesystem::canonical(scratch + "manifests/sub/rel_a.so").string()));
    EXPECT_TRUE(logged(2, "LoadLibrary failed when loading cwd_c.so, last error: "));
    // The refused entry keeps a null module, although a file of that name lay in the current
    // directory during the load.
    EXPECT_EQ(current->module, nullptr);
}

// The loaded path is the file's canonical path, whether the library is a
// plain file beside others, a link, or a file that appeared in its folder
// after libraries were loaded from there.
TEST_F(ContainerTest, LoadedPathsAreCanonicalForFilesAndLinks)
{
    namespace fs = std::filesystem;
    const std::string libs = scratch + "libs/";
    copyPlugin(plugins::recorderA, libs + "one_a.so");
    copyPlugin(plugins::recorderB, libs + "two_b.so");
    copyPlugin(plugins::recorderC, scratch + "elsewhere/three_c.so");
    // A link to a file in another folder: the loaded path must name elsewhere/three_c.so, not the
    // link.
    fs::create_symlink(scratch + "elsewhere/three_c.so", libs + "link_c.so");
    copyPlugin(plugins::recorderD, libs + "four_d.so");
    // Here the folder is the link. four_d.so is asked for through libs_link, yet its loaded path
    // must lie under libs.
    fs::create_directory_symlink(libs, scratch + "libs_link");

    auto one = config->addCore(L"One", libs + "one_a.so");
    auto two = config->addCore(L"Two", libs + "two_b.so");
    auto link = config->addCore(L"Link", libs + "link_c.so");
    auto four = config->addCore(L"Four", scratch + "libs_link/four_d.so");
    start();
    pumpUntilIdle();

    // fs::canonical needs an existing file and throws otherwise, so it is called only for paths
    // created above.
    auto canonical = [](const std::string& path) { return orvaneutils::toWideString(fs::canonical(path).string()); };
    EXPECT_EQ(one->loadedPath, canonical(libs + "one_a.so"));
    EXPECT_EQ(two->loadedPath, canonical(libs + "two_b.so"));
    EXPECT_EQ(link->loadedPath, canonical(scratch + "elsewhere/three_c.so"));
    EXPECT_EQ(four->loadedPath, canonical(libs + "four_d.so"));

    // Files that came after the folder was looked at, loaded by a second
    // container on the same thread: a link and a copy.
    copyPlugin(plugins::recorderA, scratch + "elsewhere/late_a.so");
    fs::create_symlink(scratch + "elsewhere/late_a.so", libs + "late_link.so");
    copyPlugin(plugins::recorderB, libs + "late_b.so");
    auto laterConfig = std::make_shared<FakeConfig>();
    // The first container still holds this library, so the loader meets a file it has already
    // mapped; the path must come out the same.
    auto again = laterConfig->addCore(L"Again", libs + "two_b.so");
    auto lateLink = laterConfig->addCore(L"LateLink", libs + "late_link.so");
    auto late = laterConfig->addCore(L"Late", libs + "late_b.so");
    auto later = std::make_shared<PluginContainer>();
    later->initializeAndLoadPlugins(runtime(), laterConfig);
    pumpUntilIdle();
    EXPECT_EQ(again->loadedPath, canonical(libs + "two_b.so"));
    EXPECT_EQ(lateLink->loadedPath, canonical(scratch + "elsewhere/late_a.so"));
    EXPECT_EQ(late->loadedPath, canonical(libs + "late_b.so"));
}

// The level is raised for the run alone and lowered before the checks, which read records already
// captured.
TEST_F(ContainerTest, DebugRecordsNameEachStep)
{
    qel::setLogLevel(kContainerLogger, 5);
    config->addCore(L"A", plugins::recorderA);
    start();
    pumpUntilIdle();
    qel::setLogLevel(kContainerLogger, 4);

    EXPECT_TRUE(logged(5, "Attempting to load plugin " + plugins::recorderA));
    EXPECT_TRUE(logged(5, "Successfully loaded plugin " + plugins::recorderA));
    // The expected text already contains "0x", so the first two characters of hexOf's result are
    // dropped. A is the only entry, with id 0.
    EXPECT_TRUE(logged(5, "Constructed plugin A, @:0x" + hexOf(container->getPluginById(0).get()).substr(2)));
    EXPECT_TRUE(logged(5, "Calling initPlugin: A"));
    EXPECT_TRUE(logged(5, "Posting invokeStartPlugin: A"));
}

// The whole road from the configuration files: manifests name their libraries
// and providers relative to their own folder.
TEST_F(ContainerTest, PluginsFromConfigurationFilesLoadAndStart)
{
    copyPlugin(plugins::recorderA, scratch + "plugins/core_a.so");
    copyPlugin(plugins::recorderB, scratch + "plugins/mode_b.so");
    copyPlugin(plugins::goodProvider, scratch + "plugins/goodprovider.so");
    writeFile(scratch + "manifests/core.xml",
              "<manifest><name>CoreA</name><classid>{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}</classid>"
              "<dll>../plugins/core_a.so</dll>"
              "<contextProviders><dll>../plugins/goodprovider.so</dll></contextProviders></manifest>");
    writeFile(scratch + "manifests/mode.xml",
              "<manifest><name>ModeB</name><classid>{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}</classid>"
              "<dll>../plugins/mode_b.so</dll></manifest>");
    writeFile(scratch + "config.xml",
              "<ombrix-configuration>"
              "<product-mode name=\"Full\"><plugin><path>manifests/mode.xml</path></plugin></product-mode>"
              "<core-plugins><plugin><path>manifests/core.xml</path></plugin></core-plugins>"
              "</ombrix-configuration>");
    auto files = std::make_shared<OmbrixConfig>();
    // Zero means the configuration was read. The entries it yields then take the place of the
    // fixture's config.
    ASSERT_EQ(files->loadPluginsFromConfig(orvaneutils::toWideString(scratch + "config.xml")), 0);

    container->initializeAndLoadPlugins(runtime(), files);
    pumpUntilIdle();
    // The file says "Full" but the mode is started as "full": the configuration lowers mode names
    // while reading, and the container itself compares them exactly.
    container->startNonCorePlugins(L"full");

    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("core_a:startPlugin", "mode_b:startPlugin"));
    // Providers are known by the path written in the manifest, not by the resolved file.
    EXPECT_THAT(container->injectedProviderNames(), ElementsAre(L"../plugins/goodprovider.so"));
    EXPECT_NE(container->context()->get(L"GoodFactory"), 0u);
}

// The objects are counted by the libraries themselves, so a reference the container failed to drop
// would show as a live object.
TEST_F(ContainerTest, DestroyingTheContainerReleasesThePluginsItHolds)
{
    config->addCore(L"A", plugins::recorderA);
    config->addToMode(L"m1", L"B", plugins::recorderB);
    start();
    pumpUntilIdle();
    // Without this B would have no object, and the count below would be 1.
    container->startNonCorePlugins(L"m1");
    // These pointers lead into the plug-in libraries and are called again after the container is
    // gone, which works only because it does not unload them.
    auto liveA = loadedSymbol<int (*)()>(plugins::recorderA, "RecorderLiveObjects");
    auto liveB = loadedSymbol<int (*)()>(plugins::recorderB, "RecorderLiveObjects");
    ASSERT_TRUE(liveA && liveB);
    EXPECT_EQ(liveA() + liveB(), 2);

    container.reset();
    EXPECT_EQ(liveA() + liveB(), 0);
    EXPECT_THAT(journal.sequence("released"), ElementsAre("recorder_a:released", "recorder_b:released"));
    // The config still owns the entry after the container has gone, so the pointer in it has to be
    // cleared or it would dangle.
    EXPECT_EQ(config->core->front()->instance, nullptr);
    EXPECT_TRUE(isLoaded(plugins::recorderA));  // libraries stay loaded
}

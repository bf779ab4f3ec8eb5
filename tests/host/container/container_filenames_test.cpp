// File names as Linux writes them: bytes, not always UTF-8.
#include <filesystem>

#include "containerfixture.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/stringutils.h"

using namespace ombrix_test;
using ::testing::ElementsAre;

namespace {

// Runs the container on a folder tree whose name holds bytes that are not UTF-8, and checks that
// configuration, manifests, provider and libraries are all found there. The helper puts a built
// library into the tree; the test then writes the XML files, parses them with OmbrixConfig, hands
// the result to the container, pumps the queue and starts the mode. Paths go in through toWidePath
// and come back through toNarrowPath, so the odd bytes have to survive both directions.
void copyFile(const std::string& from, const std::string& to)
{
    // copy_file does not create folders, so the parent has to exist first; a folder that is
    // already there is no error.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

// A configuration, its manifests, a context provider and the plug-in
// libraries, all under a folder whose name is Latin-1: every file is found
// from the path the client hands over, and the log shows the folder's bytes.
TEST_F(ContainerTest, AFolderWhoseNameIsNotUtf8LoadsAndRuns)
{
    // In UTF-8 \xE9 must be followed by continuation bytes and \xFF never occurs, so neither
    // decodes here. The '-' also ends the first hex escape.
    const std::string root = scratch + "caf\xE9-\xFF/";
    copyFile(plugins::recorderA, root + "plugins/core_a.so");
    copyFile(plugins::recorderB, root + "plugins/mode_b.so");
    copyFile(plugins::goodProvider, root + "plugins/provider.so");
    const std::string clsid = "<classid>{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}</classid>";
    writeFile(root + "manifests/core.xml",
              "<manifest><name>CoreA</name>" + clsid +
                  "<dll>../plugins/core_a.so</dll>"
                  "<contextProviders><dll>../plugins/provider.so</dll></contextProviders></manifest>");
    writeFile(root + "manifests/mode.xml", "<manifest><name>ModeB</name>" + clsid + "<dll>../plugins/mode_b.so</dll></manifest>");
    // plugins.xml does not name this manifest; it can turn up only by listing the thirdparty
    // folder.
    writeFile(root + "thirdparty/third.xml", "<manifest><name>Third</name><dll>third.so</dll></manifest>");
    // manifests/missing.xml is never written: the load must still return 0 and merely log that
    // path.
    writeFile(root + "plugins.xml",
              "<configuration><default>full</default>"
              "<product-mode name='full'><plugin><path>manifests/mode.xml</path></plugin>"
              "<plugin><path>manifests/missing.xml</path></plugin></product-mode>"
              "<core-plugins><plugin><path>manifests/core.xml</path></plugin></core-plugins></configuration>");

    qel::setLogLevels("");
    auto files = std::make_shared<OmbrixConfig>();
    ASSERT_EQ(files->loadPluginsFromConfig(orvaneutils::toWidePath(root + "plugins.xml")), 0);
    ASSERT_EQ(files->getFolderPlugins()->size(), 1u) << "the thirdparty folder was listed";
    EXPECT_EQ(files->getFolderPlugins()->at(0)->manifestDir, orvaneutils::toWidePath(root + "thirdparty/"));
    container->initializeAndLoadPlugins(runtime(), files);
    pumpUntilIdle();
    container->startNonCorePlugins(L"full");

    EXPECT_THAT(journal.sequence("startPlugin"), ElementsAre("core_a:startPlugin", "mode_b:startPlugin"));
    EXPECT_NE(container->context()->get(L"GoodFactory"), 0u) << "the provider beside them was loaded";
    auto core = container->getPlugins().at(0);
    EXPECT_EQ(orvaneutils::toNarrowPath(core->loadedPath),
              std::filesystem::canonical(root + "plugins/core_a.so").string());
    EXPECT_EQ(container->getPluginIdByDllName(core->loadedPath), static_cast<int32_t>(core->pluginID));

    // The log is UTF-8: the folder's bytes show as \xNN.
    std::string shown = scratch + "caf\\xE9-\\xFF/";
    EXPECT_TRUE(log.contains("Ombrix-Config", 2, "Error while loading manifest file " + shown + "manifests/missing.xml"));
    EXPECT_FALSE(log.anyContains("\xEF\xBF\xBD")) << "a byte was lost to U+FFFD";
}

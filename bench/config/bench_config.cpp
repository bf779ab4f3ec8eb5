// Reading a plug-in configuration that names 255 manifests, against parsing
// the same 256 documents with xmlReadMemory in the same run: the files, the
// walk and the entries must cost at most 2.5 times the bare parse.
#include <libxml/parser.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace {

constexpr int kManifests = 255;
// Manifests 0 to 14 are listed as core plug-ins and the other 240 under the product mode; the
// timed check in BM_ReadConfiguration compares against this same number.
constexpr int kCore = 15;

std::string g_folder;
std::wstring g_configPath;
// Filled once by createFiles and only read afterwards.
std::vector<std::string> g_documents;  // the configuration, then every manifest

// The index makes name, class ID and library path differ between manifests: 254 gives a class ID
// starting 0A1B00FE. The libraries named here are not created by this program.
std::string manifestText(int i)
{
    // The formatted ID takes 38 characters plus the terminator.
    char classid[64];
    std::snprintf(classid, sizeof classid, "{%08X-4E5F-6071-8293-A4B5C6D7E8F9}", 0x0A1B0000u + static_cast<unsigned>(i));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest>\n  <name>Sample plug-in " + std::to_string(i) +
           "</name>\n  <classid>" + classid + "</classid>\n  <dll>../plugins/sample_" + std::to_string(i) +
           ".so</dll>\n  <implements>\n    <iid>{DAA0296E-B57E-427C-BC86-352E23D95432}</iid>\n"
           "    <iid>{4F1C2B3A-0D9E-4C8B-A7F6-5E4D3C2B1A09}</iid>\n  </implements>\n"
           "  <contextProviders>\n    <dll>Provider.DLL</dll>\n  </contextProviders>\n</manifest>\n";
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text is flushed before
    // the benchmark opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void createFiles()
{
    // mkdtemp overwrites the six X in place, so base holds the real folder name afterwards.
    std::string base = std::filesystem::temp_directory_path().string() + "/ombrix-bench-config-XXXXXX";
    if (!::mkdtemp(base.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_folder = base + "/";
    std::filesystem::create_directories(g_folder + "manifests");

    std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ombrix-configuration>\n  <core-plugins>\n";
    for (int i = 0; i < kManifests; ++i) {
        // At i = 15 the core section is closed and the mode opened, before that entry is written.
        if (i == kCore) config += "  </core-plugins>\n  <product-mode name=\"Full\">\n";
        config += "    <plugin><path>manifests/m" + std::to_string(i) + ".xml</path></plugin>\n";
    }
    config += "  </product-mode>\n  <default>full</default>\n</ombrix-configuration>\n";
    writeFile(g_folder + "plugins.xml", config);
    g_documents.push_back(config);
    for (int i = 0; i < kManifests; ++i) {
        std::string text = manifestText(i);
        writeFile(g_folder + "manifests/m" + std::to_string(i) + ".xml", text);
        // The baseline parses the very text written to disk, so both sides handle the same bytes.
        g_documents.push_back(text);
    }
    g_configPath = orvaneutils::toWideString(g_folder + "plugins.xml");
}

void BM_ReadConfiguration(benchmark::State& state)
{
    for (auto _ : state) {
        // Built anew in each pass, so constructing and destroying the configuration count towards
        // the measured time.
        OmbrixConfig config;
        int result = config.loadPluginsFromConfig(g_configPath);
        benchmark::DoNotOptimize(result);
        if (result != 0 || config.getCorePlugins()->size() != kCore) state.SkipWithError("the configuration did not load");
    }
}
BENCHMARK(BM_ReadConfiguration)->Unit(benchmark::kMicrosecond);

void BM_XmlReadMemory(benchmark::State& state)
{
    for (auto _ : state) {
        // One iteration covers the whole set, matching one configuration load, so the two times
        // compare directly.
        for (const std::string& text : g_documents) {
            xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "memory.xml", nullptr,
                                        XML_PARSE_NONET);
            benchmark::DoNotOptimize(doc);
            // Freeing the tree is part of the timed baseline.
            xmlFreeDoc(doc);
        }
    }
}
BENCHMARK(BM_XmlReadMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Plug-in IDs are never reset, so from the second read on every manifest
    // would log its ID above 255; the level test stays in the measurement, the
    // write does not.
    qel::setLogLevels("*=4,Ombrix-Config=1");
    // Checks that the loaded libxml2 suits the headers and initialises the parser before any
    // timing.
    LIBXML_TEST_VERSION
    createFiles();

    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(argc, argv, reporter);
    ombrix_bench::reportRatio("reading a configuration of 255 manifests vs xmlReadMemory of the 256 documents",
                              reporter.ratio("BM_ReadConfiguration", "BM_XmlReadMemory"), 2.5);

    std::error_code ec;
    // With the error code overload, a failed removal neither throws nor changes the exit status.
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}

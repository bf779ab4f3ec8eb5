// The plug-in configuration from memory. Manifest paths in the input resolve
// against a scratch folder that this program fills with a few regular files;
// any path that leaves it, or that names anything but a regular file in it, is
// refused, so an input cannot make the reader open a device, a pipe or /proc.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzzsupport.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/stringutils.h"

namespace {

std::string g_scratch;  // canonical, ending in '/'

void writeFile(const std::string& relative, const char* text)
{
    std::filesystem::path path = g_scratch + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void removeScratch()
{
    std::error_code ec;
    if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}

bool insideScratch(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return false;
    std::string canonical = resolved;
    if (canonical.compare(0, g_scratch.size(), g_scratch) != 0) return false;
    struct stat st{};
    return ::lstat(resolved, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    std::string base = std::filesystem::temp_directory_path().string() + "/ombrix-fuzz-config-XXXXXX";
    if (!::mkdtemp(base.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    char resolved[PATH_MAX];
    if (!::realpath(base.c_str(), resolved)) std::abort();
    g_scratch = std::string(resolved) + "/";
    std::atexit(removeScratch);

    writeFile("a.xml", "<m><name>A</name><classid>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</classid><dll>a.so</dll></m>");
    writeFile("manifests/b.xml",
              "<m><name>B</name><dll>../b.so</dll><implements><iid>{DAA0296E-B57E-427C-BC86-352E23D95432}</iid>"
              "</implements><contextProviders><dll>Ctx.DLL</dll></contextProviders></m>");
    writeFile("manifests/noname.xml", "<m><dll>n.so</dll></m>");
    writeFile("manifests/broken.xml", "<m><name>x</name>");
    writeFile("thirdparty/t.xml", "<m><name>T</name><dll>t.so</dll></m>");
    std::filesystem::create_directories(g_scratch + "folder.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OmbrixConfig config;
    config.setManifestPathFilter(insideScratch);
    if (config.loadPluginsFromMemory(reinterpret_cast<const char*>(data), size,
                                     orvaneutils::toWideString(g_scratch)) != 0)
        return 0;
    auto modes = config.getProductModes();
    for (const auto& mode : *modes) {
        if (!config.hasProductMode(mode.first)) __builtin_trap();
        auto list = config.getPluginsForProductMode(mode.first);
        if (list->size() != mode.second->size() + config.getFolderPlugins()->size()) __builtin_trap();
    }
    config.getAllPlugins();
    for (const auto& entry : *config.getCorePlugins())
        if (!entry->isCore) __builtin_trap();
    return 0;
}

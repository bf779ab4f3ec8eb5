// Starting N plug-ins (load, create, initialise, start), each its own library
// file, against bare dlopen + dlsym of the same number of files.
//
// Plug-in libraries are never closed, so every iteration loads fresh copies
// of one small plug-in (made outside the timed part) and deletes the files
// afterwards. The baseline closes its libraries outside the timed part.
// Repetitions are interleaved so that both sides see the same number of
// libraries already loaded in the process.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "impl/iombrixconfig.h"
#include "impl/plugincontainer.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

namespace fs = std::filesystem;
using orvaneutils::WindowsMessageQueueHelper;

namespace {

class CoreOnlyConfig : public IOmbrixConfig {
public:
    explicit CoreOnlyConfig(OrvanePluginList core) : m_core(std::move(core)) {}
    OrvanePluginList getPluginsForProductMode(std::wstring) override { return std::make_shared<OrvanePluginVector>(); }
    OrvanePluginList getAllPlugins() override { return std::make_shared<OrvanePluginVector>(); }
    std::shared_ptr<UiRuleMap> getConditionMethodMap() override { return std::make_shared<UiRuleMap>(); }
    std::shared_ptr<UiRuleMap> getActionMethodMap() override { return std::make_shared<UiRuleMap>(); }
    std::shared_ptr<OrvaneProductModeMap> getProductModes() override
    {
        return std::make_shared<OrvaneProductModeMap>();
    }
    std::wstring getDefaultProductMode() override { return L""; }
    OrvanePluginList getCorePlugins() override { return m_core; }
    bool hasProductMode(std::wstring) override { return false; }

private:
    OrvanePluginList m_core;
};

fs::path benchDir()
{
    static const fs::path dir = fs::temp_directory_path() / ("ombrix-bench-container-" + std::to_string(::getpid()));
    return dir;
}

// N fresh copies of the plug-in, under names never used before in this run.
std::vector<std::string> freshCopies(int n)
{
    static long generation = 0;
    fs::path dir = benchDir() / std::to_string(generation++);
    fs::create_directories(dir);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        fs::path file = dir / ("plugin_" + std::to_string(i) + ".so");
        fs::copy_file(OMBRIX_BENCH_PLUGIN, file);
        out.push_back(file.string());
    }
    return out;
}

void removeCopies(const std::vector<std::string>& files)
{
    if (!files.empty()) fs::remove_all(fs::path(files.front()).parent_path());
}

void BM_ContainerStart(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> files = freshCopies(n);
        auto core = std::make_shared<OrvanePluginVector>();
        for (int i = 0; i < n; ++i) {
            auto entry = std::make_shared<OrvanePluginMetadata>();
            entry->name = L"plugin_" + std::to_wstring(i);
            entry->dll = orvaneutils::toWideString(files[static_cast<size_t>(i)]);
            CLSIDFromString(L"{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}", &entry->classid);
            entry->pluginID = static_cast<uint32_t>(i);
            entry->isCore = true;
            core->push_back(entry);
        }
        auto config = std::make_shared<CoreOnlyConfig>(core);
        state.ResumeTiming();

        auto container = std::make_shared<PluginContainer>();
        container->initializeAndLoadPlugins(nullptr, config);
        WindowsMessageQueueHelper::runPending();  // the posted starts

        state.PauseTiming();
        if (container->nrPluginsLoaded() != static_cast<uint32_t>(n)) state.SkipWithError("a plug-in did not load");
        container.reset();
        removeCopies(files);
        state.ResumeTiming();
    }
}

void BM_BareDlopen(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> files = freshCopies(n);
        std::vector<void*> handles;
        handles.reserve(files.size());
        state.ResumeTiming();

        for (const auto& file : files) {
            void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            benchmark::DoNotOptimize(::dlsym(handle, "DllGetClassObject"));
            handles.push_back(handle);
        }

        state.PauseTiming();
        for (void* handle : handles)
            if (handle) ::dlclose(handle);
        removeCopies(files);
        state.ResumeTiming();
    }
}

// Iterations are fixed: every container iteration leaves N libraries loaded,
// and the process has a limit on its memory mappings.
BENCHMARK(BM_ContainerStart)->Arg(1)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDlopen)->Arg(1)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContainerStart)->Arg(32)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDlopen)->Arg(32)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContainerStart)->Arg(255)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDlopen)->Arg(255)->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    WindowsMessageQueueHelper::initialize();
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(static_cast<int>(args.size()), args.data(), reporter);
    for (const char* n : {"1", "32", "255"})
        ombrix_bench::reportRatio(
            std::string("starting ") + n + " plug-ins",
            reporter.ratio(std::string("BM_ContainerStart/") + n, std::string("BM_BareDlopen/") + n), 1.5);
    fs::remove_all(benchDir());
    WindowsMessageQueueHelper::uninitialize();
    return 0;
}

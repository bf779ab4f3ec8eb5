// PluginContainer: the context providers and the prerequisites a plug-in must meet before it loads.
#include "impl/container/plugincontainer.h"

#include <dlfcn.h>
#include <algorithm>
#include <exception>

#include "com/bstr.h"
#include "impl/container/internal/plugincontainerhelpers.h"
#include "impl/container/internal/pluginguard.h"
#include "impl/container/libraryloader.h"
#include "impl/logsource.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

using namespace containerdetail;

OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);

namespace {

// The name a provider library is loaded by: as the manifest writes it when the
// reader kept that, else the lower-cased identity.
std::wstring providerFileName(const OrvanePluginMetadata& plugin, size_t index)
{
    // The two lists are read in parallel only when their sizes match. With three providers and two
    // kept file names, index 1 could pair the wrong file with an identity, so the identity itself
    // is used for all three.
    if (plugin.contextProviderFiles.size() == plugin.contextProviders.size()) return plugin.contextProviderFiles[index];
    return plugin.contextProviders[index];
}

}  // namespace

// Works in two passes: the first gathers the providers not yet tried, the second opens each one,
// calls its GetFactory and puts the name and value it returns into the context. A provider that
// fails at any step is logged and skipped; canLoadPlugin later turns away the plug-ins that need
// it.
void PluginContainer::populateContext(OrvanePluginList plugins)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::populateContext";
    if (!plugins) return;
    struct Provider {
        std::wstring identity;  // lower-cased
        std::wstring file;      // as written
        std::wstring manifestDir;
    };
    std::vector<Provider> collected;
    for (const auto& plugin : *plugins) {
        if (!plugin) continue;
        for (size_t i = 0; i < plugin->contextProviders.size(); ++i) {
            std::wstring identity = orvaneutils::toLowercase(plugin->contextProviders[i]);
            auto seen = [&](const std::wstring& n) { return n == identity; };
            // Skips names tried in an earlier call; the check below skips repeats within this one.
            // If two entries list "Foo.dll" and "foo.DLL", both have the identity "foo.dll", so
            // one Provider is collected, with the file name and manifest folder of the entry that
            // came first.
            if (std::any_of(m_attemptedProviderNames.begin(), m_attemptedProviderNames.end(), seen)) continue;
            if (std::any_of(collected.begin(), collected.end(),
                            [&](const Provider& p) { return p.identity == identity; }))
                continue;
            collected.push_back({identity, providerFileName(*plugin, i), plugin->manifestDir});
        }
    }
    // Recorded before any library is opened, so a provider that fails is not tried again.
    // loadPlugins calls this once for the core list and once for the full list, and the second
    // call must not repeat the first one's work.
    for (const auto& p : collected)
        m_attemptedProviderNames.push_back(p.identity);

    for (const auto& provider : collected) {
        const std::wstring& name = provider.file;
        containerdetail::OpenedLibrary library = containerdetail::openLibrary(name, provider.manifestDir);
        if (!library.handle) {
            OMBRIX_LOG(s_logger, 2, kFunction, L"Context Provider could not be loaded: " + name);
            OMBRIX_LOG(s_logger, 2, kFunction,
                       L"The context provider " + name + L" was not loaded (" +
                           containerdetail::describeSearch(library) + L"): " + orvaneutils::toWidePath(library.error));
            continue;
        }
        OMBRIX_LOG(s_logger, 4, kFunction, L"Context Provider Loaded: " + name);
        // Kept from here on whatever happens below: a library without GetFactory, or one whose
        // GetFactory throws, still has to be closed by unloadContextProviders.
        m_providerModules.push_back(library.handle);

        std::string error;
        auto getFactory =
            reinterpret_cast<OrvaneGetFactoryFn>(containerdetail::findSymbol(library.handle, "GetFactory", error));
        if (!getFactory) {
            OMBRIX_LOG(s_logger, 2, kFunction, L"Context Provider does not contain injection method: " + name);
            OMBRIX_LOG(s_logger, 2, kFunction,
                       L"The context provider " + library.path + L" exports no GetFactory: " +
                           orvaneutils::toWidePath(error));
            continue;
        }
        OMBRIX_LOG(s_logger, 4, kFunction, L"Context Provider Injection: " + name);
        try {
            const wchar_t* factoryName = nullptr;
            uintptr_t value = 0;
            getFactory(&factoryName, &value);
            if (!factoryName) {
                // The context takes no null name; such a provider delivered nothing.
                OMBRIX_LOG(s_logger, 2, kFunction, L"Context Provider returned no name from injection method: " + name);
                continue;
            }
            // The string lives only for the duration of set and is freed whether set returns or
            // throws. A context must therefore copy the name, as OrvaneContext does with its
            // std::wstring key.
            BSTR copy = SysAllocString(factoryName);
            if (!copy) AtlThrow(E_OUTOFMEMORY);
            try {
                m_context->set(copy, value);
            } catch (...) {
                SysFreeString(copy);
                throw;
            }
            SysFreeString(copy);
            // Reached only after set has returned, so this list names the providers that really
            // delivered a value. canLoadPlugin tests against it, not against the attempted names.
            m_injectedProviderNames.push_back(provider.identity);
            OMBRIX_LOG(s_logger, 4, kFunction, L"Context Provider Injection Complete: " + name);
        } catch (const std::exception& e) {
            const char* what = e.what();
            OMBRIX_LOG(
                s_logger, 2, kFunction,
                L"Exception from injection method: " + name + L"," + wide(what && *what ? what : "Unknown exception"));
        } catch (...) {
            OMBRIX_LOG(s_logger, 2, kFunction, L"Exception from injection method: " + name);
        }
    }
}

// Providers are checked before conditions, and the first one missing ends the check. The plug-in
// must not be null; loadAndInitializePlugins removes null entries before it asks. An entry with
// neither providers nor conditions passes.
bool PluginContainer::canLoadPlugin(std::shared_ptr<OrvanePluginMetadata> plugin)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::canLoadPlugin";
    for (size_t i = 0; i < plugin->contextProviders.size(); ++i) {
        const std::wstring& provider = plugin->contextProviders[i];
        bool injected =
            std::any_of(m_injectedProviderNames.begin(), m_injectedProviderNames.end(),
                        [&](const std::wstring& n) { return orvaneutils::caseInsensitiveStringEquals(n, provider); });
        if (!injected) {
            OMBRIX_LOG(
                s_logger, 2, kFunction,
                L"Context provider " + providerFileName(*plugin, i) + L" cannot be found for plugin " + plugin->dll);
            return false;
        }
    }
    // Read once, so all conditions of this entry go to the same evaluator even if another thread
    // replaces it meanwhile. Without an evaluator no condition can exclude a plug-in.
    IConditionEvaluator* evaluator = m_conditionEvaluator.load();
    if (!evaluator) return true;
    for (const std::wstring& condition : plugin->conditions) {
        std::wstring answer;
        // A throwing evaluator gives no answer, which does not exclude the plug-in.
        containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "the condition evaluator",
                                           [&] { answer = evaluator->evaluate(condition); });
        // Only the word "false", in any letter case, excludes the plug-in. "FALSE" does; "0", "no"
        // or an answer left empty does not.
        if (orvaneutils::caseInsensitiveStringEquals(answer, L"false")) return false;
    }
    return true;
}

// Takes effect from the next canLoadPlugin call; entries already decided are not looked at again.
// The evaluator must stay alive while it is set, and null switches the condition check off.
void PluginContainer::setConditionEvaluator(IConditionEvaluator* evaluator) { m_conditionEvaluator.store(evaluator); }

void PluginContainer::unloadContextProviders()
{
    OMBRIX_ASSERT_UI_THREAD();
    // Closes the libraries only: the values stay in the context and the names stay in both lists,
    // so populateContext will not load these providers again. Clearing the handles afterwards
    // makes a second call do nothing.
    for (void* module : m_providerModules)
        ::dlclose(module);
    m_providerModules.clear();
}

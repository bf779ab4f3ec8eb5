/*
 * Loads the configured plug-ins into this process, takes each as far as creating one object, and
 * prints the outcome of every step. Core plug-ins come first, then those of the product modes. For
 * each of the two lists the context providers are loaded beforehand and their results stored by
 * name, and the per-plug-in check only repeats the stored result. Calls into plug-in code are
 * wrapped so that a C++ exception becomes a line of text. Failures raise a counter that is reset
 * for each plug-in, and a counter above zero at the end puts the plug-in on the failed list.
 */
#include "plugincheck.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <ostream>

#include "impl/container/libraryloader.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix/iorvanecontext.h"
#include "ombrix/iorvaneplugin.h"
#include "orvaneutils/stringutils.h"

namespace ombrix_check {

namespace {

std::string utf8(const std::wstring& text) { return orvaneutils::toString(text); }

std::string guidText(const GUID& guid) { return utf8(StringFromGUID(guid)); }

// Gives eight hex digits, followed by the name when the table has one: S_FALSE becomes "0x00000001
// (S_FALSE)". A code that is not in the table comes back as the number alone.
std::string hresultText(HRESULT hr)
{
    static const struct {
        HRESULT hr;
        const char* name;
    } kNames[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    };
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<uint32_t>(hr));
    for (const auto& known : kNames)
        if (known.hr == hr) return std::string(text) + " (" + known.name + ")";
    return text;
}

// Runs a call into plug-in code. An exception it throws ends the call and is
// described in `error`.
template <class F>
bool guarded(F&& call, std::string& error)
{
    try {
        call();
        // `error` is written only on failure. After a success it may still hold older text, so
        // callers read it only when this function returned false.
        return true;
    } catch (const std::exception& e) {
        const char* what = e.what();
        error = std::string("threw \"") + (what && *what ? what : "") + "\"";
    } catch (...) {
        // This covers thrown values of other types. A crash inside the call is not an exception
        // and still ends the process.
        error = "threw an exception that is not a std::exception";
    }
    return false;
}

// The name a provider library is loaded by: as the manifest writes it when
// the reader kept that, else the lower-cased name (as the host's container).
std::wstring providerFile(const OrvanePluginMetadata& plugin, size_t index)
{
    // The index pairs the two lists, so the file names are used only when the lengths agree. With
    // three providers and two file names, every provider falls back to its entry in
    // contextProviders.
    if (plugin.contextProviderFiles.size() == plugin.contextProviders.size()) return plugin.contextProviderFiles[index];
    return plugin.contextProviders[index];
}

std::string joined(const std::vector<std::wstring>& items)
{
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + utf8(item);
    return text;
}

}  // namespace

PluginCheck::PluginCheck(std::ostream& out) : m_out(out) {}

// The endl here and in the functions below flushes each line, so the steps already reported stay
// visible if the next one crashes.
void PluginCheck::ok(const std::string& text) { m_out << "      ok    " << text << std::endl; }

// Counts lines, not plug-ins: one plug-in may fail several steps.
void PluginCheck::fail(const std::string& text)
{
    ++m_problems;
    m_out << "      FAIL  " << text << std::endl;
}

// Leaves m_problems alone, so a plug-in with warnings only still passes.
void PluginCheck::warn(const std::string& text) { m_out << "      warn  " << text << std::endl; }

void PluginCheck::detail(const std::string& label, const std::string& text)
{
    m_out << "      " << label << text << std::endl;
}

void PluginCheck::loadProviders(const OrvanePluginList& list)
{
    for (const auto& plugin : *list) {
        if (!plugin) continue;
        for (size_t i = 0; i < plugin->contextProviders.size(); ++i) {
            const std::wstring& identity = plugin->contextProviders[i];
            // A provider named by several plug-ins is loaded once, against the manifest folder of
            // the first one that names it. The others share that result.
            if (m_providers.count(identity)) continue;
            // The entry is made before the load is tried, so a failed provider is remembered and
            // not tried again. Each early exit below must leave a report in it, since checkPlugin
            // prints that text.
            Provider& provider = m_providers[identity];
            provider.file = providerFile(*plugin, i);
            std::string name = utf8(provider.file);

            containerdetail::OpenedLibrary library;
            std::string error;
            // A static constructor that throws comes out of the open.
            if (!guarded([&] { library = containerdetail::openLibrary(provider.file, plugin->manifestDir); }, error)) {
                provider.report = "context provider " + name + ": loading it " + error;
                continue;
            }
            if (!library.handle) {
                provider.report = "context provider " + name + " does not load: " + library.error;
                continue;
            }
            auto getFactory = reinterpret_cast<OrvaneGetFactoryFn>(
                containerdetail::findSymbol(library.handle, "GetFactory", error));
            if (!getFactory) {
                provider.report = "context provider " + name + " has no GetFactory: " + error;
                continue;
            }
            const wchar_t* factoryName = nullptr;
            uintptr_t value = 0;
            if (!guarded([&] { getFactory(&factoryName, &value); }, error)) {
                provider.report = "context provider " + name + ": GetFactory " + error;
                continue;
            }
            if (!factoryName) {
                provider.report = "context provider " + name + ": GetFactory gave no name, so it delivers nothing";
                continue;
            }
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%" PRIxPTR, value);
            provider.delivered = true;
            // The resolved path is added only when it differs from the name the library was asked
            // for by.
            std::string resolved = library.path == provider.file ? "" : " (" + utf8(library.path) + ")";
            provider.report = "context provider " + name + resolved + " gives \"" + utf8(factoryName) + "\" = " + hex;
        }
    }
}

void PluginCheck::run(OmbrixConfig& config)
{
    // Which product modes list a plug-in: the host keeps one entry per name.
    auto modesOf = [&](const OrvanePluginMetadata& plugin) {
        std::vector<std::wstring> modes;
        for (const auto& [mode, list] : *config.getProductModes())
            for (const auto& entry : *list)
                if (entry && entry->name == plugin.name) {
                    // One match settles it for this mode; leaving the inner loop keeps the mode
                    // from being named twice.
                    modes.push_back(mode);
                    break;
                }
        return modes;
    };

    // Core plug-ins go before the product modes because a relative library name may resolve
    // against the folders of libraries loaded earlier. Changing the order can change which file is
    // found.
    OrvanePluginList core = config.getCorePlugins();
    loadProviders(core);
    for (const auto& plugin : *core)
        if (plugin) checkPlugin(*plugin, "core plug-in");

    OrvanePluginList modes = config.getAllPlugins();
    loadProviders(modes);
    for (const auto& plugin : *modes) {
        if (!plugin) continue;
        std::vector<std::wstring> names = modesOf(*plugin);
        checkPlugin(*plugin, (names.size() == 1 ? "product mode " : "product modes ") + joined(names));
    }

    for (const auto& plugin : *config.getFolderPlugins()) {
        if (!plugin) continue;
        // Folder plug-ins skip checkPlugin, so they neither add to the number checked nor appear
        // among the failed.
        m_out << "  [" << plugin->pluginID << "] " << utf8(plugin->name) << " (\"thirdparty\" folder)" << std::endl;
        detail("file:     ", utf8(plugin->dll));
        detail("not loaded: ", "the host lists the folder's plug-ins with every product mode but loads none of them");
    }
}

void PluginCheck::checkPlugin(const OrvanePluginMetadata& plugin, const std::string& origin)
{
    ++m_checked;
    m_problems = 0;
    m_out << "  [" << plugin.pluginID << "] " << utf8(plugin.name) << " (" << origin << ")" << std::endl;
    detail("file:     ", utf8(plugin.dll));
    detail("class ID: ", guidText(plugin.classid));
    if (!plugin.conditions.empty())
        detail("load conditions: ", joined(plugin.conditions) +
                                        " (the client's condition evaluator decides them at start-up)");
    // 255 still passes and 256 fails. The remaining checks run either way.
    if (plugin.pluginID > 255)
        fail("plug-in ID " + std::to_string(plugin.pluginID) + " is above 255: object IDs cannot carry it");

    std::vector<std::wstring> undelivered;
    for (const auto& identity : plugin.contextProviders) {
        // loadProviders must have run for this plug-in's list first: an identity without an entry
        // is passed over without a line.
        auto found = m_providers.find(identity);
        if (found == m_providers.end()) continue;
        if (found->second.delivered) {
            ok(found->second.report);
        } else {
            fail(found->second.report);
            undelivered.push_back(identity);
        }
    }
    // This line comes on top of the provider's own FAIL, so one undelivered provider raises the
    // counter by two. The library is still checked afterwards, which shows its own problems in the
    // same run.
    if (!undelivered.empty())
        fail("the host would not load this plug-in: " +
             std::string(undelivered.size() == 1 ? "context provider " : "context providers ") + joined(undelivered) +
             " delivered nothing");

    checkLibrary(plugin);
    // The name is added once, however many steps failed.
    if (m_problems) m_failed.push_back(utf8(plugin.name));
}

// Each step needs the result of the one before it, so the first failure up to the object's
// creation ends the check. Only the interface queries at the end carry on after a failure.
void PluginCheck::checkLibrary(const OrvanePluginMetadata& plugin)
{
    containerdetail::OpenedLibrary library;
    std::string error;
    if (!guarded([&] { library = containerdetail::openLibrary(plugin.dll, plugin.manifestDir); }, error)) {
        fail("loading the library " + error);
        return;
    }
    if (!library.handle) {
        fail("the library does not load: " + library.error);
        std::vector<std::wstring> tried = containerdetail::libraryCandidates(plugin.dll, plugin.manifestDir);
        // A single candidate would add nothing to the error line above, so the list is shown only
        // from two upwards.
        if (tried.size() > 1) detail("tried:    ", joined(tried));
        return;
    }
    ok("the library loads: " + utf8(library.path));

    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(containerdetail::findSymbol(library.handle, "DllGetClassObject", error));
    if (!getClassObject) {
        fail("no DllGetClassObject: " + error);
        return;
    }
    ok("DllGetClassObject found");

    IClassFactory* factory = nullptr;
    HRESULT hr = E_FAIL;
    if (!guarded([&] { hr = getClassObject(plugin.classid, IID_IClassFactory, reinterpret_cast<void**>(&factory)); },
                 error)) {
        fail("DllGetClassObject " + error);
        return;
    }
    if (FAILED(hr)) {
        fail("DllGetClassObject refuses class ID " + guidText(plugin.classid) + ": " + hresultText(hr));
        return;
    }
    // A success code does not prove that the pointer was set, and the next step calls through it.
    if (!factory) {
        fail("DllGetClassObject answered " + hresultText(hr) + " without a class factory");
        return;
    }

    IOrvanePlugin* object = nullptr;
    // The result is kept instead of returning at once, so that the factory is released whether or
    // not the call threw. The release writes to its own string, because `error` is still needed
    // for the CreateInstance message.
    bool ran = guarded([&] { hr = factory->CreateInstance(nullptr, IID_IOrvanePlugin, reinterpret_cast<void**>(&object)); },
                       error);
    std::string releaseError;
    if (!guarded([&] { factory->Release(); }, releaseError)) fail("the class factory's Release " + releaseError);
    if (!ran) {
        fail("the class factory's CreateInstance " + error);
        return;
    }
    if (FAILED(hr)) {
        fail("the class factory does not create the class: " + hresultText(hr));
        // Even a failed call may have stored an object, so its reference is given back before
        // leaving.
        if (object && !guarded([&] { object->Release(); }, error)) fail("the object's Release " + error);
        return;
    }
    if (!object) {
        fail("the class factory answered " + hresultText(hr) + " without an object");
        return;
    }
    ok("the class factory creates the class");

    // One refused interface does not stop the others from being tried.
    for (const GUID& iid : plugin.implements) {
        void* answered = nullptr;
        std::string what = guidText(iid) + " (listed in <implements>)";
        if (!guarded([&] { hr = object->QueryInterface(iid, &answered); }, error)) {
            fail("QueryInterface for " + what + " " + error);
        } else if (FAILED(hr)) {
            fail("refuses " + what + ": " + hresultText(hr));
        } else if (!answered) {
            fail("answers " + what + " with " + hresultText(hr) + " but no pointer");
        } else {
            ok("answers " + what);
            // An answered QueryInterface adds a reference. It is returned here, or the final count
            // below would not reach 0. Every COM interface starts with the methods of IUnknown, so
            // the cast works without knowing the interface.
            if (!guarded([&] { static_cast<IUnknown*>(answered)->Release(); }, error))
                fail("Release of " + what + " " + error);
        }
    }

    // Stays 0 if Release throws, and then only the FAIL line is printed. Any other count means
    // that references remain: an answer of 1 gives a warning, not a failure.
    ULONG left = 0;
    if (!guarded([&] { left = object->Release(); }, error))
        fail("the object's Release " + error);
    else if (left != 0)
        warn("the object's last Release answered " + std::to_string(left) +
             ": it keeps references of its own and is never destroyed");
}

}  // namespace ombrix_check

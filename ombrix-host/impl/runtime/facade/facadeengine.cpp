/*
 * Does the part of a facade call that needs no template: it writes the frame's log records, finds
 * the plug-ins a call goes to and parses rule numbers. The templates in facadeengine.h reach it
 * with a MethodSite and, for delivery, an untyped context pointer that their own callback casts
 * back. The records of the frame's steps pass through siteLog after their level test, while an
 * escaped exception goes to a logger of its own. Apart from two values computed on first use, the
 * module path and that logger, no state is kept between calls.
 */
#include "impl/runtime/facade/facadeengine.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "impl/logsource.h"
#include "orvaneutils/guard.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

OMBRIX_LOG_SOURCE(ombrixlog::kFacadeEngine);

namespace facade {

namespace {

// A debugger is attached when the kernel names a tracer for this process.
bool debuggerAttached()
{
    // Read afresh for each record, so a debugger attached later is noticed. If the file cannot be
    // opened, the loop does not run and the answer is false.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 10 characters long; atoi skips the white space after it, and 0 means no
        // tracer.
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

// The full path of the host library's own file.
namespace {

// "/lib/libombrix.so.1.0.0" -> "/lib/libombrix.so": the records' logger is the
// module's base name, which must not change with the library's version.
std::string withoutVersionSuffix(std::string path)
{
    // The suffix is cut only when ".so." lies in the file name itself and just digits and dots
    // follow. "/a.so.d/lib" and "lib.so.1.bak" come back unchanged.
    size_t so = path.rfind(".so.");
    if (so == std::string::npos || path.find('/', so) != std::string::npos) return path;
    if (path.find_first_not_of("0123456789.", so + 4) != std::string::npos) return path;
    path.resize(so + 3);
    return path;
}

}  // namespace

const std::string& hostModulePath()
{
    // Worked out once, from the address of this very function, which lies in the module wanted.
    // Stays empty when dladdr finds nothing; when realpath fails, the loader's own name is used.
    static const std::string path = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&hostModulePath), &info) || !info.dli_fname) return std::string();
        char resolved[PATH_MAX];
        if (realpath(info.dli_fname, resolved)) return withoutVersionSuffix(resolved);
        return withoutVersionSuffix(info.dli_fname);
    }();
    return path;
}

std::wstring widen(const char* text)
{
    std::wstring out;
    if (!text) return out;
    // Byte by byte, with no decoding. Without the unsigned char step a byte such as 0xE9 could
    // turn negative and widen to a wrong character.
    for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

// One record of a method, after the level test: the traced form (levels 1 to
// 3) also writes to an attached debugger (stderr here).
void siteLog(FacadeRuntime* runtime, int32_t level, const MethodSite& site, const char* function,
             const std::wstring& message)
{
    const std::string qualified = std::string(site.implName) + "::" + function;
    // The level is tested first, so that the frequent level 6 records do not cost a read of /proc.
    if (level <= 3 && debuggerAttached()) {
        std::string text = orvaneutils::toString(message);
        std::fprintf(stderr, "%s\r\n%s(%d) : function [%s]\n", text.c_str(), site.sourceFile, site.line,
                     qualified.c_str());
    }
    runtime->logFacadeMessage(level, site.sourceFile, hostModulePath(), site.line, qualified.c_str(), message);
}

}  // namespace

void refuseOffThread(FacadeRuntime* runtime, const MethodSite& site)
{
    if (runtime->isLogLevelEnabled(2))
        siteLog(runtime, 2, site, "ensureAccess",
                L"Runtime method " + widen(site.name) + L" was called on a non-UI thread!");
    throw std::runtime_error("Runtime method was invoked on a non runtime thread!");
}

void warnNotInitialised(FacadeRuntime* runtime, const MethodSite& site)
{
    if (runtime->isLogLevelEnabled(1))
        siteLog(runtime, 1, site, site.name,
                L"Not all plugins are initialised. Message " + widen(site.name) + L" may be ignored!");
}

void logOwnerNotFound(FacadeRuntime* runtime, const MethodSite& site)
{
    if (runtime->isLogLevelEnabled(2))
        siteLog(runtime, 2, site, site.name,
                L"m_pluginContainer->getPluginById((" + widen(site.routeName) + L" >> 24)) returned NULL");
}

void logEnqueued(FacadeRuntime* runtime, const MethodSite& site, CallerId& caller)
{
    // The caller is looked up inside the test, so a disabled level costs no lookup here. An ID of
    // -1 is printed as 4294967295.
    if (runtime->isLogLevelEnabled(6))
        siteLog(runtime, 6, site, site.name,
                L"Enqueuing event - CallerPluginID=" + std::to_wstring(static_cast<uint32_t>(caller.get())));
}

void logRuleStep(FacadeRuntime* runtime, const MethodSite& site, RuleRecord record)
{
    switch (record) {
    case RuleRecord::PossibleActions:
        if (runtime->isLogLevelEnabled(6))
            siteLog(runtime, 6, site, site.name, L"Found possible actions for method " + std::wstring(site.ruleName));
        break;
    case RuleRecord::MatchingCondition:
        if (runtime->isLogLevelEnabled(6))
            siteLog(runtime, 6, site, site.name, L"Found matching condition, proceeding with actions.");
        break;
    // Reached when a rule matched but has no action to give; applyRules then lets the call go on
    // unchanged.
    case RuleRecord::Inconsistency:
        if (runtime->isLogLevelEnabled(3))
            siteLog(runtime, 3, site, site.name,
                    L"Inconsistency found between actionMethodMap and conditionMethodMap for method " +
                        std::wstring(site.ruleName));
        break;
    }
}

void forEachImplementer(IPluginContainer& container, const GUID& iid, Guard guard, const MethodSite& site,
                        void* context, void (*deliver)(IUnknown* iface, void* context))
{
    // The list is filled before the first delivery, so the loop does not walk the container itself
    // while plug-ins run.
    PluginRefList plugins;  // released, in order, on every path
    container.appendPluginsForInterface(iid, plugins);
    for (IOrvanePlugin* plugin : plugins) {
        IUnknown* iface = nullptr;
        if (FAILED(plugin->QueryInterface(iid, reinterpret_cast<void**>(&iface))) || !iface) continue;
        CComPtr<IUnknown> held;
        // Attach takes over the reference QueryInterface gave; an ordinary assignment would add a
        // second one that nobody releases.
        held.Attach(iface);  // released even when the plug-in throws
        // Unguarded, an exception leaves the loop at once, and the implementers after this one are
        // not called.
        if (guard == Guard::None) {
            deliver(iface, context);
            continue;
        }
        orvaneutils::guardCall([&] { deliver(iface, context); },
                               [&](const char* what) { logEscapedException(site.implName, site.name, what); });
    }
}

IUnknown* ownerOf(IPluginContainer& container, uint32_t route, const GUID& iid, FacadeRuntime* runtime,
                  const MethodSite& site)
{
    // The route is unsigned, so the shift yields 0 to 255: 0x07000012 asks for plug-in 7, and
    // invoke then passes on 0x12. A route of 0xFFFFFFFF does not get here, as invoke handles it
    // first.
    CComPtr<IOrvanePlugin> plugin = container.getPluginById(route >> 24);
    if (!plugin) {
        logOwnerNotFound(runtime, site);
        return nullptr;
    }
    IUnknown* iface = nullptr;
    if (FAILED(plugin->QueryInterface(iid, reinterpret_cast<void**>(&iface)))) return nullptr;
    // The reference goes to the caller, which must release it; invoke does so by attaching it to a
    // CComPtr.
    return iface;
}

int32_t ruleNumber(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Holding the value at 2147483648 keeps a long run of digits from overflowing, yet leaves
        // room for INT_MIN: "-99999999999" gives -2147483648, and the same digits without the sign
        // end at INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

void logEscapedException(const char* implName, const char* method, const char* what)
{
    static QELLoggerHandle logger = QELLogger_getLogger("Ombrix-Facade");
    std::string message = std::string("A plug-in let an exception escape from ") + implName + "::" + method +
                          " in a queued call: " + (what ? what : "unknown exception");
    OMBRIX_LOG(logger, 2, "facade::FacadeEvent::execute", message);
}

}  // namespace facade

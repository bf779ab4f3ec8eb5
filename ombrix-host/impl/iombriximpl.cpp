/*
 * Implements the runtime object that is reached through IOmbrix and the facade interfaces.
 * QueryInterface walks one static table built from RuntimeFacades, and reference counting ends the
 * object's life. Around that it identifies a calling plug-in by its return address, hands out IDs
 * from a process-wide counter, writes log lines under the caller's module name, and keeps language
 * and product mode, which also go to the PRT configuration when there is one. The container is
 * held weakly, so the code here locks it before use. The remaining slots log that they are not
 * available and give a neutral result.
 */
#include "impl/iombriximpl.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "impl/iplugincontainer.h"
#include "impl/orvaneanalytics.h"
#include "impl/orvaneprt.h"
#include "impl/plugineventdispatcher.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/logger.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"

namespace {

constexpr const char* kSourceFile = "ombrix-host/impl/iombriximpl";

// Shared by every runtime object of the process; 0 when the library loads.
std::atomic<uint32_t> uniqueIdCounter{0};

// The runtime's interface table, in the order QueryInterface compares.
struct InterfaceEntry {
    const IID* iid;
    // Each interface base has its own address inside the object, so an entry stores a cast
    // function that adjusts the pointer.
    void* (*cast)(IOmbrixImpl*);
};

template <class I>
void* as(IOmbrixImpl* self)
{
    return static_cast<I*>(self);
}

// Goes to the mixin first and from there to its interface. A direct cast would be ambiguous if two
// mixins had the same interface type.
template <class Mixin>
void* asMixin(IOmbrixImpl* self)
{
    return static_cast<typename Mixin::Interface*>(static_cast<Mixin*>(self));
}

// IUnknown and IOmbrix, then every facade in class-table order. Where two
// facades share an IID the earlier one answers.
const std::vector<InterfaceEntry>& interfaceTable()
{
    // Built on the first call; C++ runs the initialisation of a local static once even when
    // several threads arrive here together.
    static const std::vector<InterfaceEntry> table = [] {
        // IUnknown is answered with the IOmbrix base, so that asking this object for IUnknown
        // gives the same pointer each time, as COM requires for comparing identity.
        std::vector<InterfaceEntry> entries{{&IID_IUnknown, &as<IOmbrix>}, {&IID_IOmbrix, &as<IOmbrix>}};
        RuntimeFacades::forEachMixin([&]<class Mixin>() {
            if constexpr (requires { typename Mixin::Interface; })
                entries.push_back({&Mixin::iid, &asMixin<Mixin>});
        });
        return entries;
    }();
    return table;
}

// The logger name for a module path: the text between the last separator and
// the last '.', the whole path when it has no separator or no '.'.
std::string loggerNameFor(const std::string& path)
{
    size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return path;
    // The last dot counts, so /opt/x/libfoo.so.1 gives libfoo.so.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    size_t begin = separator + 1;
    // A dot in a folder name alone, as in /opt/v1.2/foo, lies before the file name; the file name
    // is then taken whole, here foo.
    if (dot < begin) return path.substr(begin);
    return path.substr(begin, dot - begin);
}

// Levels outside 2 to 6 become 4: 0, 1 and 7 are logged as 4, while 2 and 6 stay as they are.
int32_t mapLevel(int32_t level) { return (level >= 2 && level <= 6) ? level : 4; }

void toSystemTime(const struct timespec& when, SYSTEMTIME* out)
{
    std::tm tm{};
    time_t secs = when.tv_sec;
    // The result is in UTC. struct tm counts years from 1900 and months from 0, so a tm_year of
    // 124 and a tm_mon of 0 become 2024 and 1 below.
    gmtime_r(&secs, &tm);
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    // Whole milliseconds, rounded down: 987654321 ns gives 987.
    out->wMilliseconds = static_cast<WORD>(when.tv_nsec / 1000000);
}

}  // namespace

// The base gets copies of container and dispatcher before the members take the parameters over by
// move. Bases are initialised ahead of members, so the moves can't empty what the base reads.
IOmbrixImpl::IOmbrixImpl(QELLoggerHandle logger, uint32_t runtimeThreadId, std::weak_ptr<IPluginContainer> container,
                         std::shared_ptr<PluginEventDispatcher> dispatcher, std::shared_ptr<OrvanePrt> prt)
    : RuntimeFacades(facade::FacadeMixinData{container, dispatcher, runtimeThreadId}),
      m_pluginContainer(std::move(container)),
      m_dispatcher(std::move(dispatcher)),
      m_logger(logger),
      m_prt(std::move(prt))
{
    // Made in the body, after the bases and members are set, because it receives a pointer to this
    // object. The raw pointer is owned here and deleted in the destructor.
    m_analytics = new OrvaneAnalytics(this);
}

IOmbrixImpl::~IOmbrixImpl()
{
    // Runs while the other members still exist, since they are destroyed after this body.
    delete m_analytics;
    m_analytics = nullptr;
}

HRESULT IOmbrixImpl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    for (const InterfaceEntry& entry : interfaceTable()) {
        if (*entry.iid == riid) {
            *ppv = entry.cast(this);
            // The reference taken here belongs to the caller, who gives it back with Release.
            AddRef();
            return S_OK;
        }
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG IOmbrixImpl::AddRef() { return m_refCount.fetch_add(1) + 1; }

ULONG IOmbrixImpl::Release()
{
    // fetch_sub returns the count before the subtraction, so a single caller gets 0 here and
    // deletes. The result is kept in a local because the member is gone after the delete, and the
    // object has to come from new.
    ULONG left = m_refCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

void IOmbrixImpl::notAvailable(int slot, const char* name)
{
    uint64_t bit = uint64_t{1} << slot;
    if (m_notAvailableLogged.fetch_or(bit) & bit) return;
    QELLog(m_logger, 2, kSourceFile, __LINE__, name,
           (std::string("IOmbrix::") + name + " is not available in this version of the host").c_str());
}

// ---------------------------------------------------------------- caller identification

int32_t IOmbrixImpl::getCallerPluginId(const void* returnAddress)
{
    // Masks off the low 16 bits, so an address below 0x10000, null included, counts as no code
    // address and gives -1.
    if ((reinterpret_cast<uintptr_t>(returnAddress) & ~uintptr_t{0xFFFF}) == 0) return -1;
    struct dl_find_object found;
    // Asks the loader which loaded object contains the address; a nonzero result means that none
    // does.
    if (_dl_find_object(const_cast<void*>(returnAddress), &found) != 0) return -1;
    // The lock fails once the container has been destroyed; otherwise the shared pointer keeps it
    // alive during the lookup.
    std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock();
    if (!container) return -1;
    // The link map is the same pointer that linkMapOf yields for a dlopen handle, so a code
    // address and a library handle lead to one key.
    return container->getPluginIdByModule(found.dlfo_link_map);
}

// ---------------------------------------------------------------- IDs

uint32_t IOmbrixImpl::newUniqueId()
{
    uint32_t current = uniqueIdCounter.load();
    uint32_t next;
    do {
        // IDs run up to 0xFFFFFF, the most that fits in the 24 local bits of a qualified ID, and
        // then go on at 1024, so a wrap doesn't hand out 1 to 1023 again. 5 gives 6; 0xFFFFFF
        // gives 1024. A failed exchange reloads current, and next is computed anew.
        next = current >= 0xFFFFFFu ? 1024u : current + 1;
    } while (!uniqueIdCounter.compare_exchange_weak(current, next));
    // next is also 1024 on the ordinary step from 1023, so the old value is tested too; after a
    // successful exchange current still holds it. The count belongs to this object, although the
    // counter is shared by the process.
    if (next == 1024u && current >= 0xFFFFFFu) m_idWrapCount.fetch_add(1);
    return next;
}

// Storing 0xFFFFFE makes the next two IDs 0xFFFFFF and 1024, which shows the wrap without millions
// of calls. It affects every runtime object of the process.
void IOmbrixImpl::setUniqueIdCounterForTesting(uint32_t value) { uniqueIdCounter.store(value); }

uint32_t IOmbrixImpl::getWrapCount() { return m_idWrapCount.load(); }

// Keeps the lower 24 bits: 0x03000005 gives 5.
uint32_t IOmbrixImpl::getLocalId(uint32_t id) { return id & 0xFFFFFFu; }

uint32_t IOmbrixImpl::makeQualifiedId(uint32_t pluginId, uint32_t localId)
{
    // A local ID of more than 24 bits would run into the plug-in's bits, so it is refused with 0.
    if (localId >= 0x1000000u) return 0;
    // Plug-in 3 and local ID 5 give 0x03000005. The plug-in ID has to fit in 8 bits, as the shift
    // drops higher ones.
    return (pluginId << 24) | localId;
}

// Undoes makeQualifiedId; either output may be null when the caller wants just one half.
void IOmbrixImpl::splitQualifiedId(uint32_t id, uint32_t* pluginId, uint32_t* localId)
{
    if (pluginId) *pluginId = id >> 24;
    if (localId) *localId = id & 0xFFFFFFu;
}

// ---------------------------------------------------------------- logging for plug-ins

HRESULT IOmbrixImpl::logMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                const char* function, const std::wstring& message)
{
    // The logger is chosen by the caller's module and not by m_logger, so the lines carry the name
    // of the library they come from.
    QELLog(loggerNameFor(modulePath), mapLevel(level), sourceFile, line, function, message.c_str());
    return S_OK;
}

HRESULT IOmbrixImpl::logUiMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                  const char* function, const std::wstring& message)
{
    std::string name = loggerNameFor(modulePath);
    int32_t mapped = mapLevel(level);
    QELLog(name, mapped, sourceFile, line, function, message.c_str());
    // Repeats the line in the UI log with the same logger name and mapped level, so that the two
    // entries can be matched.
    orvaneutils::Logger::OrvaneUILog(name, mapped, sourceFile, line, function, message);
    return S_OK;
}

// A level is enabled up to the logger's own number: with m_logger at 4, levels 2 to 4 are enabled
// and 5 is not. The logger named after the caller's module is not consulted.
bool IOmbrixImpl::isLogLevelEnabled(int32_t level) { return QELLogger_getLogLevel(m_logger) >= level; }

bool IOmbrixImpl::alwaysFalse() { return false; }

void IOmbrixImpl::logFacadeMessage(int32_t level, const char* sourceFile, const std::string& modulePath, int32_t line,
                                   const char* function, const std::wstring& message)
{
    logMessage(level, sourceFile, modulePath, line, function, message);
}

// ---------------------------------------------------------------- settings

void IOmbrixImpl::setLanguage(uint16_t languageId)
{
    m_languageId = languageId;
    // Stored in a member because getLanguageFile returns a pointer into it; setting the language
    // again can invalidate pointers handed out earlier.
    m_languageFileName = orvaneutils::getLanguageFileName(languageId, L"OBRRES");
    if (m_prt) m_prt->setPRTConfig(L"Config", L"LangID", orvaneutils::toWideString(static_cast<int>(languageId)));
}

void IOmbrixImpl::setProductMode(const wchar_t* productMode)
{
    if (!productMode) {
        QELLog(m_logger, 2, kSourceFile, __LINE__, "IOmbrixImpl::setProductMode",
               "setProductMode was given no text; the product mode stays as it was");
        return;
    }
    // Kept in lower case, the form startNonCorePluginsForMode passes on, while the PRT
    // configuration gets the caller's spelling. Pointers from getProductMode must not be used
    // after this assignment.
    m_productMode = orvaneutils::toLowercase(productMode);
    if (m_prt) m_prt->setPRTConfig(L"Config", L"ProductMode", productMode);
}

const wchar_t* IOmbrixImpl::getProductMode() { return m_productMode.c_str(); }

uint16_t IOmbrixImpl::getLanguage() { return m_languageId; }

const wchar_t* IOmbrixImpl::getLanguageFile() { return m_languageFileName.c_str(); }

void IOmbrixImpl::getVersionInfo(uint32_t* version, SYSTEMTIME* created)
{
    if (version) {
        std::vector<uint32_t> numbers = orvaneutils::SystemUtils::getOrvaneVersion();
        // version must have room for four numbers. Missing ones become 0, so {12, 9} is written as
        // 12, 9, 0, 0, and a fifth is ignored.
        for (size_t i = 0; i < 4; ++i) version[i] = i < numbers.size() ? numbers[i] : 0;
    }
    if (created) {
        std::string path = orvaneutils::toString(orvaneutils::FileUtils::getExecutablePath());
        struct statx info{};
        // When the path is empty or statx fails, created keeps what the caller had in it.
        if (!path.empty() && statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
            // The creation time where the file system keeps one, else the last change.
            const struct statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
            struct timespec when{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
            toSystemTime(when, created);
        }
    }
}

std::wstring IOmbrixImpl::getOrvaneComment() { return orvaneutils::SystemUtils::getOrvaneComment(); }

// ---------------------------------------------------------------- notifications

HRESULT IOmbrixImpl::startNonCorePluginsForMode()
{
    // Uses the mode as it is now, so setProductMode has to come first for its value to count. With
    // the container gone nothing is started, and the result is still S_OK.
    if (std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock())
        container->startNonCorePlugins(m_productMode);
    return S_OK;
}

// ---------------------------------------------------------------- slots of later versions

HRESULT IOmbrixImpl::requestShutdown(bool)
{
    // The slots from here on do no work of their own. Where the signature has an HRESULT,
    // E_NOTIMPL tells the caller so.
    notAvailable(3, "requestShutdown");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::destroyComplete()
{
    notAvailable(4, "destroyComplete");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::requestSignOut()
{
    notAvailable(5, "requestSignOut");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::requestRelaunch()
{
    notAvailable(6, "requestRelaunch");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::notifyLogin()
{
    notAvailable(7, "notifyLogin");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::sendBroadcast(const wchar_t*)
{
    notAvailable(9, "sendBroadcast");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::delegateLocal(const wchar_t*, int32_t, int32_t)
{
    notAvailable(10, "delegateLocal");
    return E_NOTIMPL;
}
// A void slot has no way to report failure to its caller; the argument is dropped.
void IOmbrixImpl::setBoolValue(bool) { notAvailable(21, "setBoolValue"); }
void IOmbrixImpl::setProductName(const wchar_t*) { notAvailable(23, "setProductName"); }
void IOmbrixImpl::setStringValue(const wchar_t*) { notAvailable(24, "setStringValue"); }
void IOmbrixImpl::setLogDirectory(const wchar_t*) { notAvailable(25, "setLogDirectory"); }
HRESULT IOmbrixImpl::setNamedPair(uint32_t, const wchar_t*, uint32_t)
{
    notAvailable(26, "setNamedPair");
    return E_NOTIMPL;
}
bool IOmbrixImpl::getBoolValue()
{
    notAvailable(27, "getBoolValue");
    return false;
}
const wchar_t* IOmbrixImpl::getProductName()
{
    notAvailable(29, "getProductName");
    // An empty literal and not null, so the caller can read the text without a check. It has
    // static storage and must not be freed.
    return L"";
}
const wchar_t* IOmbrixImpl::getStringValue()
{
    notAvailable(30, "getStringValue");
    return L"";
}
HRESULT IOmbrixImpl::getNamedPair(const wchar_t*, std::pair<uint32_t, uint32_t>*)
{
    notAvailable(31, "getNamedPair");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::defaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, const wchar_t*)
{
    notAvailable(34, "defaultAction");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::reportProblem(int32_t, int32_t)
{
    notAvailable(35, "reportProblem");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::appStateChanged(int32_t)
{
    notAvailable(36, "appStateChanged");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::sendAnalyticsEvent(const wchar_t*, const wchar_t*, std::vector<const wchar_t*>)
{
    notAvailable(37, "sendAnalyticsEvent");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::sendAnalyticsEventText(const wchar_t*, const wchar_t*, const wchar_t*)
{
    notAvailable(38, "sendAnalyticsEventText");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::sendAnalyticsEventDouble(const wchar_t*, const wchar_t*, double)
{
    notAvailable(39, "sendAnalyticsEventDouble");
    return E_NOTIMPL;
}
HRESULT IOmbrixImpl::sendAnalyticsEventInt(const wchar_t*, const wchar_t*, int32_t)
{
    notAvailable(40, "sendAnalyticsEventInt");
    return E_NOTIMPL;
}
void IOmbrixImpl::setAnalyticsUserName(const wchar_t*) { notAvailable(41, "setAnalyticsUserName"); }
void IOmbrixImpl::setDeleteLogs(const wchar_t*) { notAvailable(44, "setDeleteLogs"); }
void IOmbrixImpl::setEnablePRT(const wchar_t*) { notAvailable(45, "setEnablePRT"); }
void IOmbrixImpl::setEnablePRTEncryption(const wchar_t*) { notAvailable(46, "setEnablePRTEncryption"); }
void IOmbrixImpl::setPRTCertificateName(const wchar_t*) { notAvailable(47, "setPRTCertificateName"); }
void IOmbrixImpl::setLogServerURL(const wchar_t*) { notAvailable(48, "setLogServerURL"); }
void IOmbrixImpl::setRemotePRTServer(const wchar_t*) { notAvailable(49, "setRemotePRTServer"); }
void IOmbrixImpl::setAnalyticsUrl(const wchar_t*) { notAvailable(50, "setAnalyticsUrl"); }
void IOmbrixImpl::setAnalyticsBatchSize(uint32_t) { notAvailable(51, "setAnalyticsBatchSize"); }
void IOmbrixImpl::setProblemReportToolOnPrem(const wchar_t*) { notAvailable(52, "setProblemReportToolOnPrem"); }
void IOmbrixImpl::setAutoUploadPRT(const wchar_t*) { notAvailable(53, "setAutoUploadPRT"); }
void IOmbrixImpl::setDisableCreateDumpFile(const wchar_t*) { notAvailable(54, "setDisableCreateDumpFile"); }
void IOmbrixImpl::setEnableForensicsContactData(const wchar_t*) { notAvailable(55, "setEnableForensicsContactData"); }
void IOmbrixImpl::addAdditionalPrtPath(const wchar_t*, const wchar_t*) { notAvailable(56, "addAdditionalPrtPath"); }
void IOmbrixImpl::registerUiRule(const wchar_t*, const OrvaneRuleAttributeMap*, const OrvaneRuleAttributeMap*)
{
    notAvailable(57, "registerUiRule");
}
void IOmbrixImpl::setConditionEvaluator(IConditionEvaluator*) { notAvailable(58, "setConditionEvaluator"); }
int32_t IOmbrixImpl::getPluginKind(uint32_t)
{
    notAvailable(59, "getPluginKind");
    // The signature has no room for an error, so the answer is 2 whatever plug-in ID is passed.
    return 2;
}
// Nothing is stored, so getSecureValue1 answers with empty text even after this call.
void IOmbrixImpl::setSecureValue1(const std::wstring&) { notAvailable(60, "setSecureValue1"); }
std::wstring IOmbrixImpl::getSecureValue1()
{
    notAvailable(61, "getSecureValue1");
    return L"";
}
void IOmbrixImpl::setSecureValue2(const std::wstring&) { notAvailable(62, "setSecureValue2"); }
std::wstring IOmbrixImpl::getSecureValue2()
{
    notAvailable(63, "getSecureValue2");
    return L"";
}
void IOmbrixImpl::setSecureRecord(const SecureRecord&) { notAvailable(64, "setSecureRecord"); }
SecureRecord IOmbrixImpl::getSecureRecord()
{
    notAvailable(65, "getSecureRecord");
    return SecureRecord{};
}

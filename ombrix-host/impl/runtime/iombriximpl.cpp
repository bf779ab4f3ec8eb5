#include "impl/runtime/iombriximpl.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "ombrix-host/iplugincontainer.h"
#include "impl/wipingtext.h"
#include "impl/prt/orvaneanalytics.h"
#include "impl/prt/orvaneprt.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "impl/runtime/runtimeevents.h"
#include "impl/runtime/uirules.h"
#include "impl/container/shutdownroad.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/logger.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/cleartext.h"

namespace {

constexpr const char* kSourceFile = "ombrix-host/impl/iombriximpl";

// Shared by every runtime object of the process; 0 when the library loads.
std::atomic<uint32_t> uniqueIdCounter{0};

// The runtime's interface table, in the order QueryInterface compares.
struct InterfaceEntry {
    const IID* iid;
    void* (*cast)(IOmbrixImpl*);
};

template <class I>
void* as(IOmbrixImpl* self)
{
    return static_cast<I*>(self);
}

template <class Mixin>
void* asMixin(IOmbrixImpl* self)
{
    return static_cast<typename Mixin::Interface*>(static_cast<Mixin*>(self));
}

// IUnknown and IOmbrix, then every facade in class-table order. Where two
// facades share an IID the earlier one answers.
const std::vector<InterfaceEntry>& interfaceTable()
{
    static const std::vector<InterfaceEntry> table = [] {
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
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    size_t begin = separator + 1;
    if (dot < begin) return path.substr(begin);
    return path.substr(begin, dot - begin);
}

// The container when the notifications it gates may be queued: it still
// exists and has finished loading the plug-ins. Nothing is logged otherwise.
std::shared_ptr<IPluginContainer> notificationGate(const std::weak_ptr<IPluginContainer>& weak,
                                                   const std::shared_ptr<PluginEventDispatcher>& dispatcher)
{
    std::shared_ptr<IPluginContainer> container = weak.lock();
    if (!container || !dispatcher || !container->allPluginsInitialised()) return nullptr;
    return container;
}

int32_t mapLevel(int32_t level) { return (level >= 2 && level <= 6) ? level : 4; }

// A setter's text, or a level-2 record that nothing is stored or written.
bool givenText(QELLoggerHandle logger, const wchar_t* text, const char* function)
{
    if (text) return true;
    std::string method = function;
    method = method.substr(method.rfind(':') + 1);
    QELLog(logger, 2, kSourceFile, __LINE__, function,
           (method + " was given no text; nothing is stored or written").c_str());
    return false;
}

// The two values kept for the whole process (IOmbrix slots 60 to 63). Any
// thread may set and read them: a value is encrypted before the lock is taken
// and decrypted from a copy after it is let go, so the lock is held only to
// swap or copy one shared payload.
orvaneutils::Lock secureValuesLock;
qel::SecureString secureValue1 OMBRIX_GUARDED_BY(secureValuesLock);
qel::SecureString secureValue2 OMBRIX_GUARDED_BY(secureValuesLock);

// The narrow form exists only in a string that wipes it.
qel::SecureString encryptWide(const std::wstring& value)
{
    containerdetail::WipingNarrowText narrow = containerdetail::toWipingNarrow(value);
    return qel::SecureString(narrow.data(), narrow.size());
}

std::wstring decryptWide(const qel::SecureString& value)
{
    qel::ClearText clear;
    value.getValue(clear);
    return orvaneutils::toWideString(clear.c_str());
}

// A caller's attribute map as the rule maps keep it; a null map or text is empty.
UiRuleAttributes copyRuleAttributes(const OrvaneRuleAttributeMap* map)
{
    UiRuleAttributes copy;
    if (!map) return copy;
    for (const auto& [name, value] : *map) copy[name ? name : L""] = value ? value : L"";
    return copy;
}

void toSystemTime(const struct timespec& when, SYSTEMTIME* out)
{
    std::tm tm{};
    time_t secs = when.tv_sec;
    gmtime_r(&secs, &tm);
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(when.tv_nsec / 1000000);
}

}  // namespace

IOmbrixImpl::IOmbrixImpl(QELLoggerHandle logger, uint32_t runtimeThreadId, std::weak_ptr<IPluginContainer> container,
                         std::shared_ptr<PluginEventDispatcher> dispatcher, std::shared_ptr<OrvanePrt> prt)
    : facade::FacadeRuntime(std::move(container), std::move(dispatcher), runtimeThreadId),
      m_logger(logger),
      m_prt(std::move(prt))
{
    m_analytics = new OrvaneAnalytics(this);
}

IOmbrixImpl::~IOmbrixImpl()
{
    delete m_analytics;
    m_analytics = nullptr;
}

HRESULT IOmbrixImpl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    for (const InterfaceEntry& entry : interfaceTable()) {
        if (*entry.iid == riid) {
            *ppv = entry.cast(this);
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
    ULONG left = m_refCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// ---------------------------------------------------------------- caller identification

int32_t IOmbrixImpl::getCallerPluginId(const void* returnAddress)
{
    if ((reinterpret_cast<uintptr_t>(returnAddress) & ~uintptr_t{0xFFFF}) == 0) return -1;
    struct dl_find_object found;
    if (_dl_find_object(const_cast<void*>(returnAddress), &found) != 0) return -1;
    std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock();
    if (!container) return -1;
    return container->getPluginIdByModule(found.dlfo_link_map);
}

// ---------------------------------------------------------------- IDs

uint32_t IOmbrixImpl::newUniqueId()
{
    uint32_t current = uniqueIdCounter.load();
    uint32_t next;
    do {
        next = current >= 0xFFFFFFu ? 1024u : current + 1;
    } while (!uniqueIdCounter.compare_exchange_weak(current, next));
    if (next == 1024u && current >= 0xFFFFFFu) m_idWrapCount.fetch_add(1);
    return next;
}

void IOmbrixImpl::setUniqueIdCounterForTesting(uint32_t value) { uniqueIdCounter.store(value); }

uint32_t IOmbrixImpl::getWrapCount() { return m_idWrapCount.load(); }

uint32_t IOmbrixImpl::getLocalId(uint32_t id) { return id & 0xFFFFFFu; }

uint32_t IOmbrixImpl::makeQualifiedId(uint32_t pluginId, uint32_t localId)
{
    if (localId >= 0x1000000u) return 0;
    return (pluginId << 24) | localId;
}

void IOmbrixImpl::splitQualifiedId(uint32_t id, uint32_t* pluginId, uint32_t* localId)
{
    if (pluginId) *pluginId = id >> 24;
    if (localId) *localId = id & 0xFFFFFFu;
}

// ---------------------------------------------------------------- logging for plug-ins

HRESULT IOmbrixImpl::logMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                const char* function, const std::wstring& message)
{
    QELLog(loggerNameFor(modulePath), mapLevel(level), sourceFile, line, function, message.c_str());
    return S_OK;
}

HRESULT IOmbrixImpl::logUiMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                  const char* function, const std::wstring& message)
{
    std::string name = loggerNameFor(modulePath);
    int32_t mapped = mapLevel(level);
    QELLog(name, mapped, sourceFile, line, function, message.c_str());
    orvaneutils::Logger::OrvaneUILog(name, mapped, sourceFile, line, function, message);
    return S_OK;
}

bool IOmbrixImpl::isLogLevelEnabled(int32_t level) { return QELLogger_getLogLevel(m_logger) >= level; }

bool IOmbrixImpl::alwaysFalse() { return false; }

void IOmbrixImpl::logFacadeMessage(int32_t level, const char* sourceFile, const std::string& modulePath, int32_t line,
                                   const char* function, const std::wstring& message)
{
    logMessage(level, sourceFile, modulePath, line, function, message);
}

// ---------------------------------------------------------------- settings

const wchar_t* IOmbrixImpl::keepText(const std::wstring& text) { return m_keptTexts.insert(text).first->c_str(); }

void IOmbrixImpl::setLanguage(uint16_t languageId)
{
    std::wstring fileName = orvaneutils::getLanguageFileName(languageId, L"OBRRES");
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_languageId = languageId;
        m_languageFileName = keepText(fileName);
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"LangID", orvaneutils::toWideString(static_cast<int>(languageId)));
}

void IOmbrixImpl::setProductMode(const wchar_t* productMode)
{
    if (!productMode) {
        QELLog(m_logger, 2, kSourceFile, __LINE__, "IOmbrixImpl::setProductMode",
               "setProductMode was given no text; the product mode stays as it was");
        return;
    }
    std::wstring lowered = orvaneutils::toLowercase(productMode);
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_productMode = keepText(lowered);
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"ProductMode", productMode);
}

const wchar_t* IOmbrixImpl::getProductMode()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_productMode;
}

uint16_t IOmbrixImpl::getLanguage()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_languageId;
}

const wchar_t* IOmbrixImpl::getLanguageFile()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_languageFileName;
}

void IOmbrixImpl::getVersionInfo(uint32_t* version, SYSTEMTIME* created)
{
    if (version) {
        std::vector<uint32_t> numbers = orvaneutils::SystemUtils::getOrvaneVersion();
        for (size_t i = 0; i < 4; ++i) version[i] = i < numbers.size() ? numbers[i] : 0;
    }
    if (created) {
        std::string path = orvaneutils::toNarrowPath(orvaneutils::FileUtils::getExecutablePath());
        struct statx info{};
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
    // The mode as the caller set it, also when the start runs later.
    std::wstring mode = getProductMode();
    return onUiThread([mode](IOmbrixImpl& self) {
        if (std::shared_ptr<IPluginContainer> container = self.m_pluginContainer.lock())
            container->startNonCorePlugins(mode);
    });
}

HRESULT IOmbrixImpl::notifyLogin()
{
    if (std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock())
        if (m_dispatcher) m_dispatcher->enqueueEvent(std::make_shared<notifyLoginEvent>(container));
    return S_OK;
}

HRESULT IOmbrixImpl::sendBroadcast(const wchar_t* message)
{
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    BSTR copy = SysAllocString(message);
    if (message && !copy) return E_OUTOFMEMORY;
    m_dispatcher->enqueueEvent(std::make_shared<sendBroadcastEvent>(container, copy));
    return S_OK;
}

HRESULT IOmbrixImpl::delegateLocal(const wchar_t* text, int32_t first, int32_t second)
{
    const void* returnAddress = __builtin_return_address(0);
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    uint32_t caller = static_cast<uint32_t>(getCallerPluginId(returnAddress));
    BSTR copy = SysAllocString(text);
    if (text && !copy) return E_OUTOFMEMORY;
    m_dispatcher->enqueueEvent(std::make_shared<DelegateLocalEvent>(container, copy, first, second, caller));
    return S_OK;
}

HRESULT IOmbrixImpl::defaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, const wchar_t* text)
{
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    BSTR copy = SysAllocString(text);
    if (text && !copy) return E_OUTOFMEMORY;
    m_dispatcher->enqueueEvent(std::make_shared<defaultActionEvent>(container, context, copy));
    return S_OK;
}

HRESULT IOmbrixImpl::appStateChanged(int32_t state)
{
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    m_dispatcher->enqueueEvent(std::make_shared<appStateChangedEvent>(container, state));
    return S_OK;
}

// ---------------------------------------------------------------- shutdown, sign-out, relaunch

ShutdownRoad::Runtime IOmbrixImpl::roadRuntime() const
{
    return ShutdownRoad::Runtime{m_pluginContainer, m_dispatcher, m_prt, m_logger};
}

HRESULT IOmbrixImpl::requestShutdown(bool silent)
{
    return onUiThread([silent](IOmbrixImpl& self) { ShutdownRoad::requestExit(self.roadRuntime(), silent, false); });
}

HRESULT IOmbrixImpl::requestSignOut()
{
    return onUiThread([](IOmbrixImpl& self) { ShutdownRoad::requestSignOut(self.roadRuntime()); });
}

HRESULT IOmbrixImpl::requestRelaunch()
{
    return onUiThread([](IOmbrixImpl& self) { ShutdownRoad::requestRelaunch(self.roadRuntime()); });
}

HRESULT IOmbrixImpl::destroyComplete()
{
    const void* returnAddress = __builtin_return_address(0);
    uint32_t caller = static_cast<uint32_t>(getCallerPluginId(returnAddress));
    ShutdownRoad::destroyComplete(roadRuntime(), caller);
    return S_OK;
}

template <class Body>
HRESULT IOmbrixImpl::onUiThread(Body body)
{
    if (orvaneutils::WindowsMessageQueueHelper::runsUiCode()) {
        body(*this);
        return S_OK;
    }
    // Posted, not waited for: the UI thread may be waiting for the caller
    // (a plug-in whose destroy joins the worker that asked for the exit).
    // The task keeps the runtime object alive until it has run or been dropped.
    CComPtr<IOmbrix> keep(static_cast<IOmbrix*>(this));
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([keep, body]() mutable {
        body(*static_cast<IOmbrixImpl*>(keep.p));
    });
    return S_OK;
}

// ---------------------------------------------------------------- more runtime settings

void IOmbrixImpl::setBoolValue(bool value) { m_boolValue.store(value); }

void IOmbrixImpl::setProductName(const wchar_t* productName)
{
    if (!givenText(m_logger, productName, "IOmbrixImpl::setProductName")) return;
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_productName = keepText(productName);
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"ProductName", productName);
}

void IOmbrixImpl::setStringValue(const wchar_t* value)
{
    if (!givenText(m_logger, value, "IOmbrixImpl::setStringValue")) return;
    orvaneutils::LockGuard lock(m_settingsLock);
    m_stringValue = keepText(value);
}

void IOmbrixImpl::setLogDirectory(const wchar_t* directory)
{
    if (!givenText(m_logger, directory, "IOmbrixImpl::setLogDirectory")) return;
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_logDirectory = directory;
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"OrvaneLogDirectory", directory);
}

HRESULT IOmbrixImpl::setNamedPair(uint32_t first, const wchar_t* name, uint32_t second)
{
    if (!name) return E_FAIL;
    orvaneutils::LockGuard lock(m_settingsLock);
    m_namedPairs[name] = std::make_pair(first, second);
    return S_OK;
}

bool IOmbrixImpl::getBoolValue() { return m_boolValue.load(); }

const wchar_t* IOmbrixImpl::getProductName()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_productName;
}

const wchar_t* IOmbrixImpl::getStringValue()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_stringValue;
}

HRESULT IOmbrixImpl::getNamedPair(const wchar_t* name, std::pair<uint32_t, uint32_t>* pair)
{
    if (!name || !pair) return E_FAIL;
    orvaneutils::LockGuard lock(m_settingsLock);
    auto it = m_namedPairs.find(name);
    if (it == m_namedPairs.end()) return E_FAIL;
    pair->first = it->second.first;
    pair->second = it->second.second;
    return S_OK;
}

// ---------------------------------------------------------------- problem reporting

HRESULT IOmbrixImpl::reportProblem(int32_t mode, int32_t triggerSource)
{
    if (!m_prt) {
        QELLog(m_logger, 2, kSourceFile, __LINE__, "IOmbrixImpl::reportProblem",
               "There is no problem-report launcher; no report is started");
        return E_FAIL;
    }
    m_prt->StartProblemReport(mode, triggerSource);
    return S_OK;
}

void IOmbrixImpl::setEnablePRT(const wchar_t* value)
{
    // A missing text must not count as "off": that would delete the settings file.
    if (!givenText(m_logger, value, "IOmbrixImpl::setEnablePRT")) return;
    if (m_prt) m_prt->setEnablePRT(value);
}

// The options that go straight into the settings file's Config section, one
// line each: the method and its key.
#define OMBRIX_PRT_OPTION(method, key)                                                  \
    void IOmbrixImpl::method(const wchar_t* value)                                      \
    {                                                                                   \
        if (!givenText(m_logger, value, "IOmbrixImpl::" #method)) return;               \
        if (m_prt) m_prt->setPRTConfig(L"Config", key, value);                          \
    }
OMBRIX_PRT_OPTION(setDeleteLogs, L"DeleteLogs")
OMBRIX_PRT_OPTION(setEnablePRTEncryption, L"EnablePRTEncryption")
OMBRIX_PRT_OPTION(setPRTCertificateName, L"PRTCertificateName")
OMBRIX_PRT_OPTION(setLogServerURL, L"LogServerURL")
OMBRIX_PRT_OPTION(setRemotePRTServer, L"RemotePRTServer")
OMBRIX_PRT_OPTION(setProblemReportToolOnPrem, L"ProblemReportToolOnPrem")
OMBRIX_PRT_OPTION(setAutoUploadPRT, L"AutoUploadPRT")
OMBRIX_PRT_OPTION(setDisableCreateDumpFile, L"DisableCreateDumpFile")
OMBRIX_PRT_OPTION(setEnableForensicsContactData, L"EnableForensicsContactData")
#undef OMBRIX_PRT_OPTION

void IOmbrixImpl::addAdditionalPrtPath(const wchar_t* value, const wchar_t* name)
{
    if (!givenText(m_logger, value, "IOmbrixImpl::addAdditionalPrtPath") ||
        !givenText(m_logger, name, "IOmbrixImpl::addAdditionalPrtPath"))
        return;
    if (m_prt) m_prt->setPRTConfig(L"AdditionalPrtPaths", name, value);
}

// ---------------------------------------------------------------- usage analytics

HRESULT IOmbrixImpl::sendAnalyticsEvent(const wchar_t* eventName, const wchar_t* eventType,
                                        std::vector<const wchar_t*> parameters)
{
    if (!eventName || !eventType) {
        QELLog(m_logger, 2, kSourceFile, __LINE__, "IOmbrixImpl::sendAnalyticsEvent",
               "sendAnalyticsEvent was given no event name or type; no event is queued");
        return E_POINTER;
    }
    std::vector<std::wstring> texts;
    texts.reserve(parameters.size());
    for (const wchar_t* parameter : parameters) texts.emplace_back(parameter ? parameter : L"");
    uint32_t version[4] = {0, 0, 0, 0};
    getVersionInfo(version, nullptr);
    std::wstring versionText = std::to_wstring(version[0]) + L"." + std::to_wstring(version[1]) + L"." +
                               std::to_wstring(version[2]) + L"." + std::to_wstring(version[3]);
    // addEvent's first text is the one the upload names eventType.
    m_analytics->addEvent(eventName, eventType, versionText, texts);
    return S_OK;
}

HRESULT IOmbrixImpl::sendAnalyticsEventText(const wchar_t* eventName, const wchar_t* eventType,
                                            const wchar_t* parameter)
{
    return sendAnalyticsEvent(eventName, eventType, std::vector<const wchar_t*>{parameter});
}

HRESULT IOmbrixImpl::sendAnalyticsEventDouble(const wchar_t* eventName, const wchar_t* eventType, double value)
{
    std::wstring text = orvaneutils::toWideString(value);
    return sendAnalyticsEventText(eventName, eventType, text.c_str());
}

HRESULT IOmbrixImpl::sendAnalyticsEventInt(const wchar_t* eventName, const wchar_t* eventType, int32_t value)
{
    std::wstring text = orvaneutils::toWideString(static_cast<int>(value));
    return sendAnalyticsEventText(eventName, eventType, text.c_str());
}

void IOmbrixImpl::setAnalyticsUserName(const wchar_t* userName)
{
    if (!givenText(m_logger, userName, "IOmbrixImpl::setAnalyticsUserName")) return;
    m_analytics->setUserName(userName);
}

void IOmbrixImpl::setAnalyticsUrl(const wchar_t* url)
{
    if (!givenText(m_logger, url, "IOmbrixImpl::setAnalyticsUrl")) return;
    m_analytics->setUrl(url);
}

void IOmbrixImpl::setAnalyticsBatchSize(uint32_t batchSize) { m_analytics->setBatchSize(batchSize > 1 ? batchSize : 1); }

// ---------------------------------------------------------------- UI rules, load conditions, plug-in kind

void IOmbrixImpl::registerUiRule(const wchar_t* method, const OrvaneRuleAttributeMap* conditions,
                                 const OrvaneRuleAttributeMap* actions)
{
    if (!method) return;
    // The caller's texts are copied here; the maps they go into belong to the
    // UI thread, whose facade calls read them.
    std::wstring name(method);
    UiRuleAttributes condition = copyRuleAttributes(conditions);
    UiRuleAttributes action = copyRuleAttributes(actions);
    onUiThread([name, condition, action](IOmbrixImpl& self) {
        if (std::shared_ptr<IPluginContainer> container = self.m_pluginContainer.lock())
            addUiRule(*container, name, condition, action);
    });
}

void IOmbrixImpl::setConditionEvaluator(IConditionEvaluator* evaluator)
{
    if (std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock())
        container->setConditionEvaluator(evaluator);
}

int32_t IOmbrixImpl::getPluginKind(uint32_t pluginId)
{
    std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock();
    return container ? container->getPluginKind(pluginId) : 2;
}

// ---------------------------------------------------------------- secure values

void IOmbrixImpl::setSecureValue1(const std::wstring& value)
{
    qel::SecureString encrypted = encryptWide(value);
    orvaneutils::LockGuard lock(secureValuesLock);
    std::swap(secureValue1, encrypted);  // the old payload is wiped after the lock is let go
}

std::wstring IOmbrixImpl::getSecureValue1()
{
    qel::SecureString copy;
    {
        orvaneutils::LockGuard lock(secureValuesLock);
        copy = secureValue1;
    }
    return decryptWide(copy);
}

void IOmbrixImpl::setSecureValue2(const std::wstring& value)
{
    qel::SecureString encrypted = encryptWide(value);
    orvaneutils::LockGuard lock(secureValuesLock);
    std::swap(secureValue2, encrypted);
}

std::wstring IOmbrixImpl::getSecureValue2()
{
    qel::SecureString copy;
    {
        orvaneutils::LockGuard lock(secureValuesLock);
        copy = secureValue2;
    }
    return decryptWide(copy);
}

void IOmbrixImpl::setSecureRecord(const SecureRecord& record)
{
    // All six are made before any is stored, so a failure keeps the old record
    // whole, and a reader sees either the old record or the new one.
    qel::SecureString values[6];
    for (size_t i = 0; i < 6; ++i) values[i] = qel::SecureString(record.fields[i]);
    orvaneutils::LockGuard lock(m_secureRecordLock);
    for (size_t i = 6; i-- > 0;) std::swap(m_secureRecord[i], values[i]);
}

SecureRecord IOmbrixImpl::getSecureRecord()
{
    qel::SecureString copies[6];
    {
        orvaneutils::LockGuard lock(m_secureRecordLock);
        for (size_t i = 0; i < 6; ++i) copies[i] = m_secureRecord[i];
    }
    SecureRecord record;
    for (size_t i = 6; i-- > 0;) {
        // A holder per member: one reused would hand an empty member the text before it.
        qel::ClearText clear;
        copies[i].getValue(clear);
        record.fields[i].assign(clear.c_str());
    }
    return record;
}

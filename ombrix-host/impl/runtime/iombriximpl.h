// IOmbrixImpl: the one runtime object through which plug-ins reach the host.
//
// It answers IOmbrix and every facade interface whose mixin it derives from,
// with one identity and one reference count for all of them: QueryInterface
// through any of its interface pointers answers the same table and adds one
// reference; the last Release destroys it, also after the host object has
// gone. The host object creates it with a count of 0 and takes the first
// reference through QueryInterface.
//
// Threads: the facade methods run only on the runtime thread, the UI thread
// (the frame checks it). The IOmbrix slots that run container or plug-in code
// (requestShutdown, requestSignOut, requestRelaunch,
// startNonCorePluginsForMode) do so only on the UI thread: called on another
// thread, the whole slot is posted there and the call returns S_OK at once.
// The slots that only queue an event stay where they are called. Every other
// slot touches only atomic state or state under a lock of its own, so any
// thread may call it; a text a settings getter returned stays valid for the
// life of the object. ombrix/iombrix.h says the same per slot. The container
// is held weakly and never kept alive by the runtime.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>

#include "impl/runtime/callercache.h"
#include "impl/runtime/facade/facaderuntime.h"
#include "impl/runtime/facade/runtimefacades.h"
#include "ombrix-host/hostexport.h"
#include "impl/prt/iorvaneversionsource.h"
#include "impl/container/shutdownroad.h"
#include "ombrix/iombrix.h"
#include "qel/qellogger.h"
#include "orvaneutils/lock.h"
#include "qel/securestring.h"

class IPluginContainer;
class PluginEventDispatcher;
class OrvanePrt;
class OrvaneAnalytics;

class OMBRIX_HOST_API IOmbrixImpl final : public IOmbrix,
                                          public RuntimeFacades,
                                          public facade::FacadeRuntime,
                                          public IOrvaneVersionSource {
public:
    IOmbrixImpl(QELLoggerHandle logger, uint32_t runtimeThreadId, std::weak_ptr<IPluginContainer> container,
                std::shared_ptr<PluginEventDispatcher> dispatcher, std::shared_ptr<OrvanePrt> prt);
    IOmbrixImpl(const IOmbrixImpl&) = delete;
    IOmbrixImpl& operator=(const IOmbrixImpl&) = delete;

    // IUnknown, for the whole object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOmbrix
    HRESULT STDMETHODCALLTYPE requestShutdown(bool silent) override;
    HRESULT STDMETHODCALLTYPE destroyComplete() override;
    HRESULT STDMETHODCALLTYPE requestSignOut() override;
    HRESULT STDMETHODCALLTYPE requestRelaunch() override;
    HRESULT STDMETHODCALLTYPE notifyLogin() override;
    HRESULT STDMETHODCALLTYPE startNonCorePluginsForMode() override;
    HRESULT STDMETHODCALLTYPE sendBroadcast(const wchar_t* message) override;
    HRESULT STDMETHODCALLTYPE delegateLocal(const wchar_t* text, int32_t first, int32_t second) override;
    HRESULT STDMETHODCALLTYPE logMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                         const char* function, const std::wstring& message) override;
    HRESULT STDMETHODCALLTYPE logUiMessage(int32_t level, const char* sourceFile, std::string modulePath,
                                           int32_t line, const char* function, const std::wstring& message) override;
    bool STDMETHODCALLTYPE isLogLevelEnabled(int32_t level) override;
    bool STDMETHODCALLTYPE alwaysFalse() override;
    uint32_t STDMETHODCALLTYPE newUniqueId() override;
    uint32_t STDMETHODCALLTYPE getWrapCount() override;
    uint32_t STDMETHODCALLTYPE getLocalId(uint32_t id) override;
    uint32_t STDMETHODCALLTYPE makeQualifiedId(uint32_t pluginId, uint32_t localId) override;
    void STDMETHODCALLTYPE splitQualifiedId(uint32_t id, uint32_t* pluginId, uint32_t* localId) override;
    void STDMETHODCALLTYPE setLanguage(uint16_t languageId) override;
    void STDMETHODCALLTYPE setBoolValue(bool value) override;
    void STDMETHODCALLTYPE setProductMode(const wchar_t* productMode) override;
    void STDMETHODCALLTYPE setProductName(const wchar_t* productName) override;
    void STDMETHODCALLTYPE setStringValue(const wchar_t* value) override;
    void STDMETHODCALLTYPE setLogDirectory(const wchar_t* directory) override;
    HRESULT STDMETHODCALLTYPE setNamedPair(uint32_t first, const wchar_t* name, uint32_t second) override;
    bool STDMETHODCALLTYPE getBoolValue() override;
    const wchar_t* STDMETHODCALLTYPE getProductMode() override;
    const wchar_t* STDMETHODCALLTYPE getProductName() override;
    const wchar_t* STDMETHODCALLTYPE getStringValue() override;
    HRESULT STDMETHODCALLTYPE getNamedPair(const wchar_t* name, std::pair<uint32_t, uint32_t>* pair) override;
    uint16_t STDMETHODCALLTYPE getLanguage() override;
    const wchar_t* STDMETHODCALLTYPE getLanguageFile() override;
    HRESULT STDMETHODCALLTYPE defaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context,
                                            const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE reportProblem(int32_t mode, int32_t triggerSource) override;
    HRESULT STDMETHODCALLTYPE appStateChanged(int32_t state) override;
    HRESULT STDMETHODCALLTYPE sendAnalyticsEvent(const wchar_t* eventName, const wchar_t* eventType,
                                                 std::vector<const wchar_t*> parameters) override;
    HRESULT STDMETHODCALLTYPE sendAnalyticsEventText(const wchar_t* eventName, const wchar_t* eventType,
                                                     const wchar_t* parameter) override;
    HRESULT STDMETHODCALLTYPE sendAnalyticsEventDouble(const wchar_t* eventName, const wchar_t* eventType,
                                                       double value) override;
    HRESULT STDMETHODCALLTYPE sendAnalyticsEventInt(const wchar_t* eventName, const wchar_t* eventType,
                                                    int32_t value) override;
    void STDMETHODCALLTYPE setAnalyticsUserName(const wchar_t* userName) override;
    void STDMETHODCALLTYPE getVersionInfo(uint32_t* version, SYSTEMTIME* created) override;
    std::wstring STDMETHODCALLTYPE getOrvaneComment() override;
    void STDMETHODCALLTYPE setDeleteLogs(const wchar_t* value) override;
    void STDMETHODCALLTYPE setEnablePRT(const wchar_t* value) override;
    void STDMETHODCALLTYPE setEnablePRTEncryption(const wchar_t* value) override;
    void STDMETHODCALLTYPE setPRTCertificateName(const wchar_t* value) override;
    void STDMETHODCALLTYPE setLogServerURL(const wchar_t* value) override;
    void STDMETHODCALLTYPE setRemotePRTServer(const wchar_t* value) override;
    void STDMETHODCALLTYPE setAnalyticsUrl(const wchar_t* url) override;
    void STDMETHODCALLTYPE setAnalyticsBatchSize(uint32_t batchSize) override;
    void STDMETHODCALLTYPE setProblemReportToolOnPrem(const wchar_t* value) override;
    void STDMETHODCALLTYPE setAutoUploadPRT(const wchar_t* value) override;
    void STDMETHODCALLTYPE setDisableCreateDumpFile(const wchar_t* value) override;
    void STDMETHODCALLTYPE setEnableForensicsContactData(const wchar_t* value) override;
    void STDMETHODCALLTYPE addAdditionalPrtPath(const wchar_t* value, const wchar_t* name) override;
    void STDMETHODCALLTYPE registerUiRule(const wchar_t* method, const OrvaneRuleAttributeMap* conditions,
                                          const OrvaneRuleAttributeMap* actions) override;
    void STDMETHODCALLTYPE setConditionEvaluator(IConditionEvaluator* evaluator) override;
    int32_t STDMETHODCALLTYPE getPluginKind(uint32_t pluginId) override;
    void STDMETHODCALLTYPE setSecureValue1(const std::wstring& value) override;
    std::wstring STDMETHODCALLTYPE getSecureValue1() override;
    void STDMETHODCALLTYPE setSecureValue2(const std::wstring& value) override;
    std::wstring STDMETHODCALLTYPE getSecureValue2() override;
    void STDMETHODCALLTYPE setSecureRecord(const SecureRecord& record) override;
    SecureRecord STDMETHODCALLTYPE getSecureRecord() override;

    // The facade mixins' way back to the runtime, and to the container, the
    // dispatcher and the runtime thread it keeps for them.
    IOmbrixImpl* getRuntime() override { return this; }

    // facade::FacadeRuntime
    // The plug-in whose library holds the code at `returnAddress`, or -1: the
    // address lies in the lowest 64 KiB, in no loaded object, in an object
    // that is no plug-in, or the container is gone. A few nanoseconds: one
    // object lookup (_dl_find_object) and one table lookup in the container.
    int32_t getCallerPluginId(const void* returnAddress) override;
    // The facade frame's lookup, on the runtime thread only: answered from
    // the runtime thread's cache of the last calling library.
    int32_t callerPluginIdOnRuntimeThread(IPluginContainer& container, const void* returnAddress) override
    {
        return m_callerCache.lookup(container, returnAddress);
    }
    void logFacadeMessage(int32_t level, const char* sourceFile, const std::string& modulePath, int32_t line,
                          const char* function, const std::wstring& message) override;

    // The process-wide counter behind newUniqueId, for tests that need its
    // edge: sets the value the next call starts from.
    static void setUniqueIdCounterForTesting(uint32_t value);

    OrvaneAnalytics* analytics() const { return m_analytics; }

private:
    ~IOmbrixImpl();
    ShutdownRoad::Runtime roadRuntime() const;
    // Runs body(*this) now on the UI thread (or while no UI thread is bound);
    // from any other thread posts it to the UI thread and returns at once.
    template <class Body>
    HRESULT onUiThread(Body body);
    // The one kept copy of `text`: getters hand out pointers into it, which
    // stay valid while other threads set new values.
    const wchar_t* keepText(const std::wstring& text) OMBRIX_REQUIRES(m_settingsLock);

    std::atomic<uint32_t> m_refCount{0};
    // The container and the dispatcher are FacadeRuntime's, kept there once
    // for the facade mixins and this object alike.
    QELLoggerHandle m_logger;
    std::shared_ptr<OrvanePrt> m_prt;
    OrvaneAnalytics* m_analytics = nullptr;
    std::atomic<bool> m_boolValue{false};
    std::atomic<uint32_t> m_idWrapCount{0};
    // The runtime thread's: only callerPluginIdOnRuntimeThread touches it.
    CallerCache m_callerCache;

    orvaneutils::Lock m_settingsLock;
    std::set<std::wstring> m_keptTexts OMBRIX_GUARDED_BY(m_settingsLock);
    uint16_t m_languageId OMBRIX_GUARDED_BY(m_settingsLock) = 0;
    const wchar_t* m_languageFileName OMBRIX_GUARDED_BY(m_settingsLock) = L"";
    const wchar_t* m_productMode OMBRIX_GUARDED_BY(m_settingsLock) = L"";
    const wchar_t* m_productName OMBRIX_GUARDED_BY(m_settingsLock) = L"";
    const wchar_t* m_stringValue OMBRIX_GUARDED_BY(m_settingsLock) = L"";
    std::wstring m_logDirectory OMBRIX_GUARDED_BY(m_settingsLock);
    std::map<std::wstring, std::pair<uint32_t, uint32_t>> m_namedPairs OMBRIX_GUARDED_BY(m_settingsLock);

    orvaneutils::Lock m_secureRecordLock;
    qel::SecureString m_secureRecord[6] OMBRIX_GUARDED_BY(m_secureRecordLock);
};

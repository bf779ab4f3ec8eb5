// IOmbrix: the runtime interface every plug-in receives in initPlugin.
//
// One runtime object answers IOmbrix and every facade interface through
// QueryInterface; plug-ins ask it for the facades they use. IOmbrix has the
// COM layout, but most slots take and return standard-library strings,
// vectors, maps and shared pointers and one-byte bools, and many return no
// HRESULT: a plug-in must be built with the same compiler, standard library
// and ABI settings as the host (see ombrix/sdk.h).
//
// Threads: every IOmbrix slot may be called on any thread; each group below
// says what happens where. Plug-ins are only ever called on the UI thread:
// a slot that would run container or plug-in code (requestShutdown,
// requestSignOut, requestRelaunch, startNonCorePluginsForMode,
// registerUiRule) does so at once on the UI thread, and called on another
// thread posts its whole work there and returns S_OK at once, without waiting
// (so a plug-in may join, on the UI thread, a worker that made such a call).
// The calls one thread makes reach the UI thread in the order it made them.
// Facade methods run only on the runtime (UI) thread. "Text" is a pointer to a
// zero-terminated wide string, not null unless said otherwise; the runtime
// copies what it keeps.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/com.h"

struct OrvaneSelectionContextStruct;
class IConditionEvaluator;

constexpr IID IID_IOmbrix = makeGuid("{4B5F4EB2-355C-43A9-8091-33038467F8D4}");

// Orders texts code unit by code unit as unsigned numbers (the order of wcscmp
// on a 16-bit wchar_t), whatever the locale.
struct OrvaneTextLess {
    bool operator()(const wchar_t* a, const wchar_t* b) const
    {
        if (!a || !b) return !a && b;
        for (; *a && *a == *b; ++a, ++b) {
        }
        return static_cast<uint32_t>(*a) < static_cast<uint32_t>(*b);
    }
};

// The caller's attribute map for registerUiRule: the caller keeps ownership of
// the texts; the runtime copies them.
typedef std::map<const wchar_t*, const wchar_t*, OrvaneTextLess> OrvaneRuleAttributeMap;

// Six narrow texts, kept encrypted in memory by the runtime; field i is kept
// in member i. The runtime gives them no meaning.
struct SecureRecord {
    std::array<std::string, 6> fields;
};

struct IOmbrix : public IUnknown {
    // Shutdown, sign-out, relaunch. Any thread: slots 3, 5 and 6 run on the UI
    // thread (posted there from any other); destroyComplete tells the caller
    // on the calling thread and queues its notice.
    virtual HRESULT STDMETHODCALLTYPE requestShutdown(bool silent) = 0;                       // 3
    virtual HRESULT STDMETHODCALLTYPE destroyComplete() = 0;                                  // 4
    virtual HRESULT STDMETHODCALLTYPE requestSignOut() = 0;                                   // 5
    virtual HRESULT STDMETHODCALLTYPE requestRelaunch() = 0;                                  // 6
    // Notifications: queued and delivered on the UI thread. Any thread.
    // startNonCorePluginsForMode creates and starts the plug-ins of the
    // product mode set when it was called, on the UI thread (posted there
    // from any other).
    virtual HRESULT STDMETHODCALLTYPE notifyLogin() = 0;                                      // 7
    virtual HRESULT STDMETHODCALLTYPE startNonCorePluginsForMode() = 0;                       // 8
    virtual HRESULT STDMETHODCALLTYPE sendBroadcast(const wchar_t* message) = 0;              // 9
    virtual HRESULT STDMETHODCALLTYPE delegateLocal(const wchar_t* text, int32_t first, int32_t second) = 0;  // 10
    // Logging on behalf of the caller, under the base name of `modulePath`. Any thread.
    virtual HRESULT STDMETHODCALLTYPE logMessage(int32_t level, const char* sourceFile, std::string modulePath,
                                                 int32_t line, const char* function,
                                                 const std::wstring& message) = 0;            // 11
    virtual HRESULT STDMETHODCALLTYPE logUiMessage(int32_t level, const char* sourceFile, std::string modulePath,
                                                   int32_t line, const char* function,
                                                   const std::wstring& message) = 0;          // 12
    virtual bool STDMETHODCALLTYPE isLogLevelEnabled(int32_t level) = 0;                      // 13
    virtual bool STDMETHODCALLTYPE alwaysFalse() = 0;                                         // 14
    // Local and qualified object IDs. Any thread.
    virtual uint32_t STDMETHODCALLTYPE newUniqueId() = 0;                                     // 15
    virtual uint32_t STDMETHODCALLTYPE getWrapCount() = 0;                                    // 16
    virtual uint32_t STDMETHODCALLTYPE getLocalId(uint32_t id) = 0;                           // 17
    virtual uint32_t STDMETHODCALLTYPE makeQualifiedId(uint32_t pluginId, uint32_t localId) = 0;  // 18
    virtual void STDMETHODCALLTYPE splitQualifiedId(uint32_t id, uint32_t* pluginId, uint32_t* localId) = 0;  // 19
    // Runtime settings; several also land in the problem-report settings file.
    // A null text is ignored (and logged): nothing is stored or written. Any
    // thread; a text a getter returned stays valid (and unchanged) for the
    // life of the runtime object, also while other threads set new values.
    virtual void STDMETHODCALLTYPE setLanguage(uint16_t languageId) = 0;                      // 20
    virtual void STDMETHODCALLTYPE setBoolValue(bool value) = 0;                              // 21
    virtual void STDMETHODCALLTYPE setProductMode(const wchar_t* productMode) = 0;            // 22
    virtual void STDMETHODCALLTYPE setProductName(const wchar_t* productName) = 0;            // 23
    virtual void STDMETHODCALLTYPE setStringValue(const wchar_t* value) = 0;                  // 24
    virtual void STDMETHODCALLTYPE setLogDirectory(const wchar_t* directory) = 0;             // 25
    virtual HRESULT STDMETHODCALLTYPE setNamedPair(uint32_t first, const wchar_t* name, uint32_t second) = 0;  // 26
    virtual bool STDMETHODCALLTYPE getBoolValue() = 0;                                        // 27
    virtual const wchar_t* STDMETHODCALLTYPE getProductMode() = 0;                            // 28
    virtual const wchar_t* STDMETHODCALLTYPE getProductName() = 0;                            // 29
    virtual const wchar_t* STDMETHODCALLTYPE getStringValue() = 0;                            // 30
    virtual HRESULT STDMETHODCALLTYPE getNamedPair(const wchar_t* name, std::pair<uint32_t, uint32_t>* pair) = 0;  // 31
    virtual uint16_t STDMETHODCALLTYPE getLanguage() = 0;                                     // 32
    virtual const wchar_t* STDMETHODCALLTYPE getLanguageFile() = 0;                           // 33
    virtual HRESULT STDMETHODCALLTYPE defaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context,
                                                    const wchar_t* text) = 0;                 // 34
    virtual HRESULT STDMETHODCALLTYPE reportProblem(int32_t mode, int32_t triggerSource) = 0;  // 35
    virtual HRESULT STDMETHODCALLTYPE appStateChanged(int32_t state) = 0;                     // 36
    // Usage analytics. Any thread. A null name or type
    // queues nothing and answers E_POINTER; a null parameter is an empty text.
    virtual HRESULT STDMETHODCALLTYPE sendAnalyticsEvent(const wchar_t* eventName, const wchar_t* eventType,
                                                         std::vector<const wchar_t*> parameters) = 0;  // 37
    virtual HRESULT STDMETHODCALLTYPE sendAnalyticsEventText(const wchar_t* eventName, const wchar_t* eventType,
                                                             const wchar_t* parameter) = 0;  // 38
    virtual HRESULT STDMETHODCALLTYPE sendAnalyticsEventDouble(const wchar_t* eventName, const wchar_t* eventType,
                                                               double value) = 0;             // 39
    virtual HRESULT STDMETHODCALLTYPE sendAnalyticsEventInt(const wchar_t* eventName, const wchar_t* eventType,
                                                            int32_t value) = 0;               // 40
    virtual void STDMETHODCALLTYPE setAnalyticsUserName(const wchar_t* userName) = 0;         // 41
    // Version numbers (four) and the executable's creation time (UTC); either may be null.
    virtual void STDMETHODCALLTYPE getVersionInfo(uint32_t* version, SYSTEMTIME* created) = 0;  // 42
    virtual std::wstring STDMETHODCALLTYPE getOrvaneComment() = 0;                            // 43
    // Problem-report options, passed through to the settings file.
    virtual void STDMETHODCALLTYPE setDeleteLogs(const wchar_t* value) = 0;                   // 44
    virtual void STDMETHODCALLTYPE setEnablePRT(const wchar_t* value) = 0;                    // 45
    virtual void STDMETHODCALLTYPE setEnablePRTEncryption(const wchar_t* value) = 0;          // 46
    virtual void STDMETHODCALLTYPE setPRTCertificateName(const wchar_t* value) = 0;           // 47
    virtual void STDMETHODCALLTYPE setLogServerURL(const wchar_t* value) = 0;                 // 48
    virtual void STDMETHODCALLTYPE setRemotePRTServer(const wchar_t* value) = 0;              // 49
    virtual void STDMETHODCALLTYPE setAnalyticsUrl(const wchar_t* url) = 0;                   // 50
    virtual void STDMETHODCALLTYPE setAnalyticsBatchSize(uint32_t batchSize) = 0;             // 51
    virtual void STDMETHODCALLTYPE setProblemReportToolOnPrem(const wchar_t* value) = 0;      // 52
    virtual void STDMETHODCALLTYPE setAutoUploadPRT(const wchar_t* value) = 0;                // 53
    virtual void STDMETHODCALLTYPE setDisableCreateDumpFile(const wchar_t* value) = 0;        // 54
    virtual void STDMETHODCALLTYPE setEnableForensicsContactData(const wchar_t* value) = 0;   // 55
    virtual void STDMETHODCALLTYPE addAdditionalPrtPath(const wchar_t* value, const wchar_t* name) = 0;  // 56
    // UI rules, load conditions, plug-in kind. Any thread. A rule registered on
    // the UI thread applies from the next facade call; registered on another
    // thread, it is posted to the UI thread and applies from the first facade
    // call after the UI thread has run it.
    virtual void STDMETHODCALLTYPE registerUiRule(const wchar_t* method, const OrvaneRuleAttributeMap* conditions,
                                                  const OrvaneRuleAttributeMap* actions) = 0;  // 57
    virtual void STDMETHODCALLTYPE setConditionEvaluator(IConditionEvaluator* evaluator) = 0;  // 58
    virtual int32_t STDMETHODCALLTYPE getPluginKind(uint32_t pluginId) = 0;                   // 59
    // Values kept encrypted in memory. Any thread.
    virtual void STDMETHODCALLTYPE setSecureValue1(const std::wstring& value) = 0;            // 60
    virtual std::wstring STDMETHODCALLTYPE getSecureValue1() = 0;                             // 61
    virtual void STDMETHODCALLTYPE setSecureValue2(const std::wstring& value) = 0;            // 62
    virtual std::wstring STDMETHODCALLTYPE getSecureValue2() = 0;                             // 63
    virtual void STDMETHODCALLTYPE setSecureRecord(const SecureRecord& record) = 0;           // 64
    virtual SecureRecord STDMETHODCALLTYPE getSecureRecord() = 0;                             // 65

protected:
    ~IOmbrix() = default;
};

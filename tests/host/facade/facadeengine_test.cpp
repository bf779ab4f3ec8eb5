// The facade frame, driven through a probe interface that has every argument
// kind and every delivery kind, against a fake runtime and a fake container
// and with the real dispatcher and UI loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "impl/runtime/facade/facademixin.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

// FakePlugin answers QueryInterface for this IID and FakeContainer lists its implementers under
// it, so both lookups depend on the same constant.
constexpr IID IID_IOrvaneEngineProbe = makeGuid("{6A1F0C1E-2B3D-4E5F-8091-A2B3C4D5E6F7}");

// Passed by value, so each copy allocates two BSTRs, first and then second. The out-of-memory test
// counts on that member order to fail the second allocation after the first has succeeded.
struct ProbeDescriptor {
    CComBSTR first;
    int32_t value = 0;
    CComBSTR second;
};

// The position of each parameter is part of the contract: the rule tables and the method list
// below refer to arguments by zero-based index, so a reordered parameter must be renumbered there
// too.
struct IOrvaneEngineProbe : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE routed(uint32_t target, uint32_t objectId, int32_t value, bool flag,
                                             const wchar_t* text, std::shared_ptr<int> shared,
                                             ProbeDescriptor descriptor, GUID value16, std::string narrow,
                                             intptr_t word) = 0;
    virtual HRESULT STDMETHODCALLTYPE queued(uint32_t objectId, const wchar_t* text, std::shared_ptr<int> shared) = 0;
    virtual HRESULT STDMETHODCALLTYPE broadcast(uint32_t objectId, const wchar_t* text) = 0;
    // The out pointer needs an answer before the call returns, so this method is never left in the
    // queue, even when the target addresses every plug-in.
    virtual HRESULT STDMETHODCALLTYPE query(uint32_t target, int32_t* answer) = 0;
    virtual HRESULT STDMETHODCALLTYPE ruled(uint32_t target, const wchar_t* kind, uint32_t objectId,
                                            const wchar_t* label, bool flag, int32_t number, intptr_t word,
                                            std::shared_ptr<int> shared) = 0;

protected:
    // Protected and not virtual, so nobody can delete an implementation through an interface
    // pointer; lifetime stays with the owner of the object.
    ~IOrvaneEngineProbe() = default;
};

}  // namespace

namespace IOrvaneEngineProbeNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;
// Each key pairs the name used in a rule with the index of the argument it reads: kind is argument
// 1 and label is argument 3 of ruled. A condition on a key that is not in this table is ignored,
// so it does not keep a rule from matching.
inline constexpr RuleKey kConditions[] = {{L"kind", 1, RuleUse::Condition}, {L"label", 3, RuleUse::Condition}};
// An action can rewrite arguments 0 to 6. The shared pointer at index 7 has no key, so a rule
// cannot touch it. The RuleUse value decides how the rule's text is turned into the argument.
inline constexpr RuleKey kActions[] = {{L"target", 0, RuleUse::Number}, {L"kind", 1, RuleUse::Text},
                                       {L"objectId", 2, RuleUse::Number}, {L"label", 3, RuleUse::Text},
                                       {L"flag", 4, RuleUse::Bool},       {L"number", 5, RuleUse::Number},
                                       {L"word", 6, RuleUse::Number}};
// In the method list further down, the columns are the method, its delivery, the index of the
// object ID to qualify (-1 for none) and the rule table. The list has to keep its distance from
// kRoutedLine, whose offset of 3 is counted by hand: a test expects routed on that line and ruled
// four lines later, so do not insert lines or reorder methods there without adjusting both.
inline constexpr RuleTable kRules{kConditions, kActions};
}  // namespace IOrvaneEngineProbeNamespace

// The line of the list's first method; its records name it.
constexpr int kRoutedLine = __LINE__ + 3;

#define IORVANEENGINEPROBE_METHODS(M)         \
    M(routed,    Routed(0, target), 1,  nullptr) \
    M(queued,    Queued,            0,  nullptr) \
    M(broadcast, Broadcast,         0,  nullptr) \
    M(query,     Routed(0, target), -1, nullptr) \
    M(ruled,     Routed(0, target), 2,  &kRules)
OMBRIX_FACADE_MIXIN_LOGGED_AS(IOrvaneEngineProbe, "tests/host/facade/probeimpl", IORVANEENGINEPROBE_METHODS);
OMBRIX_FACADE_FRAMES(IOrvaneEngineProbe, IORVANEENGINEPROBE_METHODS)

namespace {

bool g_inCall = false;  // true while the test's facade call runs

// One received call, flattened so that a single type serves every probe method. For routed, query
// and ruled, first is the target as delivered; for queued and broadcast it is the object ID.
// Fields that a method does not fill keep their defaults.
struct Call {
    std::string method;
    uint32_t first = 0;
    uint32_t second = 0;
    std::wstring text;
    bool textNull = false;
    bool duringCall = false;
    std::wstring kind, label;
    bool flag = false;
    int32_t number = 0;
    intptr_t word = 0;
    uint32_t descriptorBytes = 0;
    std::string narrow;
    long sharedUses = 0;
};

// A plug-in object implementing the probe interface; records what it gets.
class FakePlugin : public IOrvanePlugin, public IOrvaneEngineProbe {
public:
    // The reference count plays no part in destruction: Release only counts down, so a surplus or
    // missing Release goes unnoticed here.
    explicit FakePlugin(int id) : id(id) {}
    // Owned through unique_ptr, and RuleChangingPlugin derives from it.
    virtual ~FakePlugin() = default;
    int id;
    std::vector<Call> calls;
    // Makes QueryInterface deny the probe interface while the container still lists the plug-in as
    // an implementer, which is how the tests reach the path where the two disagree.
    bool refuseProbe = false;
    bool throwOnCall = false;
    int32_t answer = 0;
    HRESULT result = S_OK;  // what routed() answers
    std::atomic<ULONG> refs{1};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Both bases derive from IUnknown, so a direct cast to it would be ambiguous. Going
        // through IOrvanePlugin gives one fixed identity pointer for IUnknown.
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneEngineProbe && !refuseProbe) *ppv = static_cast<IOrvaneEngineProbe*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // owned by the test

    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix*, IOrvaneContext*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startPlugin() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE loggedOut() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE loggedIn() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE canShutdown(bool*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onBroadcast(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR, int32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, BSTR, bool*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onAppStateChanged(int32_t) override { return S_OK; }

    // Common to all probe methods. The reference it returns points into the vector and holds only
    // until the next push_back, so callers fill in the remaining fields straight away.
    Call& record(const char* method, uint32_t first, uint32_t second, const wchar_t* text)
    {
        // Thrown before anything is stored, so a call that throws leaves no entry. Tests that
        // count calls after a failure rely on this.
        if (throwOnCall) throw std::runtime_error("plug-in failure");
        Call c;
        c.method = method;
        c.first = first;
        c.second = second;
        // Kept apart from the text because a null pointer and an empty string would both end up as
        // an empty wstring.
        c.textNull = text == nullptr;
        if (text) c.text = text;
        // False for events that run from the pump after the facade call has returned, which is how
        // tests tell direct delivery from queued delivery.
        c.duringCall = g_inCall;
        calls.push_back(c);
        return calls.back();
    }
    HRESULT STDMETHODCALLTYPE routed(uint32_t target, uint32_t objectId, int32_t value, bool flag, const wchar_t* text,
                                     std::shared_ptr<int> shared, ProbeDescriptor descriptor, GUID, std::string narrow,
                                     intptr_t word) override
    {
        Call& c = record("routed", target, objectId, text);
        c.number = value;
        c.flag = flag;
        c.word = word;
        c.narrow = narrow;
        // The length in bytes, not characters, so that an odd size or embedded zeros show up if a
        // copy cuts the string short.
        c.descriptorBytes = descriptor.first.ByteLength();
        // The by-value parameter counts as one use, so a result of 2 or more means that somebody
        // else, the caller or the queued event, holds the object as well.
        c.sharedUses = shared.use_count();
        return result;
    }
    HRESULT STDMETHODCALLTYPE queued(uint32_t objectId, const wchar_t* text, std::shared_ptr<int> shared) override
    {
        record("queued", objectId, 0, text).sharedUses = shared.use_count();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE broadcast(uint32_t objectId, const wchar_t* text) override
    {
        record("broadcast", objectId, 0, text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE query(uint32_t target, int32_t* answerOut) override
    {
        record("query", target, 0, nullptr);
        *answerOut = answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ruled(uint32_t target, const wchar_t* kind, uint32_t objectId, const wchar_t* label,
                                    bool flag, int32_t number, intptr_t word, std::shared_ptr<int>) override
    {
        // Passes null as the text because ruled has two texts of its own; they go into kind and
        // label below.
        Call& c = record("ruled", target, objectId, nullptr);
        // The marker keeps a null argument distinguishable from an empty one, which matters
        // because a rule may set a text to the empty string.
        c.kind = kind ? kind : L"<null>";
        c.label = label ? label : L"<null>";
        c.flag = flag;
        c.number = number;
        c.word = word;
        return S_OK;
    }
};

// Only the plug-in lookups, the two rule maps and the initialised flag carry behaviour; the other
// slots return fixed values. Plug-ins are held as raw pointers, so the test must keep them alive
// while calls can reach them.
class FakeContainer final : public IPluginContainer {
public:
    std::map<uint32_t, FakePlugin*> byId;
    std::map<uint32_t, IOrvanePlugin*> others;  // plug-ins of other kinds, looked up first
    std::vector<FakePlugin*> implementers;
    bool initialised = true;
    // The maps are handed out as shared pointers to the live objects, so a test that edits them
    // changes what the next facade call sees.
    std::shared_ptr<UiRuleMap> conditions = std::make_shared<UiRuleMap>();
    std::shared_ptr<UiRuleMap> actions = std::make_shared<UiRuleMap>();

    int32_t initializeAndLoadPlugins(IOmbrix*, std::shared_ptr<IOmbrixConfig>) override { return 0; }
    int32_t reserved() override { return 0; }
    void unloadContextProviders() override {}
    bool shutdownNextPlugin(bool) override { return false; }
    bool isCurrentlyLoggingOut() override { return false; }
    void startNonCorePlugins(const std::wstring&) override {}
    int32_t loginPlugins() override { return 0; }
    int32_t broadcast(BSTR) override { return 0; }
    int32_t prepareShutdown(bool*) override { return 0; }
    HRESULT invokePlugin(uint32_t, BSTR, int32_t, int32_t) override { return E_FAIL; }
    int32_t notifyAppStateChanged(int32_t) override { return 0; }
    int32_t fireDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, BSTR) override { return 0; }
    std::vector<CComPtr<IOrvanePlugin>> getPluginsForInterface(GUID iid) override
    {
        // Built anew on each call, in the order of implementers. Tests that expect the last
        // plug-in's answer to stand depend on this order.
        std::vector<CComPtr<IOrvanePlugin>> out;
        if (iid == IID_IOrvaneEngineProbe)
            for (auto* p : implementers) out.emplace_back(static_cast<IOrvanePlugin*>(p));
        return out;
    }
    CComPtr<IOrvanePlugin> getPluginById(uint32_t id) override
    {
        // Checked before byId, so a test can put a special plug-in in front of one that SetUp
        // registered under the same ID.
        if (auto other = others.find(id); other != others.end()) return CComPtr<IOrvanePlugin>(other->second);
        auto it = byId.find(id);
        // An unknown ID gives an empty pointer and not an exception; the engine turns that into
        // its level 2 record.
        return it == byId.end() ? CComPtr<IOrvanePlugin>() : CComPtr<IOrvanePlugin>(it->second);
    }
    uint32_t nrPluginsLoaded() override { return static_cast<uint32_t>(byId.size()); }
    int32_t getPluginIdByDllName(const std::wstring&) override { return -1; }
    std::shared_ptr<UiRuleMap> getConditionMethodMap() override { return conditions; }
    std::shared_ptr<UiRuleMap> getActionMethodMap() override { return actions; }
    bool allPluginsInitialised() override { return initialised; }
    void onDestroyComplete(uint32_t) override {}
    void setConditionEvaluator(IConditionEvaluator*) override {}
    int32_t getPluginKind(uint32_t) override { return 2; }
};

// Filled by aggregate initialisation in logFacadeMessage, so the order of the fields must match
// the braces there.
struct LogEntry {
    int32_t level;
    std::string file;
    std::string function;
    std::string message;
    int32_t line = 0;
};

// The runtime side: the probe's mixin plus what the engine asks of the runtime.
class ProbeRuntime final : public IOrvaneEngineProbeImpl, public facade::FacadeRuntime {
public:
    // The thread that constructs the runtime becomes the runtime thread, here the one running the
    // test; facade calls from another thread are refused. The container is taken as a weak
    // pointer, so the runtime does not keep it alive.
    ProbeRuntime(std::weak_ptr<IPluginContainer> container, std::shared_ptr<PluginEventDispatcher> dispatcher)
        : facade::FacadeRuntime(std::move(container), std::move(dispatcher),
                                RYXCoreUtils::ThreadUtils::getCurrentThreadId())
    {
    }

    // Plug-in 3 is the default caller, which is why unqualified object IDs turn up as 0x03......
    // in the expectations.
    int32_t callerId = 3;
    // Counted so that tests can show the lookup is made only when an ID must be qualified or a
    // trace is written.
    int callerLookups = 0;
    int32_t logLevel = 6;
    std::vector<LogEntry> logs;

    // The fixture holds the runtime as a plain member, so the reference counts are constants and
    // do not control its lifetime.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    facade::FacadeRuntime* getRuntime() override { return this; }
    int32_t getCallerPluginId(const void*) override
    {
        ++callerLookups;
        return callerId;
    }
    // A higher number is more verbose: at 6 the enqueue trace is wanted, at 5 it is not, and at 1
    // even the level 2 records are held back.
    bool isLogLevelEnabled(int32_t level) override { return logLevel >= level; }
    void logFacadeMessage(int32_t level, const char* file, const std::string&, int32_t line, const char* function,
                          const std::wstring& message) override
    {
        // Stores whatever arrives without looking at logLevel. An empty list therefore shows that
        // the engine asked isLogLevelEnabled before it logged.
        logs.push_back({level, file, function, orvaneutils::toString(message), line});
    }
    bool logged(int32_t level, const std::string& text) const
    {
        for (const auto& l : logs)
            if (l.level == level && l.message == text) return true;
        return false;
    }
};

class FacadeEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The IDs are the top bytes the targets are routed by: 0 takes small, unqualified targets,
        // 3 is also the default caller, and 5 is neither. Ascending order here fixes the delivery
        // order that the tests expect.
        for (int id : {0, 3, 5}) {
            plugins.push_back(std::make_unique<FakePlugin>(id));
            container->byId[id] = plugins.back().get();
            container->implementers.push_back(plugins.back().get());
        }
    }
    FakePlugin& plugin(int id) { return *container->byId.at(id); }
    // Sets g_inCall around f and clears it only on a normal return. A test whose call throws has
    // to reset the flag itself, since the global outlives the fixture.
    template <class F>
    void callFacade(F&& f)
    {
        g_inCall = true;
        f();
        g_inCall = false;
    }
    void routedCall(uint32_t target, uint32_t objectId, const wchar_t* text = L"text")
    {
        callFacade([&] {
            runtime.routed(target, objectId, 1, true, text, std::make_shared<int>(1), ProbeDescriptor{}, GUID_NULL, "n",
                           0);
        });
    }
    // The fixed false, 7 and 9 are the baseline for flag, number and word: a test that sees other
    // values knows a rule rewrote them. The default object ID 0x10 arrives as 0x03000010 once it
    // is qualified with caller 3.
    void ruledCall(uint32_t target, const wchar_t* kind, const wchar_t* label, uint32_t objectId = 0x10,
                   std::shared_ptr<int> shared = nullptr)
    {
        callFacade([&] { runtime.ruled(target, kind, objectId, label, false, 7, 9, shared); });
    }
    size_t totalCalls() const
    {
        size_t n = 0;
        for (auto& p : plugins) n += p->calls.size();
        return n;
    }

    // The order of these members matters. The loop is built first and destroyed last, and the
    // runtime's initialiser reads container and dispatcher, so both must be declared before it.
    ombrix_test::UiLoopScope loop;
    std::shared_ptr<FakeContainer> container = std::make_shared<FakeContainer>();
    std::shared_ptr<PluginEventDispatcher> dispatcher = std::make_shared<PluginEventDispatcher>();
    ProbeRuntime runtime{container, dispatcher};
    std::vector<std::unique_ptr<FakePlugin>> plugins;
};

// ---------------------------------------------------------------- routing

struct RoutingCase {
    uint32_t target;
    std::vector<int> receivers;  // plug-in IDs, in order
    uint32_t delivered;          // routing value the receivers get
    bool duringCall;
    bool notFound;
};

// The top byte of the target selects the plug-in and the low 24 bits are what it receives:
// 0x05000007 goes to plug-in 5 as 7. Only the full value 0xFFFFFFFF means everyone, and it is
// queued and delivered unchanged.
TEST_F(FacadeEngine, RoutesByTheTopByteOrQueuesForEveryone)
{
    const RoutingCase cases[] = {
        {0x05000007u, {5}, 7, true, false},
        {7u, {0}, 7, true, false},
        {0xFFFFFFFFu, {0, 3, 5}, 0xFFFFFFFFu, false, false},
        {0x09000001u, {}, 0, false, true},
        {0x05FFFFFFu, {5}, 0xFFFFFF, true, false},
        {0xFF000005u, {}, 0, false, true},  // plug-in 255, not every implementer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Plug-ins and log live through the whole loop, so both are emptied to keep one case's
        // results out of the next.
        for (auto& p : plugins) p->calls.clear();
        runtime.logs.clear();
        // The object ID already has a top byte, so it stays as it is and the case depends on the
        // target alone.
        routedCall(c.target, 0x1000000u);
        ombrix_test::pumpUntilIdle();
        std::vector<int> got;
        // Walks the plug-ins in ID order, so this shows who was reached and how often, not in
        // which order the calls arrived.
        for (auto& p : plugins)
            for (auto& call : p->calls) {
                got.push_back(p->id);
                EXPECT_EQ(call.first, c.delivered);
                EXPECT_EQ(call.duringCall, c.duringCall);
            }
        EXPECT_EQ(got, c.receivers);
        EXPECT_EQ(runtime.logged(2, "m_pluginContainer->getPluginById((target >> 24)) returned NULL"), c.notFound);
    }
}

TEST_F(FacadeEngine, DirectedCallPassesEveryArgumentKind)
{
    auto shared = std::make_shared<int>(5);
    ProbeDescriptor d;
    const char bytes[] = {'a', 0, 'b', 0, 0, 'c', 'd'};  // odd length, embedded zeros
    // The string goes straight into the still empty CComBSTR, which owns and frees it from here
    // on. Assigning through a wide string would stop at the embedded zeros.
    d.first.m_str = SysAllocStringByteLen(bytes, sizeof bytes);
    // Needs more than 32 bits, so an argument narrowed to int on the way would be noticed.
    intptr_t word = static_cast<intptr_t>(0x123456789ABCLL);
    plugin(3).result = E_FAIL;  // the callee's failure is not the caller's
    HRESULT hr = E_FAIL;
    // Target 0x03000001 reaches plug-in 3 as 1, and object ID 2 becomes 0x03000002 because the
    // caller is plug-in 3 too.
    callFacade([&] { hr = runtime.routed(0x03000001u, 2, -4, true, L"hello", shared, d, GUID_NULL, "narrow", word); });
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(plugin(3).calls.size(), 1u);
    const Call& c = plugin(3).calls[0];
    EXPECT_EQ(c.first, 1u);
    EXPECT_EQ(c.second, 0x03000002u);
    EXPECT_EQ(c.number, -4);
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.text, L"hello");
    EXPECT_EQ(c.narrow, "narrow");
    EXPECT_EQ(c.word, word);
    EXPECT_EQ(c.descriptorBytes, sizeof bytes);
    EXPECT_GE(c.sharedUses, 2);       // the callee got its own reference
    EXPECT_EQ(shared.use_count(), 1);  // and nothing keeps one after the call
}

// ---------------------------------------------------------------- qualification

TEST_F(FacadeEngine, QualifiesTheCallersObjectId)
{
    // IDs up to 0xFFFFFF, 0 included, get the caller in their top byte; from 0x1000000 on they
    // count as qualified and stay. A caller outside 0 to 255 is written as 0xFF: 256 gives
    // 0xFF000005, where plain masking would have given 0x00000005.
    struct Case {
        int32_t caller;
        uint32_t objectId;
        uint32_t expected;
    } cases[] = {
        {3, 0xFFFFFFu, 0x03FFFFFFu},  {3, 0x1000000u, 0x1000000u}, {3, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {3, 0u, 0x03000000u},         {-1, 5u, 0xFF000005u},       {256, 5u, 0xFF000005u},
        {255, 5u, 0xFF000005u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caller << " " << c.objectId);
        plugin(5).calls.clear();
        runtime.callerId = c.caller;
        // A directed call delivers at once, so the received ID can be read without pumping the
        // loop.
        routedCall(0x05000000u, c.objectId);
        ASSERT_EQ(plugin(5).calls.size(), 1u);
        EXPECT_EQ(plugin(5).calls[0].second, c.expected);
    }
}

TEST_F(FacadeEngine, LooksTheCallerUpAtMostOncePerCall)
{
    routedCall(0xFFFFFFFFu, 5);  // qualifies and logs the enqueue: one lookup serves both
    EXPECT_EQ(runtime.callerLookups, 1);
    runtime.callerLookups = 0;
    routedCall(0x05000000u, 0x1000000u);  // nothing to qualify
    EXPECT_EQ(runtime.callerLookups, 0);
}

TEST_F(FacadeEngine, EnqueueTraceShowsTheCallerUnsignedAndIsBuiltOnlyWhenWanted)
{
    // The ID is printed as unsigned 32 bits, so -1 reads 4294967295.
    runtime.callerId = -1;
    routedCall(0xFFFFFFFFu, 0x1000000u);
    EXPECT_TRUE(runtime.logged(6, "Enqueuing event - CallerPluginID=4294967295"));
    runtime.logs.clear();
    runtime.callerLookups = 0;
    runtime.logLevel = 5;
    // With a qualified object ID the trace would be the only reason to look up the caller, so at
    // level 5 no lookup may happen.
    routedCall(0xFFFFFFFFu, 0x1000000u);
    EXPECT_TRUE(runtime.logs.empty());
    EXPECT_EQ(runtime.callerLookups, 0);
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(plugin(0).calls.size(), 2u);  // queued all the same
}

// ---------------------------------------------------------------- the frame

TEST_F(FacadeEngine, RefusesCallsFromAnotherThread)
{
    std::string what;
    // The exception is caught inside the worker because one that leaves a thread function ends the
    // process. The join then makes it safe to read what.
    std::thread worker([&] {
        try {
            runtime.routed(0xFFFFFFFFu, 1, 0, false, L"x", nullptr, ProbeDescriptor{}, GUID_NULL, "", 0);
        } catch (const std::exception& e) {
            what = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(what, "Runtime method was invoked on a non runtime thread!");
    ASSERT_EQ(runtime.logs.size(), 1u);
    EXPECT_EQ(runtime.logs[0].level, 2);
    EXPECT_EQ(runtime.logs[0].message, "Runtime method routed was called on a non-UI thread!");
    EXPECT_EQ(runtime.logs[0].function, "IOrvaneEngineProbeImpl::ensureAccess");
    EXPECT_EQ(runtime.logs[0].file, "tests/host/facade/probeimpl");
    // The refusal comes before anything is queued, so the pump below has nothing to deliver.
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(totalCalls(), 0u);

    runtime.logLevel = 1;  // the refusal does not depend on the level
    std::thread quiet([&] {
        EXPECT_THROW(runtime.broadcast(1, L"x"), std::runtime_error);
    });
    quiet.join();
    // The second call still throws, but its level 2 record is held back at level 1, so the count
    // stays at one.
    EXPECT_EQ(runtime.logs.size(), 1u);
}

// Each method's records name its own line of the interface's list.
TEST_F(FacadeEngine, RecordsNameTheMethodsLineOfTheList)
{
    // Makes each call write a warning, which gives even a successful call a record whose line can
    // be checked. The call to plug-in 9 adds a second record for the unknown target, hence three
    // in all.
    container->initialised = false;
    routedCall(0x05000000u, 1);
    ruledCall(0x09000000u, L"a", L"b");
    ASSERT_EQ(runtime.logs.size(), 3u);
    EXPECT_EQ(runtime.logs[0].function, "IOrvaneEngineProbeImpl::routed");
    EXPECT_EQ(runtime.logs[0].line, kRoutedLine);
    EXPECT_EQ(runtime.logs[1].function, "IOrvaneEngineProbeImpl::ruled");
    EXPECT_EQ(runtime.logs[1].line, kRoutedLine + 4);
    EXPECT_EQ(runtime.logs[2].line, kRoutedLine + 4);  // not found
}

TEST_F(FacadeEngine, WarnsWhilePluginsAreNotInitialisedAndDeliversAnyway)
{
    container->initialised = false;
    routedCall(0x05000000u, 0x1000000u);
    EXPECT_TRUE(runtime.logged(1, "Not all plugins are initialised. Message routed may be ignored!"));
    EXPECT_EQ(plugin(5).calls.size(), 1u);
}

// A queued event has no caller left to receive an exception, so a failing plug-in is logged and
// the next one is still called. Plug-in 5 comes after both troublemakers and proves that the loop
// goes on.
TEST_F(FacadeEngine, QueuedCallSkipsPluginsThatRefuseOrThrow)
{
    plugin(0).refuseProbe = true;
    plugin(3).throwOnCall = true;
    // Must exist before the pump, because the failure is logged while the event runs. It goes to
    // the qel logger and not to the runtime's own log.
    qel::LogCapture capture;
    callFacade([&] { runtime.queued(1, L"x", nullptr); });
    ombrix_test::pumpUntilIdle();
    EXPECT_TRUE(plugin(0).calls.empty());
    EXPECT_EQ(plugin(5).calls.size(), 1u);
    EXPECT_TRUE(capture.contains("Ombrix-Facade", 2, "IOrvaneEngineProbeImpl::queued"));

    plugin(3).throwOnCall = false;  // a broadcast skips the refusing plug-in alike
    callFacade([&] { runtime.broadcast(1, L"x"); });
    EXPECT_TRUE(plugin(0).calls.empty());
    // One call only, the broadcast: the earlier queued call threw before it was recorded.
    EXPECT_EQ(plugin(3).calls.size(), 1u);
    EXPECT_EQ(plugin(5).calls.size(), 2u);
}

// Unlike a queued event, these deliveries run on the caller's stack, so the exception passes
// through the facade. For the broadcast, plug-ins 0 and 3 come before 5 in the list.
TEST_F(FacadeEngine, DirectedAndBroadcastExceptionsReachTheCaller)
{
    plugin(5).throwOnCall = true;
    EXPECT_THROW(routedCall(0x05000000u, 1), std::runtime_error);
    EXPECT_THROW(callFacade([&] { runtime.broadcast(1, L"x"); }), std::runtime_error);
    // Both throwing calls left the flag set, and it would mark queued deliveries in later tests as
    // made during the call.
    g_inCall = false;
}

TEST_F(FacadeEngine, DirectedCallSkipsAPluginThatRefusesTheInterface)
{
    plugin(5).refuseProbe = true;
    routedCall(0x05000000u, 1);
    EXPECT_TRUE(plugin(5).calls.empty());
    // A refused interface is passed over without a record even at level 6, whereas an unknown
    // plug-in ID is logged.
    EXPECT_TRUE(runtime.logs.empty());
}

TEST_F(FacadeEngine, ContainerGoneOnEachPath)
{
    auto shared = std::make_shared<int>(1);
    std::weak_ptr<int> watch = shared;
    // The pointer is moved in, so from here on the pending event holds the only reference and
    // watch tells when the event is destroyed.
    callFacade([&] { runtime.queued(1, L"queued while alive", std::move(shared)); });
    std::weak_ptr<FakeContainer> weak = container;
    container.reset();  // the runtime only held it weakly
    // Also shows that the pending event does not own the container; it has to look for it when it
    // runs.
    ASSERT_TRUE(weak.expired());
    routedCall(0x05000000u, 1);                         // directed: dropped silently
    callFacade([&] { runtime.broadcast(1, L"x"); });   // broadcast: nothing
    callFacade([&] { runtime.queued(1, L"x", nullptr); });  // queued: still queued
    // The two queued calls, one from before and one from after the container went away. The
    // broadcast adds nothing to the queue.
    EXPECT_EQ(dispatcher->pendingEventCount(), 2u);
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(totalCalls(), 0u);
    EXPECT_TRUE(watch.expired());  // the event that found no container was destroyed all the same
    EXPECT_EQ(runtime.callerLookups, 3);  // the directed and queued calls qualified; the broadcast did not
    // Only the enqueue traces may appear. A container that is gone is not reported as an unknown
    // plug-in, although the directed call finds no receiver either.
    for (const auto& l : runtime.logs) EXPECT_EQ(l.level, 6) << l.message;
}

TEST_F(FacadeEngine, QueuedCallCopiesItsStringsAndKeepsItsSharedPointer)
{
    // On the heap, with room for five letters and the terminator, so that it can be overwritten
    // and freed before the event runs. An event that kept the caller's pointer would not deliver
    // hello.
    auto* text = new wchar_t[6];
    std::wcscpy(text, L"hello");
    auto shared = std::make_shared<int>(42);
    std::weak_ptr<int> watch = shared;
    callFacade([&] { runtime.queued(1, text, shared); });
    std::wcscpy(text, L"XXXXX");
    delete[] text;
    shared.reset();
    EXPECT_FALSE(watch.expired());  // the event holds it
    callFacade([&] { runtime.queued(2, nullptr, nullptr); });
    ombrix_test::pumpUntilIdle();
    EXPECT_TRUE(watch.expired());  // released once the event has run
    ASSERT_EQ(plugin(3).calls.size(), 2u);
    EXPECT_EQ(plugin(3).calls[0].text, L"hello");
    EXPECT_FALSE(plugin(3).calls[0].duringCall);
    EXPECT_GE(plugin(3).calls[0].sharedUses, 2);
    // Copying keeps null as null and does not turn it into an empty string.
    EXPECT_TRUE(plugin(3).calls[1].textNull);
}

TEST_F(FacadeEngine, BroadcastReachesEveryImplementerDuringTheCall)
{
    callFacade([&] { runtime.broadcast(9, L"b"); });
    for (auto& p : plugins) {
        ASSERT_EQ(p->calls.size(), 1u);
        EXPECT_TRUE(p->calls[0].duringCall);
        EXPECT_EQ(p->calls[0].first, 0x03000009u);
    }
    // Broadcast delivery does not use the dispatcher at all, so no pump is needed before the
    // checks.
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
}

// The same target that queues routed is answered directly here, because the out pointer may be
// gone once the caller returns. The plug-ins write 10, 30 and 50 in turn into the same variable.
TEST_F(FacadeEngine, OutPointerQueryIsAnsweredBeforeTheCallReturns)
{
    plugin(0).answer = 10;
    plugin(3).answer = 30;
    plugin(5).answer = 50;
    callFacade([&] { runtime.queued(1, L"earlier", nullptr); });  // queued just before, not yet run
    int32_t answer = -1;
    callFacade([&] { runtime.query(0xFFFFFFFFu, &answer); });
    EXPECT_EQ(answer, 50);  // the last implementer's answer stands
    EXPECT_EQ(dispatcher->pendingEventCount(), 1u);
    // The query overtakes the event queued just before it: plug-in 0 has seen the query only.
    EXPECT_EQ(plugin(0).calls.size(), 1u);
    EXPECT_EQ(plugin(0).calls[0].method, "query");
    EXPECT_EQ(plugin(0).calls[0].first, 0xFFFFFFFFu);

    answer = -1;
    callFacade([&] { runtime.query(0x03000004u, &answer); });
    EXPECT_EQ(answer, 30);
    answer = -1;
    callFacade([&] { runtime.query(0x07000004u, &answer); });
    // With no plug-in 7 there is nobody to write the answer, so the caller's own initial value
    // remains. Callers must set one before they ask.
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(runtime.logged(2, "m_pluginContainer->getPluginById((target >> 24)) returned NULL"));
}

TEST_F(FacadeEngine, DescriptorCopyOutOfMemoryFreesWhatItCopiedAndThrows)
{
    ProbeDescriptor d;
    d.first = CComBSTR(L"first");
    d.second = CComBSTR(L"second");
    // Armed only after both source strings exist, otherwise their own allocations would use up the
    // count.
    SysAllocFailAfter(1);  // the callee's copy gets its first string, not its second
    HRESULT hr = S_OK;
    bool threw = false;
    try {
        // Called without callFacade, because the exception would leave g_inCall set.
        hr = runtime.routed(0x05000000u, 1, 0, false, L"x", nullptr, d, GUID_NULL, "", 0);
    } catch (const CAtlException& e) {
        threw = true;
        hr = e.hr();
    }
    // Restored before the checks, so that the forced failure does not reach later allocations or
    // other tests.
    SysAllocFailAfter(-1);
    EXPECT_TRUE(threw);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    // The copy fails while the arguments are being prepared, before the plug-in is entered.
    EXPECT_TRUE(plugin(5).calls.empty());
}

// ---------------------------------------------------------------- rules

UiRuleAttributes attrs(std::initializer_list<std::pair<const std::wstring, std::wstring>> list) { return list; }

// Runs each row through ruled and compares the log, the receivers and the arguments. The steps
// are: look up the method's conditions, take the first one that matches, apply the action with the
// same index, then qualify the object ID and route by the target as rewritten.
TEST_F(FacadeEngine, RuleStepTable)
{
    struct Case {
        const char* name;
        // conditions[i] belongs to actions[i]. An entry without attributes matches every call.
        std::vector<UiRuleAttributes> conditions;  // empty vector: method listed, no conditions
        // An entry without attributes drops the call, while a placeholder or a missing entry lets
        // it through unchanged and logs the inconsistency.
        std::vector<UiRuleAttributes> actions;
        bool listed;
        const wchar_t* kind;
        const wchar_t* label;
        // expectations
        bool delivered;
        uint32_t target;
        std::wstring gotKind, gotLabel;
        uint32_t objectId;
        bool flag;
        int32_t number;
        intptr_t word;
        std::vector<std::string> messages;  // "level:text"
        int receiver = 0;                   // the plug-in whose call is checked
    };
    const std::string possible = "6:Found possible actions for method ruled";
    const std::string matching = "6:Found matching condition, proceeding with actions.";
    const std::string inconsistency = "3:Inconsistency found between actionMethodMap and conditionMethodMap for method ruled";
    // Numbers are decimal texts read as signed 32 bits: 83886087 is 0x05000007, so plug-in 5
    // receives 7; 150994945 is 0x09000001, which nobody owns; -2130706427 is 0x81000005, already
    // qualified and left alone. An object ID of 5 is still unqualified after the rewrite and
    // becomes 0x03000005.
    const Case cases[] = {
        {"method absent", {}, {}, false, L"a", L"b", true, 0, L"a", L"b", 0x03000010u, false, 7, 9, {}},
        {"empty condition list", {}, {}, true, L"a", L"b", true, 0, L"a", L"b", 0x03000010u, false, 7, 9, {possible}},
        {"no condition matches", {attrs({{L"kind", L"A"}})}, {attrs({{L"number", L"1"}})}, true, L"a", L"b", true, 0,
         L"a", L"b", 0x03000010u, false, 7, 9, {possible}},
        {"trailing blank does not match", {attrs({{L"kind", L"a "}})}, {attrs({})}, true, L"a", L"b", true, 0, L"a",
         L"b", 0x03000010u, false, 7, 9, {possible}},
        {"first of two matches wins", {attrs({{L"kind", L"a"}}), attrs({{L"label", L"b"}})},
         {attrs({{L"number", L"1"}}), attrs({{L"number", L"2"}})}, true, L"a", L"b", true, 0, L"a", L"b",
         0x03000010u, false, 1, 9, {possible, matching}},
        {"second matches, no action entry", {attrs({{L"kind", L"z"}}), attrs({{L"label", L"b"}})},
         {attrs({{L"number", L"1"}})}, true, L"a", L"b", true, 0, L"a", L"b", 0x03000010u, false, 7, 9,
         {possible, matching, inconsistency}},
        {"no-action placeholder", {attrs({})}, {makeNoActionPlaceholder()}, true, L"a", L"b", true, 0, L"a", L"b",
         0x03000010u, false, 7, 9, {possible, matching, inconsistency}},
        {"matched, method missing from the action map", {attrs({})}, {}, true, L"a", L"b", true, 0, L"a", L"b",
         0x03000010u, false, 7, 9, {possible, matching, inconsistency}},
        {"drop", {attrs({{L"kind", L"a"}})}, {attrs({})}, true, L"a", L"b", false, 0, L"", L"", 0, false, 0, 0,
         {possible, matching}},
        {"unknown keys only", {attrs({{L"other", L"x"}})}, {attrs({{L"other", L"y"}})}, true, L"a", L"b", true, 0,
         L"a", L"b", 0x03000010u, false, 7, 9, {possible, matching}},
        {"null argument matches empty value", {attrs({{L"label", L""}})}, {attrs({{L"label", L"set"}})}, true, L"a",
         nullptr, true, 0, L"a", L"set", 0x03000010u, false, 7, 9, {possible, matching}},
        {"texts, bool and numbers", {attrs({})},
         {attrs({{L"kind", L"K"}, {L"label", L""}, {L"flag", L"2"}, {L"number", L" 42"}, {L"word", L"-1"}})}, true,
         L"a", L"b", true, 0, L"K", L"", 0x03000010u, true, 42, -1, {possible, matching}},
        {"objectId rewritten, then qualified", {attrs({})}, {attrs({{L"objectId", L"5"}})}, true, L"a", L"b", true, 0,
         L"a", L"b", 0x03000005u, false, 7, 9, {possible, matching}},
        {"target rewritten to -1 queues", {attrs({})}, {attrs({{L"target", L"-1"}})}, true, L"a", L"b", true,
         0xFFFFFFFFu, L"a", L"b", 0x03000010u, false, 7, 9, {possible, matching}},
        {"target rewritten to another owner", {attrs({})}, {attrs({{L"target", L"83886087"}})}, true, L"a", L"b",
         true, 7, L"a", L"b", 0x03000010u, false, 7, 9, {possible, matching}, 5},
        {"target rewritten to nobody", {attrs({})}, {attrs({{L"target", L"150994945"}})}, true, L"a", L"b", false, 0,
         L"", L"", 0, false, 0, 0,
         {possible, matching, "2:m_pluginContainer->getPluginById((target >> 24)) returned NULL"}},
        {"objectId rewritten to -1 stays -1", {attrs({})}, {attrs({{L"objectId", L"-1"}})}, true, L"a", L"b", true,
         0, L"a", L"b", 0xFFFFFFFFu, false, 7, 9, {possible, matching}},
        {"objectId rewritten to plug-in 129's ID stays", {attrs({})}, {attrs({{L"objectId", L"-2130706427"}})},
         true, L"a", L"b", true, 0, L"a", L"b", 0x81000005u, false, 7, 9, {possible, matching}},
        {"empty value does not match a text", {attrs({{L"label", L""}})}, {attrs({})}, true, L"a", L"b", true, 0,
         L"a", L"b", 0x03000010u, false, 7, 9, {possible}},
        {"numbers from texts: 0 without digits, else the leading number", {attrs({})},
         {attrs({{L"number", L"abc"}, {L"word", L"12abc"}})}, true, L"a", L"b", true, 0, L"a", L"b", 0x03000010u,
         false, 0, 12, {possible, matching}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        container->conditions->clear();
        container->actions->clear();
        if (c.listed) {
            (*container->conditions)[L"ruled"] = c.conditions;
            // An empty list leaves the method out of the action map altogether, which is a
            // different state from a list with an entry that has no attributes.
            if (!c.actions.empty()) (*container->actions)[L"ruled"] = c.actions;
        }
        for (auto& p : plugins) p->calls.clear();
        runtime.logs.clear();
        auto shared = std::make_shared<int>(1);
        std::weak_ptr<int> watch = shared;
        // Moved in, so the test keeps no reference and watch expires only if the facade lets go of
        // its copies.
        ruledCall(0, c.kind, c.label, 0x10, std::move(shared));
        // Needed for the row that rewrites the target to -1, since its call is queued; the other
        // rows are finished by now.
        ombrix_test::pumpUntilIdle();
        EXPECT_TRUE(watch.expired());  // released on every path, the dropped call included
        std::vector<std::string> messages;
        // The enqueue trace depends on delivery and not on rule steps, so it is left out of the
        // comparison.
        for (const auto& l : runtime.logs)
            if (l.message.find("Enqueuing") == std::string::npos)
                messages.push_back(std::to_string(l.level) + ":" + l.message);
        EXPECT_EQ(messages, c.messages);
        FakePlugin& receiver = plugin(c.receiver);
        if (!c.delivered) {
            EXPECT_EQ(totalCalls(), 0u);
            continue;
        }
        ASSERT_FALSE(receiver.calls.empty());
        const Call& got = receiver.calls[0];
        EXPECT_EQ(got.first, c.target);
        EXPECT_EQ(got.kind, c.gotKind);
        EXPECT_EQ(got.label, c.gotLabel);
        EXPECT_EQ(got.second, c.objectId);
        EXPECT_EQ(got.flag, c.flag);
        EXPECT_EQ(got.number, c.number);
        EXPECT_EQ(got.word, c.word);
        // A rule that sets the target to everyone turns one directed call into one call per
        // plug-in, three here; otherwise exactly one plug-in may be reached.
        EXPECT_EQ(totalCalls(), c.target == 0xFFFFFFFFu ? plugins.size() : 1u);
        EXPECT_EQ(got.duringCall, c.target != 0xFFFFFFFFu);
    }
}

TEST(FacadeRuleNumbers, ReadLikeWtoiClampedTo32Bits)
{
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit, so 0x10 gives 0 and a blank after the sign gives 0. Values out of range are
    // clamped: 4294967295 becomes 2147483647, so a rule that means 0xFFFFFFFF has to write -1.
    const std::pair<const wchar_t*, int32_t> cases[] = {
        {L"42", 42},   {L" 42", 42},        {L"\t-7", -7},         {L"42abc", 42},        {L"0x10", 0},
        {L"", 0},      {L"-1", -1},         {L"+3", 3},            {L"true", 0},          {L"4294967295", 2147483647},
        {L"-99999999999", -2147483647 - 1}, {L"2147483647", 2147483647}, {L"- 1", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(facade::ruleNumber(text), value) << orvaneutils::toString(text);
}

TEST_F(FacadeEngine, RuleAddedToTheLiveMapAppliesFromTheNextCall)
{
    ruledCall(0, L"a", L"b");
    (*container->conditions)[L"ruled"] = {attrs({{L"kind", L"a"}})};
    (*container->actions)[L"ruled"] = {attrs({{L"number", L"99"}})};
    // The same call as before the edit: number goes from 7 to 99 with no reload or registration,
    // so the engine must read the maps on each call.
    ruledCall(0, L"a", L"b");
    ASSERT_EQ(plugin(0).calls.size(), 2u);
    EXPECT_EQ(plugin(0).calls[0].number, 7);
    EXPECT_EQ(plugin(0).calls[1].number, 99);
}

// A container of the caller's own keeps no rules object: a registration goes
// into the maps its slots hand out, in their format, and the next call meets it.
TEST_F(FacadeEngine, RuleRegisteredWithACallersOwnContainerGoesIntoItsMapsAndApplies)
{
    // Makes sure that addUiRule has no rules object to use and must write to the two maps.
    ASSERT_EQ(container->uiRules(), nullptr);
    (*container->conditions)[L"ruled"] = {attrs({{L"kind", L"z"}})};  // without an action
    // The new condition lands at index 1, behind the one without an action. The action list is
    // therefore filled up with a placeholder first, or the new action would sit at index 0 and
    // belong to the wrong condition.
    addUiRule(*container, L"ruled", attrs({{L"label", L"b"}}), attrs({{L"number", L"5"}}));
    EXPECT_EQ((*container->actions)[L"ruled"],
              (std::vector<UiRuleAttributes>{makeNoActionPlaceholder(), attrs({{L"number", L"5"}})}));
    // Kind a fails condition 0 and label b meets condition 1, so action 1 sets number to 5.
    ruledCall(0, L"a", L"b");
    ruledCall(0, L"z", L"b");
    ASSERT_EQ(plugin(0).calls.size(), 2u);
    EXPECT_EQ(plugin(0).calls[0].number, 5);
    EXPECT_EQ(plugin(0).calls[1].number, 7);  // the first condition matches and has no action
}

// A plug-in that replaces the rules while it handles a rewritten call must
// still read the texts the rule gave it.
class RuleChangingPlugin final : public FakePlugin {
public:
    RuleChangingPlugin() : FakePlugin(0) {}
    // Not owned; the test sets it before the first call, and ruled uses it without a check.
    FakeContainer* container = nullptr;
    std::wstring kindSeen;
    // Replaces the recording version, so calls stays empty and kindSeen is the only result.
    HRESULT STDMETHODCALLTYPE ruled(uint32_t, const wchar_t* kind, uint32_t, const wchar_t*, bool, int32_t, intptr_t,
                                    std::shared_ptr<int>) override
    {
        container->actions->clear();  // frees the action map's texts
        (*container->actions)[L"ruled"] = {attrs({{L"kind", std::wstring(64, L'Z')}})};
        // Read only after the map's strings are gone. If the engine passed pointers into the
        // action map, this would read freed memory; it has to keep its own copy for the length of
        // the call.
        kindSeen = kind;
        return S_OK;
    }
};

TEST_F(FacadeEngine, RewrittenTextsSurviveARuleChangeDuringTheDirectedCall)
{
    RuleChangingPlugin changer;
    changer.container = container.get();
    // Found before the plug-in 0 from SetUp, so the directed call with target 0 arrives at
    // changer. The entry is a raw pointer to a local, so no call may go there after this test body
    // ends.
    container->others[0] = &changer;
    (*container->conditions)[L"ruled"] = {attrs({})};
    (*container->actions)[L"ruled"] = {attrs({{L"kind", L"rewritten-kind"}})};
    ruledCall(0, L"a", L"b");
    EXPECT_EQ(changer.kindSeen, L"rewritten-kind");
}

}  // namespace

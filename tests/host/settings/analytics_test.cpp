// Usage analytics requests through IOmbrix: what reaches the runtime's
// analytics object in each of the four shapes, the batch size, and the user
// name and address that an upload to a real HTTP server carries.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "impl/runtime/iombriximpl.h"
#include "impl/prt/orvaneanalytics.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace {

// Sends analytics requests through the runtime interface and reads back the XML they turn into,
// either straight from the queue or from the form posted to a local HTTP server. Both paths go
// through the same parser into plain event records, so a test can compare whole lists, order
// included. The fixture keeps two pointers to one object: the interface for the requests and the
// implementation for looking at its analytics state.
struct Event {
    std::string type, name, version, userName;
    std::vector<std::string> parameters;
    bool operator==(const Event&) const = default;
};

// A null node gives an empty text, so a missing element and an empty one look the same to the
// comparisons.
std::string textOf(xmlNodePtr node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Returns the first child element of that name and passes over text and comments. It accepts a
// null node, so lookups can be chained without checking each level.
xmlNodePtr child(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) return c;
    return nullptr;
}

// The events of an upload document, in order.
std::vector<Event> eventsOf(const std::string& document)
{
    std::vector<Event> events;
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, XML_PARSE_NONET);
    // A document that does not parse gives no events, so the comparison with the expected list
    // fails instead of the test crashing.
    if (!doc) return events;
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        Event e;
        e.type = textOf(child(n, "eventType"));
        e.name = textOf(child(n, "eventName"));
        e.version = textOf(child(n, "eventVersion"));
        e.userName = textOf(child(child(n, "eventSender"), "userName"));
        xmlNodePtr parameters = child(child(n, "eventExtendedData"), "eventParameters");
        // The parameters keep their document order, and an empty one stays in the list as an empty
        // text.
        for (xmlNodePtr p = parameters ? parameters->children : nullptr; p; p = p->next)
            if (p->type == XML_ELEMENT_NODE) e.parameters.push_back(textOf(p));
        events.push_back(e);
    }
    xmlFreeDoc(doc);
    return events;
}

class AnalyticsRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvaneutils::SystemUtils::setOrvaneVersion({7, 8, 9, 10});
        impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                               container, dispatcher, nullptr);
        // The query's reference is the one TearDown gives back. The implementation pointer holds
        // none of its own, so it must not be used after that release.
        ASSERT_EQ(impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&runtime)), S_OK);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and the pointer is then still
        // null.
        if (runtime) runtime->Release();
    }
    std::vector<Event> queued()
    {
        std::string document;
        uint32_t count = 0;
        impl->analytics()->buildEventDataXml(document, count);
        return eventsOf(document);
    }

    // These members are destroyed only after TearDown, so the loop, container and dispatcher are
    // still there while the runtime is released.
    ombrix_test::UiLoopScope loop;
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    std::shared_ptr<PluginEventDispatcher> dispatcher = std::make_shared<PluginEventDispatcher>();
    IOmbrixImpl* impl = nullptr;
    IOmbrix* runtime = nullptr;
};

TEST_F(AnalyticsRequests, EachShapeQueuesOneEventWithTheClientsVersion)
{
    // The null parameter is kept as an empty text, so the third one does not move up to its place.
    EXPECT_EQ(runtime->sendAnalyticsEvent(L"call", L"click", {L"first", nullptr, L"Grüße"}), S_OK);
    EXPECT_EQ(runtime->sendAnalyticsEvent(L"empty", L"none", {}), S_OK);
    EXPECT_EQ(runtime->sendAnalyticsEventText(L"chat", L"open", L"window"), S_OK);
    EXPECT_EQ(runtime->sendAnalyticsEventDouble(L"volume", L"level", 2.5), S_OK);
    EXPECT_EQ(runtime->sendAnalyticsEventInt(L"offset", L"moved", -5), S_OK);

    // The first text lands in eventType, the second in eventName.
    const std::string v = "7.8.9.10";
    // No user name has been set, so every event carries "unknown". Numbers arrive as text without
    // padding: 2.5 as "2.5" and -5 as "-5".
    EXPECT_EQ(queued(), (std::vector<Event>{{"call", "click", v, "unknown", {"first", "", "Grüße"}},
                                            {"empty", "none", v, "unknown", {}},
                                            {"chat", "open", v, "unknown", {"window"}},
                                            {"volume", "level", v, "unknown", {"2.5"}},
                                            {"offset", "moved", v, "unknown", {"-5"}}}));
}

TEST_F(AnalyticsRequests, ANullNameOrTypeQueuesNothing)
{
    qel::LogCapture capture;
    EXPECT_EQ(runtime->sendAnalyticsEvent(nullptr, L"click", {}), E_POINTER);
    EXPECT_EQ(runtime->sendAnalyticsEventText(L"call", nullptr, L"x"), E_POINTER);
    EXPECT_EQ(runtime->sendAnalyticsEventInt(nullptr, nullptr, 1), E_POINTER);
    EXPECT_EQ(impl->analytics()->queuedEvents(), 0u);
    // Three refused calls give three messages, so the call with both texts null is reported once
    // and not twice.
    EXPECT_EQ(capture.count("Ombrix", 2, "sendAnalyticsEvent was given no event name or type; no event is queued"),
              3u);
    capture.clear();
    runtime->setAnalyticsUserName(nullptr);
    runtime->setAnalyticsUrl(nullptr);
    // A null name leaves the default in place, and a null address does not switch uploading on.
    // Each call logs one message, which makes the two counted below.
    EXPECT_EQ(impl->analytics()->userName(), L"unknown");
    EXPECT_FALSE(impl->analytics()->isEnabled());
    EXPECT_EQ(capture.count("Ombrix", 2, "was given no text; nothing is stored or written"), 2u);
}

TEST_F(AnalyticsRequests, BatchSizeIsAtLeastOne)
{
    // Only zero is changed, to 1. The largest 32-bit value is kept as given, so there is no upper
    // limit.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {25, 25}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& [given, kept] : cases) {
        runtime->setAnalyticsBatchSize(given);
        EXPECT_EQ(impl->analytics()->batchSize(), kept) << given;
    }
}

TEST_F(AnalyticsRequests, AnUploadCarriesTheUserNameToTheAddressGiven)
{
    prt_test::TestHttpServer server;
    runtime->setAnalyticsUserName(L"alice");
    // With a batch of two, the single event queued next is not enough to fill a batch. Its upload
    // comes from setting the address.
    runtime->setAnalyticsBatchSize(2);
    runtime->sendAnalyticsEventText(L"call", L"click", L"one");
    runtime->setAnalyticsUrl(orvaneutils::toWideString(server.url()).c_str());  // uploads what is queued
    // Waiting here keeps the first event out of the second request, which must hold exactly the
    // two queued after it.
    ASSERT_TRUE(server.waitForRequests(1));
    runtime->sendAnalyticsEventText(L"chat", L"open", L"two");
    runtime->sendAnalyticsEventText(L"chat", L"close", L"three");  // the batch is full
    ASSERT_TRUE(server.waitForRequests(2));
    // Lets the worker finish before the server goes out of scope at the end of the test.
    ASSERT_TRUE(impl->analytics()->waitForUploads(std::chrono::seconds(10)));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The XML travels as the form field "eventdata", so the body is parsed as a form first and the
    // field's text as a document after that.
    EXPECT_EQ(eventsOf(prt_test::TestHttpServer::parseForm(requests[0].body)["eventdata"]),
              (std::vector<Event>{{"call", "click", "7.8.9.10", "alice", {"one"}}}));
    EXPECT_EQ(eventsOf(prt_test::TestHttpServer::parseForm(requests[1].body)["eventdata"]),
              (std::vector<Event>{{"chat", "open", "7.8.9.10", "alice", {"two"}},
                                  {"chat", "close", "7.8.9.10", "alice", {"three"}}}));
}

}  // namespace

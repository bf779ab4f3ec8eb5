// Usage analytics against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "impl/prt/orvaneanalytics.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace {

using prt_test::TestHttpServer;

class FakeVersion : public IOrvaneVersionSource {
public:
    std::array<uint32_t, 4> version{5, 2, 1, 7};
    void STDMETHODCALLTYPE getVersionInfo(uint32_t* out, SYSTEMTIME*) override
    {
        for (size_t i = 0; i < 4; ++i) out[i] = version[i];
    }
};

struct Notification {
    std::string type, name, user, timestamp, version;
    std::vector<std::string> parameters;
};

std::string childText(xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::vector<xmlNode*> elements(xmlNode* parent)
{
    std::vector<xmlNode*> out;
    for (xmlNode* n = parent->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) out.push_back(n);
    return out;
}

std::string nameOf(xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// The document of one upload, parsed; fails the test when it is not the
// binding form.
std::vector<Notification> parseUpload(const TestHttpServer::Request& request, std::string* raw = nullptr)
{
    std::vector<Notification> out;
    EXPECT_EQ("POST", request.method);
    auto fields = TestHttpServer::parseForm(request.body);
    EXPECT_EQ(1u, fields.count("eventdata"));
    const std::string& document = fields["eventdata"];
    if (raw) *raw = document;
    EXPECT_EQ(0u, document.rfind("<eventData>", 0)) << "no declaration, root first: " << document;
    xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "upload.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    EXPECT_NE(nullptr, doc) << document;
    if (!doc) return out;
    xmlNode* root = xmlDocGetRootElement(doc);
    EXPECT_EQ("eventData", nameOf(root));
    for (xmlNode* n : elements(root)) {
        EXPECT_EQ("eventNotification", nameOf(n));
        std::vector<xmlNode*> parts = elements(n);
        EXPECT_EQ(6u, parts.size());
        if (parts.size() != 6) continue;
        EXPECT_EQ("eventType", nameOf(parts[0]));
        EXPECT_EQ("eventName", nameOf(parts[1]));
        EXPECT_EQ("eventExtendedData", nameOf(parts[2]));
        EXPECT_EQ("eventSender", nameOf(parts[3]));
        EXPECT_EQ("timestamp", nameOf(parts[4]));
        EXPECT_EQ("eventVersion", nameOf(parts[5]));
        Notification note;
        note.type = childText(parts[0]);
        note.name = childText(parts[1]);
        xmlNode* parameters = elements(parts[2]).at(0);
        EXPECT_EQ("eventParameters", nameOf(parameters));
        for (xmlNode* p : elements(parameters)) {
            EXPECT_EQ("eventParameter", nameOf(p));
            note.parameters.push_back(childText(p));
        }
        xmlNode* user = elements(parts[3]).at(0);
        EXPECT_EQ("userName", nameOf(user));
        note.user = childText(user);
        note.timestamp = childText(parts[4]);
        note.version = childText(parts[5]);
        out.push_back(note);
    }
    xmlFreeDoc(doc);
    return out;
}

class OrvaneAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { qel::setLogLevel("Ombrix-OrvaneAnalytics", 5); }

    std::wstring url() const { return orvaneutils::toWideString(m_server.url()); }
    void add(const std::wstring& type, const std::wstring& name, std::vector<std::wstring> parameters = {})
    {
        m_analytics.addEvent(type, name, L"5.2.1.7", parameters);
    }
    std::vector<TestHttpServer::Request> uploadsAfterSettling()
    {
        EXPECT_TRUE(m_analytics.waitForUploads(std::chrono::seconds(10)));
        return m_server.requests();
    }

    TestHttpServer m_server;
    FakeVersion m_version;
    OrvaneAnalytics m_analytics{&m_version};
};

TEST_F(OrvaneAnalyticsTest, EventsBeforeTheAddressWaitAndGoOutInOneDocumentInOrder)
{
    qel::LogCapture capture;
    for (int i = 0; i < 12; ++i) add(L"type" + std::to_wstring(i), L"event" + std::to_wstring(i), {L"p" + std::to_wstring(i)});
    EXPECT_EQ(11u, m_analytics.queuedEvents()) << "the twelfth waits no more";
    EXPECT_TRUE(m_server.requests().empty());

    m_analytics.setUserName(L"alice");  // also for the events queued earlier
    m_analytics.setUrl(url());
    ASSERT_TRUE(m_server.waitForRequests(1));
    std::vector<TestHttpServer::Request> uploads = uploadsAfterSettling();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("/upload", uploads[0].target);
    std::vector<Notification> notes = parseUpload(uploads[0]);
    ASSERT_EQ(11u, notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(std::string("type") + std::to_string(i), notes[i].type);
        EXPECT_EQ(std::string("event") + std::to_string(i), notes[i].name);
        EXPECT_EQ(std::vector<std::string>{std::string("p") + std::to_string(i)}, notes[i].parameters);
        EXPECT_EQ("alice", notes[i].user);
        EXPECT_EQ("5.2.1.7", notes[i].version);
        EXPECT_EQ(24u, notes[i].timestamp.size()) << notes[i].timestamp;  // YYYY-MM-DDTHH:MM:SS.mmmZ
    }
    EXPECT_EQ(0u, m_analytics.queuedEvents());
    EXPECT_TRUE(capture.contains("Ombrix-OrvaneAnalytics", 4, "Sending usage information: 11 events"));
    EXPECT_TRUE(capture.contains("Ombrix-OrvaneAnalytics", 5, "Usage information successfully sent"));
    EXPECT_FALSE(capture.anyContains(m_server.url())) << "the upload address reached the log";
    EXPECT_FALSE(capture.anyContains("127.0.0.1"));
}

TEST_F(OrvaneAnalyticsTest, TextIsEscapedAndForbiddenCharactersReplaced)
{
    m_analytics.setBatchSize(1);
    m_analytics.setUrl(url());
    add(L"a<b", L"x & y > z", {L"1<2", L"", std::wstring(L"bell\x07") + L"end", L"quote\"s"});
    add(L"bare", L"no parameters");
    ASSERT_TRUE(m_server.waitForRequests(3));
    std::vector<TestHttpServer::Request> uploads = uploadsAfterSettling();
    ASSERT_EQ(3u, uploads.size());  // the empty queue at once, then one per event

    std::string raw;
    std::vector<Notification> first = parseUpload(uploads[1], &raw);
    ASSERT_EQ(1u, first.size());
    EXPECT_NE(std::string::npos, raw.find("<eventType>a&lt;b</eventType>")) << raw;
    EXPECT_NE(std::string::npos, raw.find("<eventName>x &amp; y &gt; z</eventName>")) << raw;
    EXPECT_EQ("a<b", first[0].type);
    EXPECT_EQ("x & y > z", first[0].name);
    EXPECT_EQ((std::vector<std::string>{"1<2", "", "bell\xEF\xBF\xBD" "end", "quote\"s"}), first[0].parameters);

    std::vector<Notification> second = parseUpload(uploads[2], &raw);
    ASSERT_EQ(1u, second.size());
    EXPECT_NE(std::string::npos, raw.find("<eventParameters></eventParameters>")) << raw;
    EXPECT_EQ("unknown", second[0].user);

    EXPECT_TRUE(parseUpload(uploads[0]).empty());
}

TEST_F(OrvaneAnalyticsTest, ABatchOfThreeIsSentOnEveryThirdEvent)
{
    m_analytics.setBatchSize(3);
    m_analytics.setUrl(url());
    ASSERT_TRUE(m_server.waitForRequests(1));  // the empty queue, at once
    add(L"t", L"1");
    add(L"t", L"2");
    EXPECT_EQ(1u, uploadsAfterSettling().size());
    add(L"t", L"3");
    ASSERT_TRUE(m_server.waitForRequests(2));
    for (int i = 4; i <= 6; ++i) add(L"t", std::to_wstring(i));
    ASSERT_TRUE(m_server.waitForRequests(3));
    std::vector<TestHttpServer::Request> uploads = uploadsAfterSettling();
    ASSERT_EQ(3u, uploads.size());
    std::vector<Notification> second = parseUpload(uploads[1]), third = parseUpload(uploads[2]);
    ASSERT_EQ(3u, second.size());
    ASSERT_EQ(3u, third.size());
    EXPECT_EQ("1", second[0].name);
    EXPECT_EQ("3", second[2].name);
    EXPECT_EQ("4", third[0].name);
}

TEST_F(OrvaneAnalyticsTest, BatchSizesBelowTwoMeanOne)
{
    for (uint32_t n : {0u, 1u}) {
        m_analytics.setBatchSize(n);
        EXPECT_EQ(1u, m_analytics.batchSize());
    }
    m_analytics.setBatchSize(0xFFFFFFFBu);
    EXPECT_EQ(0xFFFFFFFBu, m_analytics.batchSize());
}

TEST_F(OrvaneAnalyticsTest, AClientWhoseFourthVersionNumberIsOneSendsNothing)
{
    m_version.version = {5, 2, 1, 1};
    add(L"t", L"kept");
    m_analytics.setUrl(url());
    EXPECT_FALSE(m_analytics.isEnabled());
    EXPECT_EQ(1u, m_analytics.queuedEvents());
    for (int i = 0; i < 20; ++i) add(L"t", L"more");
    EXPECT_EQ(11u, m_analytics.queuedEvents());
    EXPECT_TRUE(uploadsAfterSettling().empty());
}

TEST_F(OrvaneAnalyticsTest, AnEmptyAddressChangesNothing)
{
    add(L"t", L"kept");
    m_analytics.setUrl(L"");
    EXPECT_FALSE(m_analytics.isEnabled());
    EXPECT_EQ(1u, m_analytics.queuedEvents());
    EXPECT_TRUE(uploadsAfterSettling().empty());
}

TEST_F(OrvaneAnalyticsTest, AFailedUploadLosesItsBatchWithoutRetry)
{
    qel::LogCapture capture;
    m_server.setStatus(500);
    add(L"t", L"lost1");
    add(L"t", L"lost2");
    m_analytics.setUrl(url());
    ASSERT_TRUE(m_server.waitForRequests(1));
    EXPECT_EQ(1u, uploadsAfterSettling().size());
    EXPECT_TRUE(capture.contains("Ombrix-OrvaneAnalytics", 5, "Usage information failed to send"));
    EXPECT_EQ(0u, m_analytics.queuedEvents());

    m_server.setStatus(200);
    m_analytics.setBatchSize(1);
    add(L"t", L"fresh");
    ASSERT_TRUE(m_server.waitForRequests(2));
    std::vector<TestHttpServer::Request> uploads = uploadsAfterSettling();
    ASSERT_EQ(2u, uploads.size());
    std::vector<Notification> notes = parseUpload(uploads[1]);
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ("fresh", notes[0].name);
}

TEST_F(OrvaneAnalyticsTest, AFileAddressSendsNothing)
{
    qel::LogCapture capture;
    std::string target = ombrix_test::scratchDir() + "sink.xml";
    add(L"t", L"e");
    m_analytics.setUrl(orvaneutils::toWideString("file://" + target));
    EXPECT_TRUE(uploadsAfterSettling().empty());
    EXPECT_TRUE(capture.contains("Ombrix-OrvaneAnalytics", 5, "Usage information failed to send"));
    EXPECT_TRUE(capture.contains("orvaneutils-HttpUpload", 2,
                                 "An upload was refused: only http and https addresses are used"));
    EXPECT_FALSE(capture.anyContains("file://"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace

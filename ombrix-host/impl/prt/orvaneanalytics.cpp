/*
 * Collects usage events in a queue and turns them into XML for the uploader. Events enter through
 * addEvent; reaching the batch size, setting an address or an explicit request leads to
 * uploadLocked. That method has buildLocked drain the queue into one document, then hands the
 * document to the uploader, whose completion returns through uploadComplete. Methods ending in
 * Locked expect the caller to hold m_mutex already.
 */
#include "impl/prt/orvaneanalytics.h"

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include "impl/logsource.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/timeutils.h"
#include "qel/qellogger.h"

OMBRIX_LOG_SOURCE(ombrixlog::kOrvaneAnalytics);

namespace {

const QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-OrvaneAnalytics");

// The cast makes a negative wchar_t a huge number, which fails every range. Surrogates (0xD800 to
// 0xDFFF), 0xFFFE and 0xFFFF fall in the gaps between the ranges.
bool isXmlChar(wchar_t c)
{
    auto u = static_cast<uint32_t>(c);
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// UTF-8 that an XML 1.0 document may hold: forbidden characters become U+FFFD.
std::string xmlText(const std::wstring& text)
{
    std::wstring clean = text;
    // Replacement is one for one: "a", 0x01, "b" becomes "a", U+FFFD, "b", so the text keeps its
    // length in characters.
    for (auto& c : clean)
        if (!isXmlChar(c)) c = static_cast<wchar_t>(0xFFFD);
    return orvaneutils::toString(clean);
}

const xmlChar* name(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// An element with text content, always written as start and end tag.
void textElement(xmlTextWriterPtr writer, const char* element, const std::wstring& value)
{
    xmlTextWriterStartElement(writer, name(element));
    std::string text = xmlText(value);
    // The writer escapes markup itself, so "a<b" goes out as "a&lt;b"; escaping the value
    // beforehand would double it.
    if (!text.empty()) xmlTextWriterWriteString(writer, reinterpret_cast<const xmlChar*>(text.c_str()));
    xmlTextWriterFullEndElement(writer);
}

}  // namespace

OrvaneAnalytics::OrvaneAnalytics(IOrvaneVersionSource* runtime)
    : m_runtime(runtime), m_uploader(std::make_unique<orvaneutils::HttpDownloaderMsgQueue>())
{
    xmlInitParser();  // libxml2's globals, before any thread builds a document
}

OrvaneAnalytics::~OrvaneAnalytics()
{
    // First the uploader: it cancels and joins, so no completion runs into a
    // half-destroyed object.
    m_uploader.reset();
}

void OrvaneAnalytics::addEvent(const std::wstring& type, const std::wstring& name, const std::wstring& version,
                               const std::vector<std::wstring>& parameters)
{
    orvaneutils::LockGuard lock(m_mutex);
    // Tested before the push: with 11 events waiting, the twelfth is dropped and the older ones
    // stay.
    if (!m_enabled && m_events.size() >= kMaxQueuedWhileOff) return;
    auto event = std::make_unique<AnalyticsEvent>();
    event->type = type;
    event->name = name;
    event->parameters = parameters;
    event->timestamp = orvaneutils::TimeUtils::UTCNowInIso8601();
    event->version = version;
    m_events.push_back(std::move(event));
    // The event just added counts and travels along: at the default size of 10, the tenth event
    // sends all ten. The comparison is >= because setBatchSize can drop below the current queue
    // length without sending; with 7 queued and a new size of 3, the next event sends 8.
    if (m_enabled && m_events.size() >= m_batchSize) uploadLocked();
}

void OrvaneAnalytics::setUrl(const std::wstring& url)
{
    uint32_t version[4] = {0, 0, 0, 0};
    // Asked before the lock is taken, so the runtime object is never called with m_mutex held.
    // Without a runtime the numbers stay 0 and uploading is turned on.
    if (!url.empty() && m_runtime) m_runtime->getVersionInfo(version, nullptr);
    orvaneutils::LockGuard lock(m_mutex);
    m_url = url;
    if (url.empty()) return;
    m_enabled = true;
    // This also switches off uploading that an earlier call had turned on. The lock covers both
    // assignments, so no other thread sees the passing true.
    if (version[3] == 1) {
        m_enabled = false;
        return;
    }
    uploadLocked();
}

void OrvaneAnalytics::setUserName(const std::wstring& userName)
{
    orvaneutils::LockGuard lock(m_mutex);
    m_userName = userName;
}

void OrvaneAnalytics::setBatchSize(uint32_t batchSize)
{
    orvaneutils::LockGuard lock(m_mutex);
    m_batchSize = batchSize > 1 ? batchSize : 1;
}

void OrvaneAnalytics::uploadEventData()
{
    orvaneutils::LockGuard lock(m_mutex);
    uploadLocked();
}

void OrvaneAnalytics::uploadLocked()
{
    std::string document;
    uint32_t count = 0;
    buildLocked(document, count);
    std::vector<std::string> headers;
    std::vector<std::string> fields = {"eventdata", document};
    OMBRIX_LOG(s_logger, 4, "OrvaneAnalytics::uploadEventData",
               "Sending usage information: " + std::to_string(count) + " events");
    // The raw this stays valid because the destructor ends the uploader before any member goes.
    // The call is made with m_mutex held; uploadComplete does not take that mutex, so a completion
    // never waits for this caller.
    m_uploader->UploadDataPost(orvaneutils::toString(m_url), headers, fields, {},
                               [this](orvaneutils::HttpDownloader::HttpDownloadResultEnum::HttpDownloadResult result) {
                                   uploadComplete(result);
                               },
                               true);
}

void OrvaneAnalytics::buildEventDataXml(std::string& document, uint32_t& count)
{
    orvaneutils::LockGuard lock(m_mutex);
    buildLocked(document, count);
}

void OrvaneAnalytics::buildLocked(std::string& document, uint32_t& count)
{
    count = 0;
    document.clear();
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr writer = buffer ? xmlNewTextWriterMemory(buffer, 0) : nullptr;
    // On this path the document stays empty and count tells how many events were lost, not how
    // many were written.
    if (!writer) {
        if (buffer) xmlBufferFree(buffer);
        OMBRIX_LOG(s_logger, 2, "OrvaneAnalytics::buildEventDataXml",
                   "Cannot build the usage information document; the queued events are dropped");
        count = static_cast<uint32_t>(m_events.size());
        m_events.clear();
        return;
    }
    // No XML declaration is written, so the text begins with the root element; an empty queue
    // gives "<eventData></eventData>".
    xmlTextWriterStartElement(writer, name("eventData"));
    while (!m_events.empty()) {
        std::unique_ptr<AnalyticsEvent> event = std::move(m_events.front());
        m_events.pop_front();
        ++count;
        xmlTextWriterStartElement(writer, name("eventNotification"));
        textElement(writer, "eventType", event->type);
        textElement(writer, "eventName", event->name);
        xmlTextWriterStartElement(writer, name("eventExtendedData"));
        xmlTextWriterStartElement(writer, name("eventParameters"));
        for (const auto& parameter : event->parameters) textElement(writer, "eventParameter", parameter);
        // Each end call closes the innermost open element: here eventParameters, then
        // eventExtendedData.
        xmlTextWriterFullEndElement(writer);
        xmlTextWriterFullEndElement(writer);
        xmlTextWriterStartElement(writer, name("eventSender"));
        // The name is read at build time, so a name set after an event was queued still applies to
        // it.
        textElement(writer, "userName", m_userName);
        xmlTextWriterFullEndElement(writer);
        textElement(writer, "timestamp", event->timestamp);
        textElement(writer, "eventVersion", event->version);
        xmlTextWriterFullEndElement(writer);
    }
    xmlTextWriterFullEndElement(writer);
    xmlFreeTextWriter(writer);  // flushes into the buffer
    // Must follow the freeing of the writer, which may still hold text until then, and precede the
    // freeing of the buffer, which owns the bytes copied here.
    document.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
}

void OrvaneAnalytics::uploadComplete(orvaneutils::HttpDownloader::HttpDownloadResultEnum::HttpDownloadResult result)
{
    if (!QELLog_isDebugEnabled(s_logger)) return;
    OMBRIX_LOG(s_logger, 5, "OrvaneAnalytics::uploadComplete",
               result == 0 ? "Usage information successfully sent" : "Usage information failed to send");
}

size_t OrvaneAnalytics::queuedEvents() const
{
    orvaneutils::LockGuard lock(m_mutex);
    return m_events.size();
}

bool OrvaneAnalytics::isEnabled() const
{
    orvaneutils::LockGuard lock(m_mutex);
    return m_enabled;
}

uint32_t OrvaneAnalytics::batchSize() const
{
    orvaneutils::LockGuard lock(m_mutex);
    return m_batchSize;
}

// Returns a copy made under the lock, so a later setUserName cannot change what the caller holds.
std::wstring OrvaneAnalytics::userName() const
{
    orvaneutils::LockGuard lock(m_mutex);
    return m_userName;
}

// Leaves m_mutex alone, so other threads can go on queueing events during the wait.
bool OrvaneAnalytics::waitForUploads(std::chrono::milliseconds timeout) { return m_uploader->waitUntilIdle(timeout); }

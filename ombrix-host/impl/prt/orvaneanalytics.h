// Usage analytics: queues usage events and uploads them in batches, as one XML
// document per upload (the form field "eventdata" of an HTTP POST), to the
// address the host sets.
//
// Uploading stays off until the host gives a non-empty address, and for good
// on a client whose fourth version number is 1. While it is off at most 11
// events wait; later ones are dropped. Once it is on, the queue is sent at
// once, and again whenever it holds the batch size.
//
// Threads: any thread may call; one mutex guards the queue and the settings.
// Uploads never block the caller: they run on the uploader's worker thread,
// where the completion runs too (it only logs). A failed upload's events are
// gone. The upload address is never logged. Destruction cancels a running
// upload and waits for the worker, so no completion runs afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "impl/prt/iorvaneversionsource.h"
#include "orvaneutils/httpdownloadermsgqueue.h"
#include "orvaneutils/lock.h"
#include "ombrix-host/hostexport.h"

struct AnalyticsEvent {
    std::wstring type;
    std::wstring name;
    std::vector<std::wstring> parameters;
    std::wstring timestamp;
    std::wstring version;
};

class OMBRIX_HOST_API OrvaneAnalytics {
public:
    static constexpr size_t kMaxQueuedWhileOff = 11;
    static constexpr uint32_t kDefaultBatchSize = 10;

    // `runtime` gives the client's version and outlives this object.
    explicit OrvaneAnalytics(IOrvaneVersionSource* runtime);
    ~OrvaneAnalytics();
    OrvaneAnalytics(const OrvaneAnalytics&) = delete;
    OrvaneAnalytics& operator=(const OrvaneAnalytics&) = delete;

    // Queues one event, stamped with the current UTC time.
    void addEvent(const std::wstring& type, const std::wstring& name, const std::wstring& version,
                  const std::vector<std::wstring>& parameters);
    // Sets the upload address and decides whether uploading is on.
    void setUrl(const std::wstring& url);
    // The name written into every event of an upload.
    void setUserName(const std::wstring& userName);
    // An upload starts when the queue holds this many; below 2 means 1.
    void setBatchSize(uint32_t batchSize);

    // Sends everything that is queued (also an empty queue).
    void uploadEventData();
    // Builds the document of everything queued and empties the queue.
    void buildEventDataXml(std::string& document, uint32_t& count);
    void uploadComplete(orvaneutils::HttpDownloader::HttpDownloadResultEnum::HttpDownloadResult result);

    size_t queuedEvents() const;
    bool isEnabled() const;
    uint32_t batchSize() const;
    std::wstring userName() const;
    // Tests: waits until every upload handed over so far has finished.
    bool waitForUploads(std::chrono::milliseconds timeout);
    orvaneutils::HttpDownloaderMsgQueue& uploader() { return *m_uploader; }
    // Ends the upload worker for good (the host object's end); events queued
    // later are kept but never sent.
    void stopUploads() { m_uploader->shutdown(); }

private:
    void uploadLocked() OMBRIX_REQUIRES(m_mutex);
    void buildLocked(std::string& document, uint32_t& count) OMBRIX_REQUIRES(m_mutex);

    mutable orvaneutils::Lock m_mutex;
    std::deque<std::unique_ptr<AnalyticsEvent>> m_events OMBRIX_GUARDED_BY(m_mutex);
    IOrvaneVersionSource* m_runtime;
    uint32_t m_batchSize OMBRIX_GUARDED_BY(m_mutex) = kDefaultBatchSize;
    std::unique_ptr<orvaneutils::HttpDownloaderMsgQueue> m_uploader;  // set once, by the constructor
    std::wstring m_url OMBRIX_GUARDED_BY(m_mutex);
    std::wstring m_userName OMBRIX_GUARDED_BY(m_mutex) = L"unknown";
    bool m_enabled OMBRIX_GUARDED_BY(m_mutex) = false;
};

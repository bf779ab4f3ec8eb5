// HTTP uploads, one after another, on a worker thread of the uploader's own.
//
// UploadDataPost returns at once; the request runs later on the worker and its
// completion function runs there too, once, with the result. Requests run in
// the order they were handed in. Only http and https addresses are used
// (anything else fails without a connection), certificates and host names are
// checked, and every request has a connect and a total time limit. Redirects
// are not followed. The address is never logged: it may carry credentials.
//
// The destructor cancels the running request, drops those not started, and
// joins the worker: no completion runs once it has returned, and none of the
// dropped requests gets one. It must not be called from a completion.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvaneutils/lock.h"
#include "platform_export.h"

namespace orvaneutils {

struct HttpDownloader {
    struct HttpDownloadResultEnum {
        enum HttpDownloadResult {
            HttpDownloadSuccess = 0,   // the server answered with a 2xx status
            HttpDownloadFailed = 1,    // no answer: connection, TLS or time limit
            HttpDownloadHttpError = 2, // the server answered with another status
            HttpDownloadRefused = 3,   // not an http or https address
        };
    };
};

class OMBRIX_PLATFORM_API HttpDownloaderMsgQueue {
public:
    using Result = HttpDownloader::HttpDownloadResultEnum::HttpDownloadResult;
    using ProgressFunction = std::function<void(uint64_t sent, uint64_t total)>;
    using CompletionFunction = std::function<void(Result)>;

    HttpDownloaderMsgQueue();
    ~HttpDownloaderMsgQueue();
    HttpDownloaderMsgQueue(const HttpDownloaderMsgQueue&) = delete;
    HttpDownloaderMsgQueue& operator=(const HttpDownloaderMsgQueue&) = delete;

    // Queues a POST of a form to `url`. `headers` are extra header lines
    // ("Name: value"); `fields` alternate field names and values (a name
    // without a value gets an empty one). With `urlEncoded` the body is
    // application/x-www-form-urlencoded, otherwise multipart/form-data.
    // `progress` (may be empty) and `completion` (may be empty) run on the
    // worker. Returns true when the request was queued, false after
    // shutdown(). Any thread.
    bool UploadDataPost(const std::string& url, const std::vector<std::string>& headers,
                        const std::vector<std::string>& fields, ProgressFunction progress,
                        CompletionFunction completion, bool urlEncoded);

    // Time limits of the requests queued from now on (default 10 s to connect,
    // 60 s in all).
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // What the destructor does, at once: cancels the running request, drops
    // those not started and joins the worker. Later requests are refused
    // (UploadDataPost answers false). Any thread but the worker's own.
    void shutdown();

    // Tests: waits until no request is queued or running; true when idle.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    struct Job;

private:
    void workerLoop();

    Lock m_mutex;
    ConditionVariable m_wake;
    ConditionVariable m_idle;
    std::deque<std::shared_ptr<Job>> m_jobs OMBRIX_GUARDED_BY(m_mutex);
    bool m_running OMBRIX_GUARDED_BY(m_mutex) = false;  // a job is being performed
    std::atomic<bool> m_stopping{false};  // read by the transfer's progress check
    std::chrono::milliseconds m_connectTimeout OMBRIX_GUARDED_BY(m_mutex){10000};
    std::chrono::milliseconds m_totalTimeout OMBRIX_GUARDED_BY(m_mutex){60000};
    std::thread m_worker OMBRIX_GUARDED_BY(m_mutex);
};

}  // namespace orvaneutils

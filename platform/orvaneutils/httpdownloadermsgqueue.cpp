/*
 * Sends form uploads through libcurl, one at a time, on a worker thread that the first request
 * starts. UploadDataPost copies the request into a Job and queues it; workerLoop takes jobs from
 * the front, runs each in perform without holding the lock, and hands the result to the
 * completion. m_mutex guards the queue, the time limits and m_running. m_stopping is set under
 * that lock but read without it as well, so that a running transfer can notice a shutdown. Once
 * set it stays set, so an uploader cannot be started again.
 */
#include "orvaneutils/httpdownloadermsgqueue.h"

#include <curl/curl.h>

#include <cctype>
#include <exception>
#include <string>

#include "orvaneutils/threadhelper.h"
#include "qel/qellogger.h"

namespace orvaneutils {

struct HttpDownloaderMsgQueue::Job {
    std::string url;
    std::vector<std::string> headers;
    std::vector<std::string> fields;
    ProgressFunction progress;
    CompletionFunction completion;
    bool urlEncoded = true;
    // UploadDataPost fills in both limits when it queues the job, so a later setTimeouts does not
    // change them.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds totalTimeout{0};
};

namespace {

QELLoggerHandle uploadLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-HttpUpload");
    return logger;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHttpAddress(const std::string& url)
{
    std::string head;
    for (size_t i = 0; i < url.size() && i < 8; ++i) head += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

struct TransferContext {
    const std::atomic<bool>* stopping;
    const HttpDownloaderMsgQueue::ProgressFunction* progress;
};

int onTransferInfo(void* data, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto* context = static_cast<TransferContext*>(data);
    if (context->stopping->load()) return 1;  // aborts the transfer
    if (*context->progress) {
        // libcurl's C code calls this function and an exception must not pass through it, so the
        // upload goes on without the report.
        try {
            (*context->progress)(static_cast<uint64_t>(uploaded), static_cast<uint64_t>(uploadTotal));
        } catch (...) {
        }
    }
    return 0;
}

// Without a write function libcurl prints the answer to standard output; returning less than the
// full length would fail the transfer.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

void logFailure(const std::string& what)
{
    QELLog(uploadLogger(), 2, __FILE__, __LINE__, "HttpDownloaderMsgQueue::UploadDataPost", what.c_str());
}

HttpDownloaderMsgQueue::Result perform(const HttpDownloaderMsgQueue::Job& job, const std::atomic<bool>& stopping)
{
    using R = HttpDownloader::HttpDownloadResultEnum;
    if (!isHttpAddress(job.url)) {
        logFailure("An upload was refused: only http and https addresses are used");
        return R::HttpDownloadRefused;
    }
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        logFailure("An upload failed: the transfer could not be set up");
        return R::HttpDownloadFailed;
    }
    std::string body;
    curl_mime* mime = nullptr;
    if (job.urlEncoded) {
        // Each round takes a name and its value: {"a", "1 2", "b"} gives "a=1%202&b=".
        for (size_t i = 0; i < job.fields.size(); i += 2) {
            const std::string& value = i + 1 < job.fields.size() ? job.fields[i + 1] : std::string();
            char* name = curl_easy_escape(curl, job.fields[i].data(), static_cast<int>(job.fields[i].size()));
            char* escaped = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
            if (!body.empty()) body += '&';
            body += name ? name : "";
            body += '=';
            body += escaped ? escaped : "";
            curl_free(name);
            curl_free(escaped);
        }
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // libcurl keeps this pointer and copies nothing, so body lives outside the branch and must
        // not change until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    } else {
        mime = curl_mime_init(curl);
        for (size_t i = 0; i < job.fields.size(); i += 2) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, job.fields[i].c_str());
            const std::string& value = i + 1 < job.fields.size() ? job.fields[i + 1] : std::string();
            curl_mime_data(part, value.data(), value.size());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    }
    // A header name with no value removes that header, so libcurl does not hold back a larger body
    // to wait for "100 Continue".
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& h : job.headers) headers = curl_slist_append(headers, h.c_str());

    TransferContext context{&stopping, &job.progress};
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process and
    // not just this thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(job.totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    // libcurl calls the progress function only when this is 0. Without it a shutdown would have to
    // wait for the transfer to finish or time out.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);
    curl_easy_cleanup(curl);

    // This comes before the status check because a transfer can break off after a 200 has arrived,
    // and that still counts as failed. A cancelled one is not logged.
    if (code != CURLE_OK) {
        if (!stopping.load()) logFailure(std::string("An upload failed: ") + curl_easy_strerror(code));
        return R::HttpDownloadFailed;
    }
    // Redirects are not followed, so a 302 ends here as HttpDownloadHttpError.
    if (status < 200 || status > 299) {
        logFailure("An upload was answered with HTTP status " + std::to_string(status));
        return R::HttpDownloadHttpError;
    }
    return R::HttpDownloadSuccess;
}

}  // namespace

HttpDownloaderMsgQueue::HttpDownloaderMsgQueue() = default;

HttpDownloaderMsgQueue::~HttpDownloaderMsgQueue() { shutdown(); }

void HttpDownloaderMsgQueue::shutdown()
{
    std::thread worker;
    {
        LockGuard lock(m_mutex);
        // Set under the lock, so the worker cannot miss the wake-up between testing the flag and
        // starting to wait, and no request can be queued after the clear.
        m_stopping.store(true);
        m_jobs.clear();
        worker = std::move(m_worker);
    }
    m_wake.notify_all();
    // Joined without the lock, which the worker needs to finish. The thread was moved out of
    // m_worker, so a second call finds nothing to join.
    if (worker.joinable()) worker.join();
}

bool HttpDownloaderMsgQueue::UploadDataPost(const std::string& url, const std::vector<std::string>& headers,
                                            const std::vector<std::string>& fields, ProgressFunction progress,
                                            CompletionFunction completion, bool urlEncoded)
{
    auto job = std::make_shared<Job>();
    job->url = url;
    job->headers = headers;
    job->fields = fields;
    job->progress = std::move(progress);
    job->completion = std::move(completion);
    job->urlEncoded = urlEncoded;
    {
        LockGuard lock(m_mutex);
        // Tested under the lock that shutdown holds to set it, so a request is either refused here
        // or queued in time to be cleared.
        if (m_stopping.load()) return false;
        job->connectTimeout = m_connectTimeout;
        job->totalTimeout = m_totalTimeout;
        m_jobs.push_back(std::move(job));
        if (!m_worker.joinable()) m_worker = std::thread([this] { workerLoop(); });
    }
    m_wake.notify_all();
    return true;
}

void HttpDownloaderMsgQueue::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total)
{
    LockGuard lock(m_mutex);
    m_connectTimeout = connect;
    m_totalTimeout = total;
}

bool HttpDownloaderMsgQueue::waitUntilIdle(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    UniqueLock lock(m_mutex);
    // A job being performed has already left the queue, so an empty queue alone does not mean
    // idle.
    while (!m_jobs.empty() || m_running)
        if (m_idle.wait_until(lock, deadline) == std::cv_status::timeout) return m_jobs.empty() && !m_running;
    return true;
}

void HttpDownloaderMsgQueue::workerLoop()
{
    ThreadHelper::nameThisThread("ombrix-upload");
    ensureAlternateSignalStack();
    UniqueLock lock(m_mutex);
    while (true) {
        while (!m_stopping.load() && m_jobs.empty()) m_wake.wait(lock);
        if (m_stopping.load()) break;
        std::shared_ptr<Job> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set in the same hold of the lock as the pop, so waitUntilIdle never sees the job in
        // neither place.
        m_running = true;
        lock.unlock();
        Result result = perform(*job, m_stopping);
        // Once shutdown has begun, no completion is started. One that got past this test just
        // before is still waited for by the join.
        if (!m_stopping.load() && job->completion) {
            try {
                job->completion(result);
            } catch (const std::exception& e) {
                logFailure(std::string("An upload's completion threw: ") + e.what());
            } catch (...) {
                logFailure("An upload's completion threw");
            }
        }
        // Frees the job before the lock is taken again, so whatever its callbacks captured is
        // destroyed outside the lock and before waitUntilIdle can report idle.
        job.reset();
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
    m_running = false;
    m_idle.notify_all();
}

}  // namespace orvaneutils

// HTTP uploads against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvaneutils/httpdownloadermsgqueue.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"
#include "testhttpserver.h"

namespace {

using orvaneutils::HttpDownloaderMsgQueue;
using Result = HttpDownloaderMsgQueue::Result;
using prt_test::TestHttpServer;

// Collects completions; waits for them.
class Completions {
public:
    // The returned function holds a bare pointer to this object and runs on the uploader's thread.
    // A test therefore waits for its results before the object goes out of scope.
    HttpDownloaderMsgQueue::CompletionFunction add()
    {
        return [this](Result r) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(r);
            m_threads.push_back(RYXCoreUtils::ThreadUtils::getCurrentThreadId());
            m_changed.notify_all();
        };
    }
    // Returns whatever has arrived after at most 10 seconds. A missing completion thus shows up as
    // a wrong list in the caller's comparison, not as a hang.
    std::vector<Result> wait(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_results.size() >= count; });
        return m_results;
    }
    // Entry i belongs to result i, since both lists are filled under the same lock.
    std::vector<uint32_t> threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Result> m_results;
    std::vector<uint32_t> m_threads;
};

TEST(HttpDownloaderMsgQueue, PostsAFormOnItsWorkerAndReportsSuccess)
{
    // Declared before the uploader, so the uploader is destroyed while the server still exists.
    TestHttpServer server;
    HttpDownloaderMsgQueue uploader;
    Completions done;
    // The value contains "&" and "=", which separate fields in a form body. It only comes back
    // whole at the end of the test if the uploader escaped it. The last argument selects this
    // encoding; false gives a multipart form.
    ASSERT_TRUE(uploader.UploadDataPost(server.url("/events"), {"X-Test: 1"}, {"eventdata", "<a>&amp; b=c</a>"}, {},
                                        done.add(), true));
    ASSERT_EQ(std::vector<Result>{Result::HttpDownloadSuccess}, done.wait(1));
    EXPECT_NE(RYXCoreUtils::ThreadUtils::getCurrentThreadId(), done.threads()[0]);
    auto requests = server.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/events", requests[0].target);
    // The test server files header names in lower case, so "X-Test" is looked up as "x-test".
    EXPECT_EQ("1", requests[0].headers["x-test"]);
    EXPECT_EQ("application/x-www-form-urlencoded", requests[0].headers["content-type"]);
    EXPECT_EQ("<a>&amp; b=c</a>", TestHttpServer::parseForm(requests[0].body)["eventdata"]);
}

TEST(HttpDownloaderMsgQueue, MultipartFormsCarryTheSameFields)
{
    TestHttpServer server;
    HttpDownloaderMsgQueue uploader;
    Completions done;
    uploader.UploadDataPost(server.url(), {}, {"eventdata", "<x/>"}, {}, done.add(), false);
    ASSERT_EQ(std::vector<Result>{Result::HttpDownloadSuccess}, done.wait(1));
    auto requests = server.requests();
    ASSERT_EQ(1u, requests.size());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // boundary that follows open.
    EXPECT_EQ(0u, requests[0].headers["content-type"].rfind("multipart/form-data", 0));
    EXPECT_NE(std::string::npos, requests[0].body.find("name=\"eventdata\""));
    EXPECT_NE(std::string::npos, requests[0].body.find("<x/>"));
}

TEST(HttpDownloaderMsgQueue, AnErrorStatusIsAFailureAndIsLoggedWithoutTheAddress)
{
    TestHttpServer server;
    server.setStatus(500);
    HttpDownloaderMsgQueue uploader;
    Completions done;
    qel::LogCapture capture;
    std::string url = server.url("/secret-path");
    uploader.UploadDataPost(url, {}, {"eventdata", "x"}, {}, done.add(), true);
    // An answer with an error status has its own result, apart from HttpDownloadFailed, which
    // stands for no answer at all.
    EXPECT_EQ(std::vector<Result>{Result::HttpDownloadHttpError}, done.wait(1));
    EXPECT_TRUE(capture.contains("orvaneutils-HttpUpload", 2, "An upload was answered with HTTP status 500"));
    EXPECT_FALSE(capture.anyContains("secret-path"));
}

TEST(HttpDownloaderMsgQueue, OnlyHttpAndHttpsAddressesAreUsed)
{
    HttpDownloaderMsgQueue uploader;
    Completions done;
    qel::LogCapture capture;
    // The last address has no scheme, and that is refused as well.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "127.0.0.1/x"})
        uploader.UploadDataPost(url, {}, {"eventdata", "x"}, {}, done.add(), true);
    // A refused upload still reports through its completion function, once per request.
    EXPECT_EQ(std::vector<Result>(4, Result::HttpDownloadRefused), done.wait(4));
    EXPECT_EQ(4u, capture.count("orvaneutils-HttpUpload", 2, "An upload was refused"));
    EXPECT_FALSE(capture.anyContains("hostname"));
}

TEST(HttpDownloaderMsgQueue, ANoAnswerFailsAtTheTimeLimit)
{
    TestHttpServer server;
    server.holdAnswers(true);
    HttpDownloaderMsgQueue uploader;
    // Both limits lie well below the 10 seconds that wait() allows, so the failure has to come
    // from the uploader's own limit.
    uploader.setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(300));
    Completions done;
    uploader.UploadDataPost(server.url(), {}, {"eventdata", "x"}, {}, done.add(), true);
    EXPECT_EQ(std::vector<Result>{Result::HttpDownloadFailed}, done.wait(1));
    server.holdAnswers(false);
}

TEST(HttpDownloaderMsgQueue, DestructionCancelsAndNoCompletionRunsAfterIt)
{
    TestHttpServer server;
    server.holdAnswers(true);
    // Declared outside the block because the completion functions refer to it and could run as
    // long as the uploader exists; atomic because they would run on another thread.
    std::atomic<int> completions{0};
    {
        HttpDownloaderMsgQueue uploader;
        auto count = [&completions](Result) { completions.fetch_add(1); };
        uploader.UploadDataPost(server.url(), {}, {"eventdata", "running"}, {}, count, true);
        uploader.UploadDataPost(server.url(), {}, {"eventdata", "queued"}, {}, count, true);
        // Without this wait the uploader might be destroyed before anything was sent, and
        // cancelling a running request would go untested.
        ASSERT_TRUE(server.waitForRequests(1));  // the first one is in flight
    }
    EXPECT_EQ(0, completions.load());
    server.holdAnswers(false);
    // Only the request in flight reached the server; the queued one was dropped with the uploader.
    EXPECT_EQ(1u, server.requests().size()) << "a dropped request was sent";
}

TEST(HttpDownloaderMsgQueue, WaitUntilIdleCoversEveryRequestHandedIn)
{
    TestHttpServer server;
    HttpDownloaderMsgQueue uploader;
    // With nothing handed in, the uploader already counts as idle.
    EXPECT_TRUE(uploader.waitUntilIdle(std::chrono::seconds(1)));
    // The empty completion function is allowed; waitUntilIdle is then the only way to learn that
    // the uploads are done.
    for (int i = 0; i < 3; ++i) uploader.UploadDataPost(server.url(), {}, {"n", std::to_string(i)}, {}, {}, true);
    EXPECT_TRUE(uploader.waitUntilIdle(std::chrono::seconds(10)));
    auto requests = server.requests();
    ASSERT_EQ(3u, requests.size());
    // Request i carries n = i, so the uploads went out in the order they were handed in.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::to_string(i), TestHttpServer::parseForm(requests[i].body)["n"]);
}

}  // namespace

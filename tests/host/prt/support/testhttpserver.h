// A tiny HTTP/1.1 server on 127.0.0.1 for upload tests: binds port 0, serves
// one connection at a time on a thread of its own, records every request and
// answers each with the status set (200 by default), or holds the answer back
// until released.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace prt_test {

class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    std::string url(const std::string& path = "/upload") const;

    void setStatus(int status);
    // While held, a request is read and recorded but not answered.
    void holdAnswers(bool hold);

    std::vector<Request> requests() const;
    // Waits until at least `count` requests have been received.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The fields of an application/x-www-form-urlencoded body, decoded.
    static std::map<std::string, std::string> parseForm(const std::string& body);

private:
    void serve();
    void handle(int client);

    int m_listen = -1;
    int m_wakePipe[2] = {-1, -1};
    uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Request> m_requests;
    int m_status = 200;
    bool m_hold = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace prt_test

/*
 * Runs a loopback server whose single thread polls the listening socket and a wake pipe, then
 * reads, records and answers one client before it takes the next. The test thread and the server
 * thread share the request list, the status and the hold and stop flags under one mutex, and one
 * condition variable signals changes in both directions. A request is published before the wait
 * for a held answer, so a test can see it arrive, change the status and only then release it.
 * Shutdown uses both the condition variable and the pipe, because the thread may be waiting on
 * either.
 */
#include "testhttpserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace prt_test {

namespace {

std::string lower(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s)
{
    // Only the end loses '\r'. Text of nothing but blanks and tabs leaves b at npos and gives "".
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool sendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // error return instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string decode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

TestHttpServer::TestHttpServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("the test HTTP server cannot listen on 127.0.0.1");
    // Port 0 let the kernel choose a free port; getsockname tells which one it took.
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because serve() uses the socket and the pipe at once.
    m_thread = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // handle() waits for the hold to end and looks at m_stopping only after that, so a held
        // answer would block the join below.
        m_hold = false;
    }
    m_changed.notify_all();
    // Wakes a poll that has no time limit. The descriptors are closed only after the join, when
    // the thread can't use them any more.
    char b = 0;
    (void)!::write(m_wakePipe[1], &b, 1);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listen);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

std::string TestHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void TestHttpServer::setStatus(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
}

void TestHttpServer::holdAnswers(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
    }
    m_changed.notify_all();
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    // Returns a copy, since the server thread may append to the list as soon as the lock is
    // released.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool TestHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count runs from construction, as nothing empties the list: to wait for a second request,
    // pass 2, not 1.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

// Splits at '&' and '=' before decoding, so an encoded "%26" stays inside its value. "a=1&&b=&c"
// gives a = "1", b = "" and c = ""; of a repeated name the last value stays.
std::map<std::string, std::string> TestHttpServer::parseForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(pos, end - pos);
        size_t eq = pair.find('=');
        if (!pair.empty()) fields[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
        pos = end + 1;
    }
    return fields;
}

void TestHttpServer::serve()
{
    while (true) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Checked ahead of the listening socket, so a stop wins over a connection that is already
        // waiting.
        if (fds[1].revents) return;
        int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        handle(client);
        ::close(client);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return;
    }
}

void TestHttpServer::handle(int client)
{
    std::string data;
    char chunk[4096];
    size_t headerEnd;
    // The blank line may arrive split over several reads, so the search runs over everything
    // received so far. Bytes after it are the start of the body and are kept.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        data.append(chunk, static_cast<size_t>(n));
    }
    Request request;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The target lies between the first and the last space: "POST /upload HTTP/1.1" has them at 4
    // and 12, which gives the seven characters from index 5.
    size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
        pos = end + 2;
    }
    // A client that sent this header may hold its body back until it gets the interim answer.
    // operator[] here and on the next line inserts missing names, so a recorded request has
    // "expect" and "content-length" entries even if they were not sent.
    if (lower(request.headers["expect"]) == "100-continue") sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
    size_t length = static_cast<size_t>(std::strtoul(request.headers["content-length"].c_str(), nullptr, 10));
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        // A client that closes early still has its request recorded, with the part of the body
        // that came.
        if (n <= 0) break;
        request.body.append(chunk, static_cast<size_t>(n));
    }
    int status;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        m_changed.notify_all();
        // The wait releases the mutex, so requests() and setStatus() work while an answer is held.
        // The status is read afterwards and is therefore the one set at release.
        m_changed.wait(lock, [this] { return !m_hold; });
        status = m_status;
        if (m_stopping) return;
    }
    sendAll(client, "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace prt_test

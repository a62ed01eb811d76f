#include "platform/http/loopback_server_test_support.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kernel/wait_test_support.h"

namespace Platform::Http::Testing {
namespace {

// libcurl honours proxy variables, and a test must never leave 127.0.0.1. Set before main, while no thread
// can be reading the environment.
const bool kNoProxy = [] {
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
    return true;
}();

// Data that is no HTTP (a TLS hello, say) counts as complete after this silence. Everything else is waited
// for with the generous bound: a client on a loaded machine may take long to send its first byte, or the
// rest of its request.
constexpr int kQuietMs = 200;

bool LooksLikeHttp(const std::string& request) { return !request.empty() && request[0] >= 'A' && request[0] <= 'Z'; }

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int BindLoopback() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    const sockaddr_in address = Loopback(0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("bind");
    }
    return fd;
}

std::uint16_t BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("getsockname");
    return ntohs(address.sin_port);
}

// The Content-Length of a request head, 0 when it has none.
std::size_t RequestBodyLength(std::string_view head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    std::size_t begin = at + 17;
    while (begin < lower.size() && lower[begin] == ' ')
        ++begin;
    std::size_t value = 0;
    std::from_chars(lower.data() + begin, lower.data() + lower.size(), value);
    return value;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;  // the client went away: nothing more to say
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

}  // namespace

LoopbackServer::Handler LoopbackServer::Always(std::string bytes, bool holdOpen) {
    return [reply = Reply{std::move(bytes), holdOpen}](const std::string&) { return reply; };
}

std::string LoopbackServer::Answer(int status, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

LoopbackServer::LoopbackServer(Handler handlerIn) : handler(std::move(handlerIn)) {
    listener = BindLoopback();
    port = BoundPort(listener);
    stopEvent = eventfd(0, EFD_CLOEXEC);
    if (stopEvent < 0 || listen(listener, 8) != 0) {
        close(listener);
        if (stopEvent >= 0) close(stopEvent);
        throw std::runtime_error("listen");
    }
    thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    const std::uint64_t one = 1;
    // The event stays readable, so every wait of the server thread returns from now on.
    if (write(stopEvent, &one, sizeof one) != sizeof one) std::abort();
    thread.join();
    close(listener);
    close(stopEvent);
}

std::string LoopbackServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
    const std::lock_guard lock(mutex);
    return requests;
}

bool LoopbackServer::WaitReadable(int fd, int timeoutMs) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return false;
    return fds[1].revents == 0 && fds[0].revents != 0;
}

std::string LoopbackServer::ReadRequest(int connection) const {
    std::string request;
    std::size_t wanted = std::string::npos;  // total size once the head is known
    char buffer[4096];
    while (request.size() < wanted &&
           WaitReadable(connection, request.empty() || LooksLikeHttp(request) ? ::Testing::kGenerousWaitMs : kQuietMs)) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
        if (wanted == std::string::npos) {
            const auto headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos)
                wanted = headEnd + 4 + RequestBodyLength(request.substr(0, headEnd));
        }
    }
    return request;
}

void LoopbackServer::Serve() {
    for (;;) {
        if (!WaitReadable(listener, -1)) return;  // stopped
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::string request = ReadRequest(connection);
        Reply reply = handler(request);
        {
            const std::lock_guard lock(mutex);
            requests.push_back(std::move(request));
        }
        SendAll(connection, reply.bytes);
        if (reply.holdOpen) {
            // Stay silent until stopped; a client that gives up closes its end meanwhile.
            char sink[256];
            while (WaitReadable(connection, -1) && recv(connection, sink, sizeof sink, 0) > 0) {
            }
        }
        shutdown(connection, SHUT_WR);
        close(connection);
    }
}

std::uint16_t ClosedPort() {
    const int fd = BindLoopback();
    const std::uint16_t port = BoundPort(fd);
    close(fd);
    return port;
}

}  // namespace Platform::Http::Testing

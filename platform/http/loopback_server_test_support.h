#pragma once

// A tiny HTTP server on 127.0.0.1 for tests, on a thread of its own and a port the system picks. It takes one
// connection at a time, reads one request (head, then as many body bytes as its Content-Length says; data
// that is no HTTP ends after a short silence), records it, and sends whatever bytes the handler returns, so a
// test can script malformed, truncated or silent answers. Destruction stops the thread and closes every
// socket.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Platform::Http::Testing {

class LoopbackServer {
public:
    struct Reply {
        std::string bytes;      // sent as they are, then the connection is closed
        bool holdOpen = false;  // keep the connection open after sending, until the server is destroyed
    };
    /// Called on the server thread with the raw request bytes.
    using Handler = std::function<Reply(const std::string& request)>;

    /// The same reply to every request.
    [[nodiscard]] static Handler Always(std::string bytes, bool holdOpen = false);
    /// "HTTP/1.1 <status> X" with a Content-Length and the body.
    [[nodiscard]] static std::string Answer(int status, std::string_view body);

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;  // owns a thread and sockets
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const { return port; }
    /// "http://127.0.0.1:<port><path>".
    [[nodiscard]] std::string Url(std::string_view path = "/") const;
    /// Every request read so far, oldest first.
    [[nodiscard]] std::vector<std::string> Requests() const;

private:
    void Serve();
    [[nodiscard]] std::string ReadRequest(int connection) const;
    [[nodiscard]] bool WaitReadable(int fd, int timeoutMs) const;

    Handler handler;
    int listener = -1;
    int stopEvent = -1;
    std::uint16_t port = 0;
    mutable std::mutex mutex;
    std::vector<std::string> requests;
    std::thread thread;
};

/// A port on 127.0.0.1 that nothing listens on (bound once, then closed), for refused connections.
[[nodiscard]] std::uint16_t ClosedPort();

}  // namespace Platform::Http::Testing

// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: one thread, one connection at a time,
// every read and wait bounded. Routes answer with a status and a body; a route can also declare
// more bytes than it sends, to cut a body short.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

// The constructor binds the socket and starts the thread, and the destructor stops and joins it,
// so the server lives exactly as long as the object. The test thread and the server thread share
// routes_ under mutex_, and stop_ and requests_ as atomics. listener_ and port_ need no lock: they
// are set before the thread starts and do not change afterwards.
class LoopbackHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        // A value above the body's size makes the client wait for bytes that never come before the
        // connection closes. Zero counts as declared, since only negative values fall back to the
        // size.
        long long declaredLength = -1;  // Content-Length sent; -1: the body's size
    };

    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays zero, which asks the kernel for any free one, so tests running side by
        // side do not collide.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 8) != 0)
            throw std::runtime_error("bind/listen failed");
        // Reads back the port the kernel chose; Url() needs it.
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because Serve() reads listener_ at once.
        thread_ = std::thread([this] { Serve(); });
    }
    // The join must come before the close, or the thread could poll a descriptor already closed or
    // reused. It waits for a 20 ms poll at most, or for the connection in hand to finish.
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void SetRoute(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }

    // An address on the loopback where nothing listens: a port just bound and released.
    static std::string UnreachableUrl() {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/addon.mcpack";
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;  // bounded, so the stop flag is seen
            int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            Handle(c);
            ::close(c);
        }
    }

    void Handle(int c) {
        std::string request;
        char buf[2048];
        // Searches the whole text each time, so a blank line split between two reads is still
        // found.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
        }
        // Counted once the request is read and before the route lookup, so a 404 counts but a
        // connection that sends nothing does not.
        ++requests_;
        const auto sp1 = request.find(' ');
        const auto sp2 = request.find(' ', sp1 + 1);
        // For "GET /net.mcpack HTTP/1.1" the spaces are at 3 and 15, so this takes 11 characters
        // from 4: "/net.mcpack".
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        Route route{404, "not found"};
        {
            // The route is copied out, so the lock is not held while sending.
            std::lock_guard lock(mutex_);
            if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
        }
        const long long length = route.declaredLength >= 0
                                     ? route.declaredLength
                                     : static_cast<long long>(route.body.size());
        std::string response = "HTTP/1.1 " + std::to_string(route.status) + " Status\r\n" +
                               "Content-Type: application/octet-stream\r\n" +
                               "Content-Length: " + std::to_string(length) + "\r\n" +
                               "Connection: close\r\n\r\n" + route.body;
        for (std::size_t sent = 0; sent < response.size();) {
            // MSG_NOSIGNAL turns a client that hung up into an error return; a SIGPIPE would end
            // the test process. A send may take only part of the data, hence the loop.
            ssize_t n = ::send(c, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::thread thread_;
};

}  // namespace testing_support

// A small HTTP/1.1 server on 127.0.0.1 for the web request tests. Each connection is served on
// its own thread; every read and wait is bounded, so a broken test cannot hang. A route answers
// with a status, extra headers and a body; it can declare more bytes than it sends (a body cut
// short) or hold part of its body back until Release() (a transfer in progress).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine::testing {

class HttpTestServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string headers;            // extra header lines, each ending in "\r\n"
        long long declaredLength = -1;  // Content-Length sent; -1: the body's size; -2: none
        long long holdAfter = -1;       // bytes of the body sent before waiting for Release()
        // After the first holdAfter bytes (or at once), the rest goes out trickleBytes at a time
        // every trickleMs milliseconds: a server too slow to wait for.
        int trickleBytes = 0;
        int trickleMs = 100;
    };

    HttpTestServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0)
            throw std::runtime_error("bind/listen failed");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~HttpTestServer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        acceptor_.join();
        for (auto& t : connections_) t.join();
        ::close(listener_);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void SetRoute(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }
    // Connections whose client went away while a held body waited.
    int ClientsGone() const { return clientsGone_; }

    // An address on the loopback where nothing listens: a port just bound and released.
    static std::string UnreachableUrl() {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    }

private:
    bool Stopping() {
        std::lock_guard lock(mutex_);
        return stop_;
    }

    void Accept() {
        while (!Stopping()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;  // bounded, so the stop flag is seen
            const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            connections_.emplace_back([this, c] {
                Handle(c);
                ::close(c);
            });
        }
    }

    static bool Send(int c, const char* data, std::size_t size) {
        for (std::size_t sent = 0; sent < size;) {
            const ssize_t n = ::send(c, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    void Handle(int c) {
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        const auto sp1 = request.find(' ');
        const auto sp2 = request.find(' ', sp1 + 1);
        const bool head = request.starts_with("HEAD ");
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        Route route{404, "not found"};
        {
            std::lock_guard lock(mutex_);
            if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
        }
        const long long length = route.declaredLength >= 0
                                     ? route.declaredLength
                                     : static_cast<long long>(route.body.size());
        const std::string header =
            "HTTP/1.1 " + std::to_string(route.status) + " Status\r\n" + route.headers +
            (length >= 0 ? "Content-Length: " + std::to_string(length) + "\r\n" : "") +
            "Connection: close\r\n\r\n";
        if (!Send(c, header.data(), header.size()) || head) return;
        const std::size_t first =
            route.holdAfter >= 0
                ? std::min(route.body.size(), static_cast<std::size_t>(route.holdAfter))
            : route.trickleBytes > 0 ? 0
                                     : route.body.size();
        if (!Send(c, route.body.data(), first)) return;
        if (first == route.body.size()) return;
        if (route.trickleBytes > 0) {
            for (std::size_t sent = first; sent < route.body.size();) {
                {
                    std::unique_lock lock(mutex_);
                    if (wake_.wait_for(lock, std::chrono::milliseconds(route.trickleMs),
                                       [this] { return stop_; }))
                        return;
                }
                const std::size_t n = std::min(route.body.size() - sent,
                                               static_cast<std::size_t>(route.trickleBytes));
                if (!Send(c, route.body.data() + sent, n)) {
                    ++clientsGone_;
                    return;
                }
                sent += n;
            }
            return;
        }
        // Held: wait for Release, the server stopping, or the client going away.
        for (;;) {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::milliseconds(20),
                               [this] { return released_ || stop_; }))
                break;
            lock.unlock();
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && ::recv(c, buf, sizeof buf, MSG_DONTWAIT) <= 0) {
                ++clientsGone_;
                return;
            }
        }
        Send(c, route.body.data() + first, route.body.size() - first);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<int> clientsGone_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool released_ = false;
    std::map<std::string, Route> routes_;
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor thread, joined after it
};

}  // namespace engine::testing

// Web requests over libcurl, non-blocking, advanced by the frame loop. Only http and https, for
// the address and every redirect; TLS verification stays on.
//
//   auto req = engine::WebRequest::Get(url);
//   req->Send();
//   while (!req->IsDone()) co_await engine::NextFrame{};
//   if (req->GetResult() == engine::WebRequest::Result::Success) use(req->Body());
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    struct Options {
        long maxRedirects = 5;
        std::uint64_t maxBytes = 2ull << 30;  // body cap, counted as it arrives
        long connectTimeoutSeconds = 15;
        // A transfer slower than minBytesPerSecond on average over stallTimeoutSeconds is cut: a
        // connection error. A server trickling a few bytes a second would otherwise hold it forever.
        long minBytesPerSecond = 1024;
        long stallTimeoutSeconds = 30;
        // When set, the body is written to this file through a temporary beside it and renamed
        // into place only when complete: status 200 with a body (a 204 has none, a 206 is a
        // part). Anything else is a protocol error and leaves no file; Body() stays empty.
        std::filesystem::path downloadTo;
    };

    static std::shared_ptr<WebRequest> Get(std::string url, Options options);
    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Head(std::string url, Options options);
    static std::shared_ptr<WebRequest> Head(std::string url);
    ~WebRequest();

    void Send();  // starts the transfer; progress is made by the frame loop
    void Abort();
    bool IsDone() const;
    float DownloadProgress() const;  // 0..1, or 0 when the size is unknown
    Result GetResult() const;
    long ResponseCode() const;
    const std::string& Error() const;
    const std::string& Body() const;
    const std::string& Url() const;

    // The frame loop calls this once a frame (phase 2) for all requests in flight.
    static void PollAll();
    // Blocks up to timeoutMs until some request in flight has network activity. For tools and
    // tests that wait on real sockets; the frame loop never calls it.
    static void WaitForActivity(int timeoutMs);
    static std::size_t InFlight();

    struct Impl;

private:
    WebRequest(std::string url, Options options, bool head);
    std::unique_ptr<Impl> impl_;
};

// True for an absolute http:// or https:// address with a host.
bool IsHttpUrl(const std::string& url);

}  // namespace engine

/*
 * Runs HTTP transfers on one process-wide curl multi handle without blocking the frame loop. Send
 * checks the address, opens a temporary file for a download and adds a curl easy handle to the
 * multi handle. PollAll then moves the transfers along, during which curl calls OnBody and
 * OnProgress, and passes each ended one to Finish, which picks the result and either commits or
 * deletes the file. Curl and the active list hold raw pointers to a request's Impl, so Detach has
 * to run before that Impl is destroyed.
 */
#include "engine/web_request.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/paths.h"

namespace engine {

// Owns the easy handle, the descriptor and the temporary file. It must stay at one address while a
// transfer runs, because curl writes into curlError and passes this pointer to the callbacks.
struct WebRequest::Impl {
    std::string url;
    Options options;
    bool head = false;

    CURL* easy = nullptr;
    bool sent = false;
    bool done = false;
    Result result = Result::InProgress;
    long code = 0;
    std::string error;
    std::string body;

    // Counted apart from body, which stays empty when the bytes go to a file.
    std::uint64_t received = 0;
    double total = 0, now = 0;
    bool tooLarge = false;
    std::string writeError;  // the download file failed
    // Zero or above means the body goes to a file. OnBody and Finish choose their path by it.
    int fd = -1;
    std::filesystem::path temp;
    char curlError[CURL_ERROR_SIZE] = {};

    void Complete(Result r, std::string text) {
        result = r;
        error = std::move(text);
        done = true;
    }
    // Resetting fd and temp makes a second call harmless. After a successful Commit both are
    // already empty, so the finished download is not touched.
    void DropTemp() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temp.empty()) ::unlink(temp.c_str());
        temp.clear();
    }
};

namespace {

// One multi handle for the process, touched only on the main thread. Never destroyed, so no
// request outliving static destruction can reach a dead handle.
struct Multi {
    CURLM* handle;
    // Not owned. Send adds an entry and Detach removes it.
    std::vector<WebRequest::Impl*> active;
    Multi() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        handle = curl_multi_init();
    }
};

Multi* theMulti = nullptr;  // made by the first transfer: curl and TLS start only when needed

Multi& TheMulti() {
    if (!theMulti) theMulti = new Multi;
    return *theMulti;
}

// Every frame polls; until a transfer has started that must not start curl.
bool NoneActive() { return !theMulti || theMulti->active.empty(); }

// The handle leaves the multi handle before it is freed, as curl requires. The early return lets
// the destructor and Abort call this for a request that never started, without creating the multi
// handle.
void Detach(WebRequest::Impl& r) {
    if (!r.easy) return;
    Multi& m = TheMulti();
    curl_multi_remove_handle(m.handle, r.easy);
    curl_easy_cleanup(r.easy);
    r.easy = nullptr;
    std::erase(m.active, &r);
}

// Curl takes a return value other than n as a write error and ends the transfer. tooLarge and
// writeError keep the real cause for Finish.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& r = *static_cast<WebRequest::Impl*>(user);
    const std::size_t n = size * count;
    r.received += n;
    // The block is counted before it is stored. With maxBytes 100 and 80 received, a block of 30
    // makes 110 and is refused whole, while a block of 20 reaches exactly 100 and passes.
    if (r.received > r.options.maxBytes) {
        r.tooLarge = true;
        return 0;  // aborts the transfer
    }
    if (r.fd < 0) {
        r.body.append(data, n);
        return n;
    }
    // write may accept only part of the block, so the loop goes on from the first unwritten byte.
    // An interrupted call is simply repeated.
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(r.fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            r.writeError = "cannot write " + r.temp.string() + ": " + std::strerror(errno);
            return 0;
        }
        done += static_cast<std::size_t>(w);
    }
    return n;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto& r = *static_cast<WebRequest::Impl*>(user);
    r.total = static_cast<double>(dlTotal);
    r.now = static_cast<double>(dlNow);
    // A nonzero return would make curl abort the transfer.
    return 0;
}

// Renames a complete download into place; returns an error text, empty on success.
std::string Commit(WebRequest::Impl& r) {
    // Takes the descriptor out of r, so DropTemp cannot close it a second time, whichever step
    // below fails.
    const int fd = std::exchange(r.fd, -1);
    std::string error;
    // Flushing before the rename keeps a crash from leaving the final name on data that never
    // reached the disk. The file is closed even when the flush fails, and the first error is the
    // one reported.
    if (::fsync(fd) != 0) error = "cannot flush " + r.temp.string() + ": " + std::strerror(errno);
    if (::close(fd) != 0 && error.empty())
        error = "cannot close " + r.temp.string() + ": " + std::strerror(errno);
    if (error.empty() && ::rename(r.temp.c_str(), r.options.downloadTo.c_str()) != 0)
        error = "cannot move the download to " + r.options.downloadTo.string() + ": " +
                std::strerror(errno);
    // temp is still set here, so the DropTemp at the end of Finish deletes the failed file.
    if (!error.empty()) return error;
    r.temp.clear();
    return SyncFolder(r.options.downloadTo.parent_path());
}

// The order of the tests matters: causes recorded by OnBody come before curl's own code, and the
// HTTP status counts only once the transfer itself succeeded.
void Finish(WebRequest::Impl& r, CURLcode code) {
    curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &r.code);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(r.easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    // Curl reports a connect timeout and a stalled transfer with the same code. This tells them
    // apart: a connect timeout falls through to the general branch with curl's own text.
    const bool connected = connectTime > 0 || r.code > 0;
    // Frees the easy handle, so the status and connect time had to be read first. curlError lives
    // in r and is still readable.
    Detach(r);
    const std::string detail = r.curlError[0] ? r.curlError : curl_easy_strerror(code);
    // An abort from OnBody reaches here as a plain write error, which would otherwise count as a
    // connection error. The curl code covers a size announced up front that is over the limit.
    if (r.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.Complete(WebRequest::Result::DataProcessingError,
                   "the response is larger than " + std::to_string(r.options.maxBytes) + " bytes");
    } else if (!r.writeError.empty()) {
        r.Complete(WebRequest::Result::DataProcessingError, r.writeError);
    } else if (code == CURLE_OPERATION_TIMEDOUT && connected) {
        // No overall timeout is set: once connected, only the low-speed limit ends a transfer.
        r.Complete(WebRequest::Result::ConnectionError,
                   "the transfer was cut: slower than " +
                       std::to_string(std::max(1L, r.options.minBytesPerSecond)) +
                       " bytes a second for " + std::to_string(r.options.stallTimeoutSeconds) +
                       " s (" + std::to_string(r.received) + " bytes received)");
    } else if (code != CURLE_OK) {
        r.Complete(WebRequest::Result::ConnectionError, detail);
    } else if (r.code >= 400) {
        // Curl counts a 404 as a completed transfer, so the status needs its own test.
        r.Complete(WebRequest::Result::ProtocolError, "HTTP " + std::to_string(r.code));
    } else if (r.fd >= 0 && r.code != 200) {
        // Applies to file downloads only. With redirects turned off, a 302 fails here for a
        // download but is a success for a request kept in memory.
        r.Complete(WebRequest::Result::ProtocolError,
                   "HTTP " + std::to_string(r.code) + ": not a complete download");
    } else if (r.fd >= 0 && r.received == 0) {
        r.Complete(WebRequest::Result::ProtocolError,
                   "HTTP 200 with an empty body: nothing to download");
    } else if (r.fd >= 0) {
        const std::string error = Commit(r);
        if (error.empty())
            r.Complete(WebRequest::Result::Success, {});
        else
            r.Complete(WebRequest::Result::DataProcessingError, error);
    } else {
        r.Complete(WebRequest::Result::Success, {});
    }
    // Makes DownloadProgress return 1 even when the server never told the size.
    if (r.result == WebRequest::Result::Success) r.now = r.total = 1;
    r.DropTemp();
}

}  // namespace

WebRequest::WebRequest(std::string url, Options options, bool head)
    : impl_(std::make_unique<Impl>()) {
    impl_->url = std::move(url);
    impl_->options = std::move(options);
    impl_->head = head;
}

// Dropping the last reference in mid-transfer cancels it. Curl lets go of impl_ first, then the
// partial file is removed.
WebRequest::~WebRequest() {
    Detach(*impl_);
    impl_->DropTemp();
}

// The constructor is private, so make_shared could not call it.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(options), false));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Get(std::move(url), Options{});
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url, Options options) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(options), true));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return Head(std::move(url), Options{});
}

// Works once per request. A failure before the handover to curl completes the request at once, so
// IsDone can already be true on return.
void WebRequest::Send() {
    Impl& r = *impl_;
    if (r.sent) return;
    r.sent = true;
    if (!IsHttpUrl(r.url)) {
        r.Complete(Result::ConnectionError,
                   "unsupported address \"" + r.url + "\": only http and https");
        return;
    }
    // A HEAD response has no body, so downloadTo is ignored for it.
    if (!r.options.downloadTo.empty() && !r.head) {
        r.fd = CreateFileBeside(r.options.downloadTo, "part", r.temp);
        if (r.fd < 0) {
            const std::string error =
                "cannot create " + r.temp.string() + ": " + std::strerror(errno);
            // Cleared only after the message has used the name, and so that DropTemp never deletes
            // a file this request did not create.
            r.temp.clear();
            r.Complete(Result::DataProcessingError, error);
            return;
        }
    }
    CURL* e = curl_easy_init();
    if (!e) {
        r.DropTemp();
        r.Complete(Result::ConnectionError, "cannot start a transfer");
        return;
    }
    r.easy = e;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // Lets PollAll get from a finished easy handle back to its request.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &r);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.curlError);
    // Keeps curl from using signals for timeouts, since those affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Maroway/0.1");
    // The address and every redirect: http and https only.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.options.maxRedirects > 0 ? 1L : 0L);
    // Curl reads -1 as no limit, so negative values become 0.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, std::max(0L, r.options.maxRedirects));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, r.options.connectTimeoutSeconds);
    // A limit of 0 would switch the low-speed check off, and there is no overall timeout behind
    // it.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, r.options.minBytesPerSecond));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, r.options.stallTimeoutSeconds);
    // Curl's type is signed, so a larger cap is cut to INT64_MAX. This stops only a size known in
    // advance; OnBody counts the rest.
    curl_easy_setopt(
        e, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::min<std::uint64_t>(r.options.maxBytes, INT64_MAX)));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
    // Curl does not call the progress callback unless this is turned off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (r.head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    Multi& m = TheMulti();
    if (curl_multi_add_handle(m.handle, e) != CURLM_OK) {
        // The request is not in the active list yet, so the handle is freed directly and not
        // through Detach.
        curl_easy_cleanup(e);
        r.easy = nullptr;
        r.DropTemp();
        r.Complete(Result::ConnectionError, "cannot start a transfer");
        return;
    }
    m.active.push_back(&r);
}

// A finished request keeps its result. Setting sent also stops a request aborted before Send from
// starting later.
void WebRequest::Abort() {
    Impl& r = *impl_;
    if (r.done) return;
    Detach(r);
    r.DropTemp();
    r.sent = true;
    r.Complete(Result::ConnectionError, "Request aborted");
}

bool WebRequest::IsDone() const { return impl_->done; }

float WebRequest::DownloadProgress() const {
    return impl_->total > 0 ? static_cast<float>(std::min(1.0, impl_->now / impl_->total)) : 0.0f;
}

WebRequest::Result WebRequest::GetResult() const { return impl_->result; }

long WebRequest::ResponseCode() const { return impl_->code; }

const std::string& WebRequest::Error() const { return impl_->error; }

const std::string& WebRequest::Body() const { return impl_->body; }

const std::string& WebRequest::Url() const { return impl_->url; }

void WebRequest::PollAll() {
    if (NoneActive()) return;
    Multi& m = TheMulti();
    int running = 0;
    curl_multi_perform(m.handle, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Impl* r = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
        // Finish frees the easy handle and with it the validity of msg, so the result code is
        // passed by value and msg is not read again.
        if (r) Finish(*r, msg->data.result);
    }
}

void WebRequest::WaitForActivity(int timeoutMs) {
    if (NoneActive()) return;
    Multi& m = TheMulti();
    curl_multi_poll(m.handle, nullptr, 0, timeoutMs, nullptr);
}

std::size_t WebRequest::InFlight() { return theMulti ? theMulti->active.size() : 0; }

bool IsHttpUrl(const std::string& url) {
    // Scheme case-insensitively, then a non-empty host before any path, query or fragment.
    auto starts = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    std::size_t hostStart = 0;
    if (starts("https://"))
        hostStart = 8;
    else if (starts("http://"))
        hostStart = 7;
    else
        return false;
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string_view authority(url.data() + hostStart,
                               (hostEnd == std::string::npos ? url.size() : hostEnd) - hostStart);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty() || authority.front() == ':') return false;
    // Refuses spaces and control characters anywhere in the address, not just in the host. Bytes
    // above 0x7f pass.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

}  // namespace engine

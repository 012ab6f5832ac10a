#include "engine/web_request.h"

namespace engine {
struct WebRequest::Impl {
    std::string url, error, body;
    Options options;
};
WebRequest::WebRequest(std::string url, Options options, bool)
    : impl_(std::make_unique<Impl>()) {
    impl_->url = std::move(url);
    impl_->options = std::move(options);
}
WebRequest::~WebRequest() = default;
std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(options), false));
}
std::shared_ptr<WebRequest> WebRequest::Head(std::string url, Options options) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(options), true));
}
std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return Get(std::move(url), Options{}); }
std::shared_ptr<WebRequest> WebRequest::Head(std::string url) { return Head(std::move(url), Options{}); }
void WebRequest::Send() {}
void WebRequest::Abort() {}
bool WebRequest::IsDone() const { return true; }
float WebRequest::DownloadProgress() const { return 0; }
WebRequest::Result WebRequest::GetResult() const { return Result::ConnectionError; }
long WebRequest::ResponseCode() const { return 0; }
const std::string& WebRequest::Error() const { return impl_->error; }
const std::string& WebRequest::Body() const { return impl_->body; }
const std::string& WebRequest::Url() const { return impl_->url; }
void WebRequest::PollAll() {}
bool IsHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace engine

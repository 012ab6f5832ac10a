// Stand-in for the store's in-app review service. A client requests a review flow (completes
// with review information or an error code) and launches it (completes with an empty result or
// an error code). Completions are delivered in the frame loop on the main thread, never inside
// the call that started the operation, after a delay in engine time, so runs are deterministic
// under the simulated clock. Settings make either step fail.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace adsdk::review {

enum class ReviewErrorCode {
    NoError,
    ServiceUnavailable,
    StoreNotFound,
    InvalidRequest,
    InternalError,
};
const char* ErrorName(ReviewErrorCode code);

struct ReviewInfo {
    long long id = 0;
    std::string ToString() const;
};

// The launch's result carries nothing: whether the dialog was shown is the service's business.
struct ReviewLaunchResult {
    std::string ToString() const;
};

// One asynchronous operation; Completed runs the handler once, in a later frame.
template <class T> class ReviewOperation {
public:
    using Handler = std::function<void(const ReviewOperation&)>;
    bool IsDone() const { return done_; }
    ReviewErrorCode Error() const { return error_; }
    const T& Result() const { return result_; }
    void Completed(Handler handler) { handler_ = std::move(handler); }

    // Called by the service when the operation ends.
    void Complete(ReviewErrorCode error, T result) {
        done_ = true;
        error_ = error;
        result_ = std::move(result);
        if (auto handler = std::move(handler_)) handler(*this);
    }

private:
    bool done_ = false;
    ReviewErrorCode error_ = ReviewErrorCode::NoError;
    T result_{};
    Handler handler_;
};

class ReviewClient {
public:
    // A new client of the service; main thread, with a running engine.
    static std::shared_ptr<ReviewClient> Create();

    std::shared_ptr<ReviewOperation<ReviewInfo>> RequestReviewFlow();
    std::shared_ptr<ReviewOperation<ReviewLaunchResult>> LaunchReviewFlow(const ReviewInfo& info);

private:
    ReviewClient() = default;
};

// Simulation settings and counters; reset when the engine goes.
struct ReviewServiceSettings {
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    ReviewErrorCode launchError = ReviewErrorCode::NoError;
    float requestSeconds = 0.2f;  // until the review information arrives
    float launchSeconds = 0.5f;   // until the dialog is over
};

class ReviewService {
public:
    static ReviewServiceSettings& Settings();
    static int ClientsCreated();
    static int FlowsLaunched();
    static std::size_t Pending();  // operations not yet completed
};

}  // namespace adsdk::review

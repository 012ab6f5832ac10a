/*
 * Asks the review client for a review flow and, if that succeeds, launches it. The two steps are
 * chained through completion handlers, so the launch starts inside the first handler. Failure of
 * either step is logged and passed to onFailed; success is only logged, so the caller gets no
 * signal for it.
 */
#include "app/install/review_requester.h"

#include "engine/log.h"
#include "platform/adsdk/review/review_service.h"

namespace Maroway::Core::Reviewer {

using adsdk::review::ReviewClient;
using adsdk::review::ReviewErrorCode;
using adsdk::review::ReviewInfo;
using adsdk::review::ReviewLaunchResult;
using adsdk::review::ReviewOperation;

void ReviewRequester::RequestReview(FailedAction onFailed) {
    // The handlers hold the client, so it lives until the request's last step has completed.
    auto client = ReviewClient::Create();
    auto request = client->RequestReviewFlow();
    // onFailed is captured by copy because the handler may run after RequestReview has returned.
    request->Completed([client, onFailed](const ReviewOperation<ReviewInfo>& done) {
        if (done.Error() != ReviewErrorCode::NoError) {
            engine::LogError(std::string("Review flow info error! -> ") +
                             adsdk::review::ErrorName(done.Error()));
            // onFailed may be empty. The return below keeps a failed request from reaching Result
            // and the launch.
            if (onFailed) onFailed(done.Error());
            return;
        }
        const ReviewInfo& info = done.Result();
        engine::LogInfo("Review flow info -> " + info.ToString());
        auto launch = client->LaunchReviewFlow(info);
        launch->Completed([client, onFailed](const ReviewOperation<ReviewLaunchResult>& launched) {
            if (launched.Error() != ReviewErrorCode::NoError) {
                engine::LogError(std::string("Review flow result error! -> ") +
                                 adsdk::review::ErrorName(launched.Error()));
                if (onFailed) onFailed(launched.Error());
                return;
            }
            engine::LogInfo("Review flow result -> " + launched.Result().ToString());
        });
    });
}

}  // namespace Maroway::Core::Reviewer

// Asks the store's in-app review service for its review dialog: fetch the review information,
// then launch the flow with it. Every outcome goes to the debug log; nothing is stored. A caller
// that wants to tell the user of a failed step passes onFailed.
#pragma once

#include <functional>

#include "platform/adsdk/review/review_service.h"

namespace Maroway::Core::Reviewer {

class ReviewRequester {
public:
    using FailedAction = std::function<void(adsdk::review::ReviewErrorCode)>;
    ReviewRequester() = delete;
    // Main thread; returns at once, the steps complete in later frames. onFailed runs once, with
    // the error, when either step fails.
    static void RequestReview(FailedAction onFailed = {});
};

}  // namespace Maroway::Core::Reviewer

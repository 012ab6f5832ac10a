// Asks the store's in-app review service for its review dialog: fetch the review information,
// then launch the flow with it. Every outcome goes to the debug log; nothing is shown or stored.
#pragma once

namespace Maroway::Core::Reviewer {

class ReviewRequester {
public:
    ReviewRequester() = delete;
    // Main thread; returns at once, the steps complete in later frames.
    static void RequestReview();
};

}  // namespace Maroway::Core::Reviewer

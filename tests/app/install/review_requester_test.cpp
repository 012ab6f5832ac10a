/*
 * Runs ReviewRequester::RequestReview inside a live engine scene and checks it from outside,
 * through log lines, the failure callback and the ReviewService counters. A test sets any error it
 * wants in ReviewService::Settings(), makes the request, then advances the engine, because the
 * steps progress only as it runs. Settings and counters are reached through static calls rather
 * than the fixture, and the expected counts and ids start afresh in each test.
 */
#include "app/install/review_requester.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/adsdk/review/review_service.h"

namespace {

using adsdk::review::ReviewErrorCode;
using adsdk::review::ReviewService;
using Maroway::Core::Reviewer::ReviewRequester;

class ReviewRequesterTest : public ::testing::Test {
protected:
    ReviewRequesterTest() : engine(engine::EngineOptions{}), capture(engine.GetLog()) {
        engine.StartScene();
    }
    // The log lines of the review request, as "level: text".
    std::vector<std::string> ReviewLines() const {
        std::vector<std::string> out;
        for (auto& line : capture.Lines()) {
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test: a line that mentions "Review flow" further on is dropped.
            if (line.text.rfind("Review flow", 0) != 0) continue;
            out.push_back(
                std::string(line.level == engine::LogLevel::Error ? "error: " : "info: ") +
                line.text);
        }
        return out;
    }
    // Must stay declared before capture: members are built in declaration order, and capture's
    // initialiser calls engine.GetLog().
    engine::Engine engine;
    engine::LogCapture capture;
};

TEST_F(ReviewRequesterTest, SuccessfulRequestAndLaunchWriteTwoInfoLinesInOrder) {
    int failed = 0;
    ReviewRequester::RequestReview([&](ReviewErrorCode) { ++failed; });
    EXPECT_TRUE(ReviewLines().empty()) << "the steps run later, never inside the call";
    engine.RunFor(2.0);
    EXPECT_EQ(ReviewLines(),
              (std::vector<std::string>{"info: Review flow info -> ReviewInfo(id=1)",
                                        "info: Review flow result -> ReviewResult(completed)"}));
    EXPECT_EQ(ReviewService::FlowsLaunched(), 1);
    EXPECT_EQ(ReviewService::Pending(), 0u);
    EXPECT_EQ(failed, 0);
}

// Either step's failure reaches the caller once, with its error.
TEST_F(ReviewRequesterTest, AFailedStepIsHandedToTheCallerOnce) {
    ReviewService::Settings().requestError = ReviewErrorCode::StoreNotFound;
    std::vector<ReviewErrorCode> failures;
    ReviewRequester::RequestReview([&](ReviewErrorCode e) { failures.push_back(e); });
    engine.RunFor(2.0);
    // Cleared so that the second request gets past its first step; otherwise it would fail there
    // again and launchError would never be reached.
    ReviewService::Settings().requestError = ReviewErrorCode::NoError;
    ReviewService::Settings().launchError = ReviewErrorCode::InternalError;
    ReviewRequester::RequestReview([&](ReviewErrorCode e) { failures.push_back(e); });
    engine.RunFor(2.0);
    EXPECT_EQ(failures, (std::vector<ReviewErrorCode>{ReviewErrorCode::StoreNotFound,
                                                      ReviewErrorCode::InternalError}));
}

TEST_F(ReviewRequesterTest, AFailingRequestWritesOneErrorLineAndNeverLaunches) {
    ReviewService::Settings().requestError = ReviewErrorCode::ServiceUnavailable;
    ReviewRequester::RequestReview();
    engine.RunFor(2.0);
    EXPECT_EQ(ReviewLines(),
              std::vector<std::string>{"error: Review flow info error! -> ServiceUnavailable"});
    EXPECT_EQ(ReviewService::FlowsLaunched(), 0);
}

TEST_F(ReviewRequesterTest, AFailingLaunchWritesTheInfoLineThenAnErrorLine) {
    ReviewService::Settings().launchError = ReviewErrorCode::InternalError;
    ReviewRequester::RequestReview();
    engine.RunFor(2.0);
    EXPECT_EQ(ReviewLines(),
              (std::vector<std::string>{"info: Review flow info -> ReviewInfo(id=1)",
                                        "error: Review flow result error! -> InternalError"}));
}

TEST_F(ReviewRequesterTest, TwoPressesMakeTwoClientsAndTwoSeparateRequests) {
    ReviewRequester::RequestReview();
    engine.Frame();
    ReviewRequester::RequestReview();
    engine.RunFor(2.0);
    EXPECT_EQ(ReviewService::ClientsCreated(), 2);
    EXPECT_EQ(ReviewService::FlowsLaunched(), 2);
    // Both info lines come before either result, so the second request gets its info while the
    // first flow is still unfinished; the two overlap rather than queue.
    EXPECT_EQ(ReviewLines(),
              (std::vector<std::string>{"info: Review flow info -> ReviewInfo(id=1)",
                                        "info: Review flow info -> ReviewInfo(id=2)",
                                        "info: Review flow result -> ReviewResult(completed)",
                                        "info: Review flow result -> ReviewResult(completed)"}));
}

}  // namespace

/*
 * Simulates a review service as a list of timed completions kept in one file-wide state. A request
 * or launch fixes its error code at the call, creates an operation and hands Schedule a closure
 * that will complete it. Tick, hooked into the engine's after-routines phase by the first Schedule
 * of a run, later takes the due closures off the list and runs them. Everything goes through
 * Engine::Current(), and the state has no lock, so calls belong on the main thread.
 */
#include "platform/adsdk/review/review_service.h"

#include <vector>

#include "engine/engine.h"
#include "engine/fresh_start.h"

namespace adsdk::review {
namespace {

struct PendingCompletion {
    double dueTime;
    long long issuedFrame;
    std::function<void()> complete;
};

struct State {
    ReviewServiceSettings settings;
    int clients = 0;
    int launches = 0;
    long long nextInfoId = 1;
    std::vector<PendingCompletion> pending;
    engine::Engine* hookedEngine = nullptr;
    int hookId = -1;
};

State state;
// Settings and counters belong to one run of the engine, as they would to one process.
const engine::FreshStart freshStart("adsdk::review", [](engine::Engine&) { state = State{}; });

State& S() { return state; }

// Completes every operation whose time has come, in the order they were issued. Handlers may
// start new operations: those are appended and wait for their own time.
void Tick() {
    auto& engine = engine::Engine::Current();
    const auto& time = engine.GetTime();
    auto& pending = S().pending;
    std::vector<std::function<void()>> due;
    for (std::size_t i = 0; i < pending.size();) {
        // The frame check holds back an operation with zero delay until a later frame than its
        // call. The 1e-9 absorbs rounding in the clock: a launch due at 1.5 completes at
        // 1.4999999995.
        if (pending[i].issuedFrame < time.frameCount && pending[i].dueTime <= time.time + 1e-9) {
            due.push_back(std::move(pending[i].complete));
            // The next entry moves into slot i, so i advances only when nothing was erased.
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Run only after the scan, because a handler that starts an operation appends to pending and
    // could reallocate it mid-loop.
    for (auto& complete : due) engine.GetScene().Guard("review service completion", complete);
}

void Schedule(float seconds, std::function<void()> complete) {
    auto& engine = engine::Engine::Current();
    auto& state = S();
    // Hooks Tick once per engine; a state reset clears hookedEngine, so the next run hooks again.
    if (state.hookedEngine != &engine) {
        state.hookedEngine = &engine;
        state.hookId = engine.AddPhaseHook(engine::Phase::AfterRoutines, Tick);
    }
    state.pending.push_back(
        {engine.GetTime().time + seconds, engine.GetTime().frameCount, std::move(complete)});
}

}  // namespace

const char* ErrorName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError: return "NoError";
        case ReviewErrorCode::ServiceUnavailable: return "ServiceUnavailable";
        case ReviewErrorCode::StoreNotFound: return "StoreNotFound";
        case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
        case ReviewErrorCode::InternalError: return "InternalError";
    }
    return "Unknown";
}

std::string ReviewInfo::ToString() const { return "ReviewInfo(id=" + std::to_string(id) + ")"; }

std::string ReviewLaunchResult::ToString() const { return "ReviewResult(completed)"; }

std::shared_ptr<ReviewClient> ReviewClient::Create() {
    ++S().clients;
    return std::shared_ptr<ReviewClient>(new ReviewClient());
}

std::shared_ptr<ReviewOperation<ReviewInfo>> ReviewClient::RequestReviewFlow() {
    auto op = std::make_shared<ReviewOperation<ReviewInfo>>();
    const auto error = S().settings.requestError;
    ReviewInfo info;
    // Ids start at 1, so a failed request leaves 0, which LaunchReviewFlow rejects.
    if (error == ReviewErrorCode::NoError) info.id = S().nextInfoId++;
    Schedule(S().settings.requestSeconds, [op, error, info] { op->Complete(error, info); });
    return op;
}

std::shared_ptr<ReviewOperation<ReviewLaunchResult>> ReviewClient::LaunchReviewFlow(
    const ReviewInfo& info) {
    auto op = std::make_shared<ReviewOperation<ReviewLaunchResult>>();
    auto error = S().settings.launchError;
    // A configured launch error takes precedence over InvalidRequest.
    if (error == ReviewErrorCode::NoError && info.id == 0) error = ReviewErrorCode::InvalidRequest;
    if (error == ReviewErrorCode::NoError) {
        ++S().launches;
        engine::Engine::Current().Observe("review", "dialog " + info.ToString());
    }
    // The closure shares ownership of op, so the operation completes even if the caller drops it.
    Schedule(S().settings.launchSeconds, [op, error] { op->Complete(error, {}); });
    return op;
}

ReviewServiceSettings& ReviewService::Settings() { return S().settings; }
int ReviewService::ClientsCreated() { return S().clients; }
int ReviewService::FlowsLaunched() { return S().launches; }
// Handlers run by Tick see a count that already excludes the whole due batch.
std::size_t ReviewService::Pending() { return S().pending.size(); }

}  // namespace adsdk::review

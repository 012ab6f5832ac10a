#include "engine/routine.h"

namespace engine {
Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}
Routine::~Routine() {
    if (handle_) handle_.destroy();
}
bool Routine::Done() const { return !handle_ || handle_.done(); }
bool Routine::Step() { return false; }
WaitKind Routine::CurrentWait() const { return WaitKind::None; }
float Routine::CurrentWaitSeconds() const { return 0; }
Routine::Awaiter Routine::operator co_await() && noexcept { return Awaiter{std::move(*this)}; }
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    if (auto c = h.promise().continuation) return c;
    return std::noop_coroutine();
}
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds) noexcept { return {}; }
std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) noexcept { return {}; }
std::suspend_always Routine::promise_type::await_transform(NextFrame) noexcept { return {}; }
Routine::Awaiter Routine::promise_type::await_transform(Routine&& child) noexcept {
    return Awaiter{std::move(child)};
}
bool Routine::Awaiter::await_ready() noexcept { return true; }
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept { return parent; }
void Routine::Awaiter::await_resume() {}
}  // namespace engine

#include "engine/routine.h"

namespace engine {

// A chain of nested routines shares one root promise: the root knows the innermost routine (the
// one to resume next) and what it waits for, so Step is O(1) however deep the nesting.

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    // Destroying the root frame destroys the awaiter it holds, and with it every nested frame.
    if (handle_) handle_.destroy();
}

bool Routine::Done() const { return !handle_ || handle_.done(); }

bool Routine::Step() {
    if (Done()) return false;
    promise_type& root = handle_.promise();
    root.wait = WaitKind::None;
    root.waitSeconds = 0;
    Handle::from_promise(*root.innermost).resume();
    if (!handle_.done()) return true;
    if (root.exception) std::rethrow_exception(std::exchange(root.exception, {}));
    return false;
}

WaitKind Routine::CurrentWait() const { return Done() ? WaitKind::None : handle_.promise().wait; }

float Routine::CurrentWaitSeconds() const { return Done() ? 0 : handle_.promise().waitSeconds; }

Routine::Awaiter Routine::operator co_await() && noexcept { return Awaiter{std::move(*this)}; }

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (!p.continuation) return std::noop_coroutine();
    // Symmetric transfer back into the awaiting routine: it becomes the innermost again.
    p.root->innermost = &Handle::from_address(p.continuation.address()).promise();
    return p.continuation;
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) noexcept {
    root->wait = WaitKind::Seconds;
    root->waitSeconds = w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) noexcept {
    root->wait = WaitKind::EndOfFrame;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) noexcept {
    root->wait = WaitKind::NextFrame;
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(Routine&& child) noexcept {
    return Awaiter{std::move(child)};
}

bool Routine::Awaiter::await_ready() noexcept { return child.Done(); }

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    promise_type& root = *parent.promise().root;
    promise_type& c = child.handle_.promise();
    c.continuation = parent;
    // The child may have been stepped on its own before: re-root its whole chain.
    for (promise_type* p = c.innermost;;
         p = &Handle::from_address(p->continuation.address()).promise()) {
        p->root = &root;
        if (p == &c) break;
    }
    root.innermost = c.innermost;
    // The child's first step runs now, as part of the parent's step.
    return Handle::from_promise(*c.innermost);
}

void Routine::Awaiter::await_resume() {
    if (child.handle_ && child.handle_.promise().exception)
        std::rethrow_exception(std::exchange(child.handle_.promise().exception, {}));
}

}  // namespace engine

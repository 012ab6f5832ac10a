// Routines: C++20 coroutines that the frame loop advances step by step.
//
//   engine::Routine Blink(Image& img) {
//       co_await engine::WaitForSeconds{0.5f};
//       img.color.a = 0;
//       co_await engine::NextFrame{};
//       co_await OtherRoutine();          // runs to its end before Blink resumes
//   }
//
// A Routine is a move-only owner of its coroutine frame: destroying it destroys the frame (and so
// every local of the suspended routine). Exceptions thrown by a step are stored and surface at the
// engine's hook boundary, which logs them at error level.
//
// Threads: routines are started, stepped and destroyed on the main thread only (the frame loop's);
// a frame holds no lock, so a worker that needs a routine started posts to the CrossThreadQueue.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForEndOfFrame {};
struct NextFrame {};

// What the innermost running routine is waiting for after a step.
enum class WaitKind { None, Seconds, EndOfFrame, NextFrame };

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    explicit operator bool() const { return static_cast<bool>(handle_); }
    bool Done() const;

    // Runs one step: resumes the innermost awaited routine until it suspends on a wait or ends.
    // Rethrows an exception escaping the step. Returns true while the routine has steps left.
    bool Step();
    // The wait the routine is suspended on after the last Step (None before the first step).
    WaitKind CurrentWait() const;
    float CurrentWaitSeconds() const;

    // Lets a routine co_await another routine.
    struct Awaiter;
    Awaiter operator co_await() && noexcept;

    struct promise_type {
        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds w) noexcept;
        std::suspend_always await_transform(WaitForEndOfFrame) noexcept;
        std::suspend_always await_transform(NextFrame) noexcept;
        Awaiter await_transform(Routine&& child) noexcept;

        // Bookkeeping shared along a chain of nested routines; the root tracks the innermost.
        promise_type* root = this;
        promise_type* innermost = this;
        std::coroutine_handle<> continuation;
        WaitKind wait = WaitKind::None;
        float waitSeconds = 0;
        std::exception_ptr exception;
    };

private:
    Handle handle_;
};

// Defined outside Routine because it holds a Routine by value.
struct Routine::Awaiter {
    Routine child;  // owned here, so destroying the parent's frame destroys the child's
    bool await_ready() noexcept;
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();  // rethrows the child's exception
};

}  // namespace engine

#pragma once
// Timed routines: C++20 coroutines driven once per frame by the Scheduler.
//
//   Routine Dialog::Pulse() {
//       co_await Wait(1.0f);                   // game seconds (scaled)
//       co_await WaitUnscaled(0.5f);           // real seconds
//       co_await NextFrame();
//       co_await Until([&] { return done; });  // checked once per frame
//       co_await FadeOut();                    // another Routine, run to its end
//   }
//
// A Routine is lazy: nothing runs until the Scheduler starts it (or a running routine awaits
// it); it then runs synchronously up to its first wait. Waits count time from the frame they
// are entered in: the frame that enters a wait adds nothing to it, each later frame adds its
// dt, and the routine resumes on the first frame at which the sum reaches the wait. Time left
// over in that frame is dropped, as in any frame-stepped engine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <utility>

namespace sk {

class Scheduler;

class Routine {
public:
    enum class WaitKind : uint8_t { None, Scaled, Unscaled, Frame, Until };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::coroutine_handle<promise_type> parent;  // the routine awaiting this one
        std::coroutine_handle<promise_type> child;   // the routine this one awaits
        std::exception_ptr error;
        // What the innermost suspended routine waits for.
        WaitKind wait = WaitKind::None;
        double waitFor = 0;    // seconds
        double waited = 0;     // seconds counted so far
        uint64_t enteredFrame = 0;
        std::function<bool()> until;
        const char* name = "";  // the coroutine's function, for error reports

        // The default argument is taken where the coroutine's frame is made: it names the
        // coroutine itself.
        promise_type(std::source_location where = std::source_location::current()) noexcept
            : name(where.function_name()) {}
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            // Hands control back to the awaiting routine, or to whoever resumed the chain.
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto parent = h.promise().parent;
                if (parent) {
                    parent.promise().child = {};
                    return parent;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    [[nodiscard]] bool valid() const { return static_cast<bool>(h_); }
    [[nodiscard]] bool done() const { return !h_ || h_.done(); }
    // Gives up ownership of the frame (the Scheduler takes it).
    [[nodiscard]] Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it at once, up to its first wait, and resumes the awaiting
    // routine when it ends. An exception escaping it is rethrown in the awaiting routine.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().parent = parent;
            child.promise().scheduler = parent.promise().scheduler;
            parent.promise().child = child;
            parent.promise().wait = WaitKind::None;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    Awaiter operator co_await() const& noexcept { return Awaiter{h_}; }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
// The Scheduler's frame number, read when a wait is entered.
uint64_t SchedulerFrame(const Scheduler* s);

struct WaitAwaiter {
    Routine::WaitKind kind;
    double seconds;
    std::function<bool()> until;
    bool await_ready() const { return kind == Routine::WaitKind::Until && until(); }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = kind;
        p.waitFor = seconds;
        p.waited = 0;
        p.enteredFrame = SchedulerFrame(p.scheduler);
        p.until = std::move(until);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Game seconds (scaled by Time::timeScale). A wait of 0 or less resumes on the next frame,
// so a loop around it never stalls a frame.
[[nodiscard]] inline detail::WaitAwaiter Wait(float seconds) {
    return {Routine::WaitKind::Scaled, static_cast<double>(seconds), {}};
}
// Real seconds, unaffected by the time scale (pause screens).
[[nodiscard]] inline detail::WaitAwaiter WaitUnscaled(float seconds) {
    return {Routine::WaitKind::Unscaled, static_cast<double>(seconds), {}};
}
[[nodiscard]] inline detail::WaitAwaiter NextFrame() { return {Routine::WaitKind::Frame, 0, {}}; }
// Checked at once (no suspension when already true), then once per frame.
[[nodiscard]] inline detail::WaitAwaiter Until(std::function<bool()> predicate) {
    return {Routine::WaitKind::Until, 0, std::move(predicate)};
}

}  // namespace sk

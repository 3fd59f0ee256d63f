// Timed sequences: C++20 coroutines that a script starts and the runtime resumes.
// This is the only header that includes <coroutine>; a target whose library has it elsewhere changes this file.
//
// A sequence runs at once when started (Script::startSequence), up to its first wait. Each wait names its clock: wait(s) counts scaled game time
// (it stands still at time scale 0), waitReal(s) counts real time. The runtime samples both clocks once per
// frame and resumes a sequence on the first frame at which its wait has elapsed. A sequence belongs to its
// script's object and ends when that object is deactivated or destroyed. Its waits read the clocks of the runtime that
// started it, whichever other runtime lives at the same time.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
// Older libc++ (the browser build's) keeps the coroutine types in std::experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <exception>
#include <utility>

namespace eng {

struct WaitFor {
    double seconds;
    bool real;
};
inline WaitFor wait(double seconds) { return {seconds, false}; }       // scaled game seconds
inline WaitFor waitReal(double seconds) { return {seconds, true}; }    // real seconds

class Runtime;
// Reads a runtime's clocks (defined in runtime.cpp).
double sequenceClock(const Runtime& owner, bool real);

class Task {
public:
    struct promise_type {
        const Runtime* owner = nullptr;   // the runtime that started the sequence: its clocks time every wait
        double wakeAt = 0;
        bool realClock = false;
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }   // startSequence() runs it
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        auto await_transform(WaitFor w) {
            struct Awaiter {
                promise_type& p;
                WaitFor w;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<>) noexcept {
                    p.realClock = w.real;
                    p.wakeAt = (p.owner ? sequenceClock(*p.owner, w.real) : 0) + w.seconds;
                }
                void await_resume() const noexcept {}
            };
            return Awaiter{*this, w};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    Handle release() { return std::exchange(h_, {}); }   // the runtime takes ownership
private:
    void reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

}  // namespace eng

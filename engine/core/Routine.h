#pragma once
// Waiting routines: C++20 coroutines run step by step on the main thread.
// A component starts one with startRoutine(); the routine belongs to it and ends
// when its object is deactivated or destroyed, when stopped, or when it returns.
//
//     sb::Routine Door::openLater() {
//         co_await sb::waitSeconds(1.5);          // scaled game time (time scale 0 stops it)
//         co_await sb::waitSecondsRealtime(0.2);  // unscaled
//         co_await sb::nextFrame();               // resumes in the next frame's routine step
//         co_await sb::endOfFrame();              // after rendering of this frame
//         co_await sb::waitUntil([this] { return ready; });
//         sb::Result<Reply> r = co_await request;  // an sb::Async<Reply>
//         sb::RoutineHandle h = startRoutine(other());
//         co_await h;                              // until that routine ends
//     }
//
// A routine runs synchronously from startRoutine() up to its first wait. An
// exception escaping it is logged as an error and ends only that routine.
//
// Pitfall (g++ 12): temporaries that own something (a Routine, a lambda capturing
// a shared_ptr, an Async made in place) inside a co_await expression can be
// destroyed twice by that compiler. Make such values named locals first and
// co_await the local, as with `h` above.
//
// Awaiting a callback: an operation that is a routine ending in one callback (the
// game's online operations) is started with callbackResult, which hands the
// callback's value out as an Async for the routine that needs it:
//
//     const sb::Async<bool> answer = sb::callbackResult<bool>(*this, [&](auto reply) {
//         return game::ApiData::CheckUsername(api, name, reply);
//     });
//     const sb::Result<bool> free = co_await answer;  // a named local, as above

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core/Async.h"

namespace sb {

class RoutineScheduler;

// Identifies a started routine; stale once it has ended (versioned slot).
struct RoutineHandle {
    uint32_t index = UINT32_MAX;
    uint32_t version = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

namespace detail {
enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until, External };
}

struct WaitSeconds { double seconds; };
struct WaitSecondsRealtime { double seconds; };
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil { std::function<bool()> condition; };

inline WaitSeconds waitSeconds(double s) { return {s}; }
inline WaitSecondsRealtime waitSecondsRealtime(double s) { return {s}; }
inline NextFrame nextFrame() { return {}; }
inline EndOfFrame endOfFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        RoutineHandle self;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        struct SchedulerAwaiter {
            promise_type& p;
            detail::WaitKind kind;
            double seconds = 0;
            std::function<bool()> condition;
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle) noexcept;
            void await_resume() const noexcept {}
        };
        SchedulerAwaiter await_transform(WaitSeconds w) { return {*this, detail::WaitKind::Seconds, w.seconds}; }
        SchedulerAwaiter await_transform(WaitSecondsRealtime w) {
            return {*this, detail::WaitKind::SecondsRealtime, w.seconds};
        }
        SchedulerAwaiter await_transform(NextFrame) { return {*this, detail::WaitKind::NextFrame}; }
        SchedulerAwaiter await_transform(EndOfFrame) { return {*this, detail::WaitKind::EndOfFrame}; }
        SchedulerAwaiter await_transform(WaitUntil w) {
            return {*this, detail::WaitKind::Until, 0, std::move(w.condition)};
        }

        // Waiting for another routine to end.
        struct RoutineAwaiter {
            promise_type& p;
            RoutineHandle other;
            bool await_ready() const noexcept;
            void await_suspend(Handle) noexcept;
            void await_resume() const noexcept {}
        };
        RoutineAwaiter await_transform(RoutineHandle other) { return {*this, other}; }

        // Waiting for an asynchronous result; resumes on the main thread with it.
        template <class T>
        struct AsyncAwaiter {
            promise_type& p;
            Async<T> async;
            bool await_ready() const noexcept { return !async.valid() || async.done(); }
            void await_suspend(Handle) noexcept;
            Result<T> await_resume() const {
                if (!async.valid()) return Error{"waited for an empty asynchronous result"};
                return async.result();
            }
        };
        template <class T>
        AsyncAwaiter<T> await_transform(Async<T> async) { return {*this, std::move(async)}; }
    };

    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();  // never started
    }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : m_handle(h) {}
    Handle release() { return std::exchange(m_handle, {}); }
    Handle m_handle;
};

namespace detail {
// Parks the routine until resumeExternal() is called (used by AsyncAwaiter).
void parkExternal(RoutineScheduler& s, RoutineHandle h);
// Resumes a parked routine if it is still alive; ignores stale handles.
void resumeExternal(RoutineScheduler& s, RoutineHandle h);
}  // namespace detail

template <class T>
void Routine::promise_type::AsyncAwaiter<T>::await_suspend(Handle) noexcept {
    RoutineScheduler* s = p.scheduler;
    RoutineHandle self = p.self;
    detail::parkExternal(*s, self);
    async.then([s, self](const Result<T>&) { detail::resumeExternal(*s, self); });
}

namespace detail {
// The callback handed to an operation started by callbackResult: the first call
// completes the result; an operation calls back once, so later calls are dropped.
template <class T>
struct CallbackReply {
    AsyncSource<T> source;
    template <class... A>
    void operator()(A&&... value) {
        if (!source.done()) source.complete(Result<T>(T(std::forward<A>(value)...)));
    }
};

// Completes `source` with an error once `operation` has ended without calling back.
template <class T>
Routine failWhenEndedSilent(RoutineHandle operation, AsyncSource<T> source) {
    co_await operation;
    if (!source.done()) source.complete(Error{"the operation ended without calling back"});
}
}  // namespace detail

// Starts the operation that `start` makes, as a routine of `owner` (a Component),
// and returns the value of its one callback as an Async to co_await. `start` gets
// the callback to pass to the operation and returns the operation's Routine.
// Where it is used, engine/core/World.h must be included (it reaches the scheduler).
// - The Async completes with the first call's value, in that call.
// - An operation that returns without calling back (one that reports a failure by
//   silence) completes it with an error as it returns, so the awaiting routine goes
//   on; one that is stopped does so in the next routine step. Only an operation
//   that never ends keeps it waiting: bound such an operation (the web requests
//   have their time-out).
// - The operation ends with its owner like every routine of it, so an awaiter on
//   another object gets the error then. When the awaiting routine ends first (its
//   object deactivated or destroyed), a late call completes the Async for nobody:
//   a stopped waiter is never resumed.
template <class T, class Owner, class Start>
Async<T> callbackResult(Owner& owner, Start&& start) {
    static_assert(!std::is_void_v<T>, "name the type of the value the operation calls back with");
    AsyncSource<T> source;
    Async<T> result = source.async();
    const RoutineHandle operation = owner.startRoutine(std::forward<Start>(start)(detail::CallbackReply<T>{source}));
    if (source.done()) return result;  // it called back before its first wait
    if (!operation) source.complete(Error{"the operation was not started"});
    // A free routine: it must outlive the operation's owner, whose deactivation would
    // otherwise take the watch along and leave an awaiter on another object waiting.
    else owner.world().routines().start(detail::failWhenEndedSilent<T>(operation, source), nullptr);
    return result;
}

}  // namespace sb

#pragma once
// Asynchronous results: a value-or-error that completes later, always on the main
// thread. The producer holds an AsyncSource and completes it once; consumers hold
// Async handles (cheap copies of one shared state), attach callbacks with then(),
// or co_await them inside a routine (see Routine.h).
//
// Contract: complete() and then() are main-thread only. A callback attached after
// completion runs at once, inside then(). Completing twice is a programming error.
// Work done on worker threads reaches the main thread through MainThreadQueue.

#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/Result.h"

namespace sb {

namespace detail {
template <class T>
struct AsyncState {
    std::optional<Result<T>> result;
    std::vector<std::function<void(const Result<T>&)>> callbacks;
};
}  // namespace detail

template <class T>
class Async {
public:
    Async() = default;  // an empty handle: valid() is false

    bool valid() const { return m_state != nullptr; }
    bool done() const { return m_state && m_state->result.has_value(); }
    // Only when done().
    const Result<T>& result() const { assert(done()); return *m_state->result; }

    // Runs fn with the result once it is there (now, if it already is).
    void then(std::function<void(const Result<T>&)> fn) const {
        assert(m_state);
        if (m_state->result) {
            fn(*m_state->result);
            return;
        }
        m_state->callbacks.push_back(std::move(fn));
    }

    // An already completed result (handy for operations that fail at once).
    static Async ready(Result<T> r) {
        Async a;
        a.m_state = std::make_shared<detail::AsyncState<T>>();
        a.m_state->result.emplace(std::move(r));
        return a;
    }

private:
    template <class>
    friend class AsyncSource;
    std::shared_ptr<detail::AsyncState<T>> m_state;  // shared by producer and consumers
};

template <class T>
class AsyncSource {
public:
    AsyncSource() : m_state(std::make_shared<detail::AsyncState<T>>()) {}

    Async<T> async() const {
        Async<T> a;
        a.m_state = m_state;
        return a;
    }
    bool done() const { return m_state->result.has_value(); }

    // Completes the result and runs the callbacks in the order they were attached.
    void complete(Result<T> r) {
        assert(!m_state->result && "an asynchronous result completes once");
        m_state->result.emplace(std::move(r));
        auto callbacks = std::move(m_state->callbacks);  // snapshot: callbacks may attach more
        m_state->callbacks.clear();
        for (auto& fn : callbacks) fn(*m_state->result);
    }

private:
    std::shared_ptr<detail::AsyncState<T>> m_state;
};

// Hands work from worker threads to the main thread. post() is thread-safe; the
// main loop calls drain() once per frame (frame step 4), which runs the posted
// functions in posting order. Functions posted while draining run next frame.
class MainThreadQueue {
public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(fn));
    }
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_pending);
        }
        for (auto& fn : batch) fn();
    }
    bool empty() const {
        std::lock_guard lock(m_mutex);
        return m_pending.empty();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
};

}  // namespace sb

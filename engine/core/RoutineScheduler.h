#pragma once
// Keeps started routines and resumes them at their frame step. Owned by the World.
// Routines live in versioned slots, so handles and wait lists never dangle: a
// stopped routine's frame is destroyed at once (or, if it is the one running, as
// soon as it suspends) and its stale entries are skipped.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace sb {

class Component;
struct Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : m_time(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine up to its first wait. owner may be null (a free routine).
    RoutineHandle start(Routine routine, Component* owner);
    void stop(RoutineHandle h);
    void stopAllOf(Component& owner);
    bool isRunning(RoutineHandle h) const;

    // Frame step 4: routines waiting for a frame, for seconds or for a condition.
    void resumeFrameWaits();
    // Frame step 6: routines waiting for the end of the frame.
    void resumeEndOfFrame();

    size_t count() const { return m_live; }

private:
    friend struct Routine::promise_type;
    friend void detail::parkExternal(RoutineScheduler&, RoutineHandle);
    friend void detail::resumeExternal(RoutineScheduler&, RoutineHandle);

    struct Slot {
        Routine::Handle frame;
        uint32_t version = 0;
        bool used = false;
        bool running = false;
        bool stopRequested = false;
        Component* owner = nullptr;
        Ref<Component> ownerRef;
        detail::WaitKind wait = detail::WaitKind::None;
        double resumeAt = 0;
        std::function<bool()> condition;
        std::vector<RoutineHandle> waiters;  // routines waiting for this one to end
    };

    Slot* slot(RoutineHandle h);
    const Slot* slot(RoutineHandle h) const;
    void resume(RoutineHandle h);
    void finish(RoutineHandle h);  // frees the slot and wakes its waiters
    void suspendOn(RoutineHandle h, detail::WaitKind kind, double seconds, std::function<bool()> condition);
    void addWaiter(RoutineHandle target, RoutineHandle waiter);

    const Time& m_time;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
    // Wait lists hold handles; a stale handle is skipped. Lists filled while a list
    // is being resumed go to the next pass (a frame wait always waits a whole frame).
    std::vector<RoutineHandle> m_frameWaits;   // next frame, seconds, condition
    std::vector<RoutineHandle> m_endOfFrame;
};

}  // namespace sb

/*
 * Runs coroutine routines in versioned slots on behalf of components. start() takes over a frame
 * and resume() runs it to its next co_await, where an awaiter calls suspendOn() to record what it
 * waits for. The handle then sits in the frame list, the end-of-frame list, or, for an external
 * wait, in neither. The two resume passes wake what is due, and finish() frees the slot and wakes
 * the waiters. Routines can start others while they run, so slot pointers are looked up again
 * after user code.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace sb {


// Rethrows to learn the exception's type. Returning normally takes the coroutine to its final
// suspend, so resume() sees done() and finishes it like a routine that returned, waiters included.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an unknown exception");
    }
}

// Runs while the slot is still marked running; resume() clears that mark once control is back from
// the frame.
void Routine::promise_type::SchedulerAwaiter::await_suspend(Handle) noexcept {
    p.scheduler->suspendOn(p.self, kind, seconds, std::move(condition));
}

// An ended, stale or empty handle makes the routine go on without suspending. So does its own
// handle, since a routine waiting for itself could never be woken.
bool Routine::promise_type::RoutineAwaiter::await_ready() const noexcept {
    return !p.scheduler->isRunning(other) || other == p.self;
}

void Routine::promise_type::RoutineAwaiter::await_suspend(Handle) noexcept {
    // An external wait enters no wait list; the entry in the other routine's waiters is what
    // brings this one back.
    p.scheduler->suspendOn(p.self, detail::WaitKind::External, 0, {});
    p.scheduler->addWaiter(other, p.self);
}

namespace detail {
void parkExternal(RoutineScheduler& s, RoutineHandle h) { s.suspendOn(h, WaitKind::External, 0, {}); }

void resumeExternal(RoutineScheduler& s, RoutineHandle h) {
    RoutineScheduler::Slot* slot = s.slot(h);
    // A routine that is running or meanwhile waits for something else is left alone.
    if (slot && !slot->running && slot->wait == WaitKind::External) s.resume(h);
}
}  // namespace detail

// Destroys suspended frames directly instead of through finish(), so no waiter is resumed during
// teardown.
RoutineScheduler::~RoutineScheduler() {
    for (auto& s : m_slots)
        if (s.used && s.frame) s.frame.destroy();
}

// Ending a routine raises its slot's version: after slot 3 ends at version 0, handle {3, 0} gives
// null although the slot may be in use again. The pointer holds only until m_slots grows.
RoutineScheduler::Slot* RoutineScheduler::slot(RoutineHandle h) {
    if (h.index >= m_slots.size()) return nullptr;
    Slot& s = m_slots[h.index];
    return (s.used && s.version == h.version) ? &s : nullptr;
}

const RoutineScheduler::Slot* RoutineScheduler::slot(RoutineHandle h) const {
    return const_cast<RoutineScheduler*>(this)->slot(h);
}

bool RoutineScheduler::isRunning(RoutineHandle h) const { return slot(h) != nullptr; }

RoutineHandle RoutineScheduler::start(Routine routine, Component* owner) {
    Routine::Handle frame = routine.release();
    if (!frame) return {};
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    // The slot's version is left as it is; resetting it would bring old handles back to life.
    Slot& s = m_slots[index];
    s.frame = frame;
    s.used = true;
    s.running = false;
    s.stopRequested = false;
    s.owner = owner;
    s.ownerRef = owner;
    s.wait = detail::WaitKind::None;
    s.condition = nullptr;
    s.waiters.clear();
    ++m_live;
    RoutineHandle h{index, s.version};
    frame.promise().scheduler = this;
    frame.promise().self = h;
    // Registered before the first step, so that a stopAllOf() made during that step finds the
    // routine.
    if (owner) owner->m_routines.push_back(index);
    // The routine may already have ended in here, in which case the returned handle is stale.
    resume(h);
    return h;
}

void RoutineScheduler::resume(RoutineHandle h) {
    Slot* s = slot(h);
    if (!s || s->running) return;
    s->running = true;
    s->wait = detail::WaitKind::None;
    Routine::Handle frame = s->frame;
    frame.resume();
    s = slot(h);  // the vector may have grown while the routine ran
    s->running = false;
    // A stop requested during the step takes effect here, once the frame is suspended and can be
    // destroyed.
    if (frame.done()) {
        finish(h);
    } else if (s->stopRequested) {
        stop(h);
    }
}

void RoutineScheduler::suspendOn(RoutineHandle h, detail::WaitKind kind, double seconds,
                                 std::function<bool()> condition) {
    Slot* s = slot(h);
    if (!s) return;
    s->wait = kind;
    s->condition = std::move(condition);
    // resumeAt holds a frame number for NextFrame and Until, but a time for the two kinds of
    // seconds: waiting 1.5 from time 4.0 stores 5.5.
    s->resumeAt = static_cast<double>(m_time.frameCount);  // the frame it began to wait in
    switch (kind) {
    case detail::WaitKind::Seconds: s->resumeAt = m_time.time + seconds; break;
    case detail::WaitKind::SecondsRealtime: s->resumeAt = m_time.realtimeSinceStartup + seconds; break;
    default: break;
    }
    if (kind == detail::WaitKind::EndOfFrame) m_endOfFrame.push_back(h);
    else if (kind != detail::WaitKind::External) m_frameWaits.push_back(h);
}

void RoutineScheduler::addWaiter(RoutineHandle target, RoutineHandle waiter) {
    if (Slot* t = slot(target)) t->waiters.push_back(waiter);
}

void RoutineScheduler::finish(RoutineHandle h) {
    Slot* s = slot(h);
    if (!s) return;
    s->frame.destroy();
    s->frame = {};
    if (Component* owner = s->ownerRef.get()) std::erase(owner->m_routines, h.index);
    // The slot is released completely before a waiter runs, because a waiter may start a routine
    // that reuses this slot or moves m_slots.
    std::vector<RoutineHandle> waiters = std::move(s->waiters);
    s->waiters.clear();
    s->condition = nullptr;
    s->used = false;
    ++s->version;
    m_free.push_back(h.index);
    --m_live;
    for (RoutineHandle w : waiters) detail::resumeExternal(*this, w);
}

void RoutineScheduler::stop(RoutineHandle h) {
    Slot* s = slot(h);
    if (!s) return;
    if (s->running) {  // it stopped itself (or its object went inactive under it): end at its next wait
        s->stopRequested = true;
        return;
    }
    // Waiters of a stopped routine resume in the next routine step, not in the middle of a stop.
    std::vector<RoutineHandle> waiters = std::move(s->waiters);
    s->waiters.clear();
    for (RoutineHandle w : waiters) {
        if (Slot* ws = slot(w)) {
            ws->wait = detail::WaitKind::NextFrame;
            ws->resumeAt = static_cast<double>(m_time.frameCount);
            m_frameWaits.push_back(w);
        }
    }
    // The waiters were taken out above, so finish() wakes nobody here.
    finish(h);
}

void RoutineScheduler::stopAllOf(Component& owner) {
    // Works on a copy because finish() erases from owner.m_routines during the loop.
    std::vector<uint32_t> indexes = owner.m_routines;
    for (uint32_t i : indexes) stop(RoutineHandle{i, m_slots[i].version});
    owner.m_routines.clear();
}

void RoutineScheduler::resumeFrameWaits() {
    std::vector<RoutineHandle> batch;
    // Waits registered during this pass go to the emptied member list, so the loop cannot chase
    // its own additions.
    batch.swap(m_frameWaits);
    const double frame = static_cast<double>(m_time.frameCount);
    for (RoutineHandle h : batch) {
        Slot* s = slot(h);
        if (!s || s->running) continue;
        bool due = false;
        switch (s->wait) {
        // A wait begun in frame 10 is due from frame 11.
        case detail::WaitKind::NextFrame: due = frame > s->resumeAt; break;
        case detail::WaitKind::Seconds: due = m_time.time + kTimeEpsilon >= s->resumeAt; break;
        case detail::WaitKind::SecondsRealtime: due = m_time.realtimeSinceStartup + kTimeEpsilon >= s->resumeAt; break;
        case detail::WaitKind::Until: {
            if (frame <= s->resumeAt) break;  // first checked in the next frame
            try {
                due = s->condition();
            } catch (const std::exception& e) {
                Log::error(std::string("routine ended by an exception in its wait condition: ") + e.what());
                stop(h);
                continue;
            }
            if (due) s = slot(h);  // the condition may have started routines
            break;
        }
        default: continue;  // waits elsewhere now
        }
        if (due) resume(h);
        else m_frameWaits.push_back(h);
    }
}

void RoutineScheduler::resumeEndOfFrame() {
    std::vector<RoutineHandle> batch;
    batch.swap(m_endOfFrame);
    for (RoutineHandle h : batch) {
        Slot* s = slot(h);
        // There is no frame check here: a routine that waits for the end of frame again is kept
        // for the next call by the swap alone.
        if (s && !s->running && s->wait == detail::WaitKind::EndOfFrame) resume(h);
    }
}

}  // namespace sb

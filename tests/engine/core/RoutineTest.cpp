// Waiting routines: each kind of wait, stopping, exceptions, awaiting a callback.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace {

// A component whose routines write what happened to log, mostly with the frame number, so a test
// can check both the order of resumptions and the frame they fell in.
class Host : public sb::Component {
    SB_COMPONENT(Host)
public:
    std::vector<std::string> log;
    bool flag = false;
    // Tests complete this by hand to decide when awaitAsync goes on.
    sb::AsyncSource<int> source;

    sb::Routine seconds(double s) {
        log.push_back("begin");
        co_await sb::waitSeconds(s);
        log.push_back("seconds@" + std::to_string(world().time().frameCount));
    }
    sb::Routine realtime(double s) {
        co_await sb::waitSecondsRealtime(s);
        log.push_back("realtime@" + std::to_string(world().time().frameCount));
    }
    sb::Routine frames() {
        co_await sb::nextFrame();
        log.push_back("frame@" + std::to_string(world().time().frameCount));
        co_await sb::nextFrame();
        log.push_back("frame@" + std::to_string(world().time().frameCount));
    }
    sb::Routine endOfFrame() {
        co_await sb::endOfFrame();
        log.push_back("eof@" + std::to_string(world().time().frameCount));
    }
    sb::Routine until() {
        co_await sb::waitUntil([this] { return flag; });
        log.push_back("until@" + std::to_string(world().time().frameCount));
    }
    sb::Routine awaitAsync() {
        sb::Result<int> r = co_await source.async();
        log.push_back(r ? "async=" + std::to_string(*r) : "async-error=" + r.error().message);
    }
    sb::Routine child() {
        co_await sb::waitSeconds(0.05);
        log.push_back("child-done");
    }
    sb::Routine parent() {
        // The child is started as a routine of its own on this host, and the parent waits on the
        // handle that startRoutine returns.
        co_await startRoutine(child());
        log.push_back("parent-done");
    }
    sb::Routine thrower() {
        co_await sb::nextFrame();
        throw std::runtime_error("boom");
    }

    // The shape of an online operation: waits for its request, then calls back with
    // the answer (twice, when asked to misbehave), or ends silent on a negative one.
    sb::AsyncSource<int> request;
    // The callback is taken by value because the routine may suspend before calling it; the copy
    // lives in the coroutine frame until then.
    sb::Routine operation(std::function<void(int)> callback, bool twice) {
        const sb::Async<int> sent = request.async();
        const sb::Result<int> r = co_await sent;
        if (*r < 0) co_return;
        callback(*r);
        if (twice) callback(*r + 1);
    }
    // Awaits the operation of `owner` (this host or another one).
    sb::Routine awaitOperation(Host& owner, bool twice = false) {
        // callbackResult passes in reply, which the operation receives as its callback. The
        // operation belongs to owner, so when owner is another host it can outlive this awaiter,
        // or be stopped while this one still waits.
        const sb::Async<int> answer =
            sb::callbackResult<int>(owner, [&](auto reply) { return owner.operation(reply, twice); });
        const sb::Result<int> r = co_await answer;
        log.push_back(r ? "answer=" + std::to_string(*r) : "no answer: " + r.error().message);
    }
};

// Each test gets a fresh world with one host object. The host pointer is borrowed from the world,
// so it must not be used after the object is destroyed.
class Routines : public ::testing::Test {
protected:
    Routines() { host = world.createObject("host")->addComponent<Host>(); }
    void frames(int n) {
        // A frame is 0.02 seconds of real time, so waits in the tests convert directly: 0.1
        // seconds takes five frames at time scale 1.
        for (int i = 0; i < n; ++i) world.frame(0.02);
    }
    sb::World world;
    Host* host;
};

TEST_F(Routines, WaitSecondsUsesScaledTimeAndTimeScaleZeroStopsIt) {
    host->startRoutine(host->seconds(0.1));
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin"})) << "runs synchronously up to its first wait";
    frames(4);  // t = 0.08
    EXPECT_EQ(host->log.size(), 1u);
    world.time().timeScale = 0;
    frames(10);
    EXPECT_EQ(host->log.size(), 1u);
    world.time().timeScale = 1;
    frames(1);  // t = 0.10
    // Frames keep counting while time stands still: 4 before the stop, 10 during it and 1 after
    // make 15, though only five of them moved scaled time.
    EXPECT_EQ(host->log.back(), "seconds@15");
}

TEST_F(Routines, RealtimeWaitIgnoresTimeScale) {
    world.time().timeScale = 0;
    host->startRoutine(host->realtime(0.1));
    // Five frames of 0.02 add up to 0.1 unscaled seconds, so the wait ends in frame 5 even with
    // the scale at zero.
    frames(5);
    EXPECT_EQ(host->log, (std::vector<std::string>{"realtime@5"}));
}

TEST_F(Routines, NextFrameWaitsAWholeFrameAndEndOfFrameResumesSameFrame) {
    world.frame(0.02);  // frame 1
    // Both routines start between frames 1 and 2, so both first resume in frame 2, the ordinary
    // wait ahead of the end-of-frame one.
    host->startRoutine(host->frames());
    host->startRoutine(host->endOfFrame());
    world.frame(0.02);  // frame 2
    EXPECT_EQ(host->log, (std::vector<std::string>{"frame@2", "eof@2"}));
    world.frame(0.02);
    EXPECT_EQ(host->log.back(), "frame@3");
}

TEST_F(Routines, WaitUntilChecksEachFrame) {
    host->startRoutine(host->until());
    frames(3);
    EXPECT_TRUE(host->log.empty());
    // Setting the flag resumes nothing by itself; the condition is looked at again in the next
    // frame, which is the fourth.
    host->flag = true;
    frames(1);
    EXPECT_EQ(host->log, (std::vector<std::string>{"until@4"}));
}

TEST_F(Routines, AsyncResultResumesWithValue) {
    host->startRoutine(host->awaitAsync());
    frames(2);
    EXPECT_TRUE(host->log.empty());
    // complete() resumes the waiter inside the call, so the log is checked without running another
    // frame.
    host->source.complete(7);
    EXPECT_EQ(host->log, (std::vector<std::string>{"async=7"}));
}

TEST_F(Routines, WaitForAnotherRoutine) {
    host->startRoutine(host->parent());
    frames(2);
    EXPECT_TRUE(host->log.empty());
    // The child's 0.05 seconds are not over at 0.04 but are at 0.06, in the third frame. The
    // parent goes on in that same frame, not one later.
    frames(1);
    EXPECT_EQ(host->log, (std::vector<std::string>{"child-done", "parent-done"}));
}

TEST_F(Routines, DeactivationStopsRoutinesButDisablingDoesNot) {
    host->startRoutine(host->seconds(0.04));
    host->setEnabled(false);
    frames(2);
    EXPECT_EQ(host->log.back(), "seconds@2") << "a disabled component's routine goes on";

    host->startRoutine(host->seconds(0.04));
    // Deactivation drops the routine at once, before any frame runs. Its "begin" was logged at the
    // start and stays the last entry, since activating the object again doesn't bring the routine
    // back.
    host->gameObject().setActive(false);
    EXPECT_EQ(world.routines().count(), 0u);
    host->gameObject().setActive(true);
    frames(5);
    EXPECT_EQ(host->log.back(), "begin") << "a stopped routine never resumes";
}

TEST_F(Routines, StoppedAsyncWaiterIgnoresLateCompletion) {
    host->startRoutine(host->awaitAsync());
    host->gameObject().setActive(false);
    // The source still completes, but its waiter was stopped with the object, so the value reaches
    // nobody.
    host->source.complete(3);
    EXPECT_TRUE(host->log.empty());
}

TEST_F(Routines, DestroyEndsRoutines) {
    host->startRoutine(host->seconds(0.1));
    world.destroy(&host->gameObject());
    frames(1);
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
    sb::LogCapture log;
    // The throwing routine starts first and fails in frame 1, while the other still has to wait
    // until frame 2; reaching its log entry shows that the exception didn't stop the scheduler.
    host->startRoutine(host->thrower());
    host->startRoutine(host->seconds(0.04));
    frames(2);
    EXPECT_TRUE(log.contains("routine ended by an exception: boom"));
    EXPECT_EQ(host->log.back(), "seconds@2");
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, StopRoutineByHandle) {
    sb::RoutineHandle h = host->startRoutine(host->seconds(0.04));
    EXPECT_TRUE(world.routines().isRunning(h));
    host->stopRoutine(h);
    EXPECT_FALSE(world.routines().isRunning(h));
    frames(3);
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin"}));
}

TEST_F(Routines, CallbackResultGivesTheFirstAnswerOrAnErrorWhenTheOperationEndsSilent) {
    struct Case {
        const char* name;
        int answer;
        bool twice;
        bool answeredBeforeStart;  // the operation calls back before its first wait
        const char* logged;
    };
    // A negative answer makes the operation return without calling back. With twice set it calls
    // back with 7 and then 8, and only the 7 may be logged.
    const Case cases[] = {
        {"answer in a later frame", 7, false, false, "answer=7"},
        {"a second call is dropped", 7, true, false, "answer=7"},
        {"answer at once", 5, false, true, "answer=5"},
        {"ends without calling back", -1, false, false, "no answer: the operation ended without calling back"},
        {"ends at once without calling back", -1, false, true, "no answer: the operation ended without calling back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->log.clear();
        // A fresh source for each case; the previous one has already been completed and would no
        // longer keep the operation waiting.
        host->request = {};
        // Completed before anyone awaits it, the source keeps its value, so operation and awaiter
        // both run to the end inside startRoutine.
        if (c.answeredBeforeStart) host->request.complete(c.answer);
        host->startRoutine(host->awaitOperation(*host, c.twice));
        if (!c.answeredBeforeStart) {
            frames(2);
            EXPECT_TRUE(host->log.empty());
            host->request.complete(c.answer);
        }
        EXPECT_EQ(host->log, (std::vector<std::string>{c.logged})) << "resumed in the call that settled it";
        EXPECT_EQ(world.routines().count(), 0u) << "the operation and its watch have ended";
    }
}

TEST_F(Routines, CallbackResultAwaiterEndingFirstLeavesNothingBehind) {
    // The awaiter and the operation on one object, deactivated while waiting.
    host->startRoutine(host->awaitOperation(*host));
    host->gameObject().setActive(false);
    // The awaiter and the operation are gone at once. What remains is the watch that
    // callbackResult adds to notice an operation ending without an answer, and it needs a further
    // frame to finish.
    EXPECT_EQ(world.routines().count(), 1u) << "the operation ends with its owner; its watch ends next";
    host->request.complete(3);
    host->gameObject().setActive(true);
    frames(1);
    EXPECT_EQ(world.routines().count(), 0u);
    EXPECT_TRUE(host->log.empty());

    // The awaiter destroyed while another object's operation goes on and answers.
    Host* other = world.createObject("other")->addComponent<Host>();
    host->request = {};
    host->startRoutine(host->awaitOperation(*other));
    world.destroy(&host->gameObject());
    frames(1);
    EXPECT_EQ(world.routines().count(), 2u) << "the other object's operation and its watch go on";
    // Answering ends the operation and its watch within this call, although the awaiter that
    // wanted the value no longer exists. From the destroy on, only other is used.
    other->request.complete(4);
    EXPECT_EQ(world.routines().count(), 0u);
    frames(1);
}

TEST_F(Routines, CallbackResultOperationStoppedUnderAWaiterReportsNoAnswer) {
    Host* other = world.createObject("other")->addComponent<Host>();
    host->startRoutine(host->awaitOperation(*other));
    // Stopping the operation doesn't resume the waiter directly, unlike an operation that returns
    // by itself. The watch finds out in the next frame and then reports the missing answer.
    other->gameObject().setActive(false);
    EXPECT_TRUE(host->log.empty());
    frames(1);
    EXPECT_EQ(host->log, (std::vector<std::string>{"no answer: the operation ended without calling back"}))
        << "the waiter goes on in the next routine step";
}

}  // namespace

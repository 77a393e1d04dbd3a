/*
 * Records what tests make happen to an object, so they can check it afterwards. Each operation
 * registered by name appends to a public list in call order: most go to the string list as text,
 * while alpha values go to their own list, so count() does not see them.
 */
#pragma once
// A component that records the operations called on its object by name.
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace animtest {

class CallLog : public sb::Component {
    SB_COMPONENT(CallLog)
public:
    static void describe(sb::TypeBuilder<CallLog>& t) {
        t.operation("Step", &CallLog::step)
            .operation("JumpStart", &CallLog::jumpStart)
            .operation("JumpEnd", &CallLog::jumpEnd)
            .operation("SetAlpha", &CallLog::setAlpha)
            .operation("Mark", &CallLog::mark)
            .operation("Interrupt", &CallLog::interrupt);
    }
    std::vector<std::string> calls;
    std::vector<float> alphas;
    std::function<void()> onInterrupt;
    void step(int n) { calls.push_back("Step" + std::to_string(n)); }
    void jumpStart() { calls.push_back("JumpStart"); }
    void jumpEnd() { calls.push_back("JumpEnd"); }
    void setAlpha(float a) { alphas.push_back(a); }
    // The frame number is part of the entry, so an exact match also checks timing: "go" in frame 5
    // becomes "Mark:go@5".
    void mark(std::string s) { calls.push_back("Mark:" + s + "@" + std::to_string(world().time().frameCount)); }
    void interrupt() {
        calls.push_back("Interrupt");
        if (onInterrupt) onInterrupt();
    }
    size_t count(const std::string& c) const { return std::count(calls.begin(), calls.end(), c); }
};

}  // namespace animtest

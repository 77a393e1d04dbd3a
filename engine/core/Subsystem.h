#pragma once
// A service that the main loop drives at fixed points of the frame (physics, web
// requests, content loading, a renderer). Owned by the World (addSubsystem, or
// ensureSubsystem for find-or-add on first use), destroyed after every object, in
// the order added; see World.h for the frame order these hooks take part in. A
// hook may add subsystems: they join from the next frame step on.

namespace sb {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Frame step 2, once per fixed step, after the components' fixed updates:
    // advance simulation by dt and raise its callbacks.
    virtual void fixedStep(double dt) { (void)dt; }
    // Frame step 4, before waiting routines resume: complete finished asynchronous
    // work on the main thread (web replies, loaded content).
    virtual void pump() {}
    // Frame step 6, window builds only: draw the frame.
    virtual void render() {}
};

}  // namespace sb

#pragma once
// Runs game code on behalf of the engine (lifecycle hooks, per-frame hooks, physics
// callbacks): an exception escaping it is logged with the hook, the component's type
// and its object's path, and ends only that call. No exception crosses a frame.

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace sb {

template <class Fn>
void guardedCall(const Component& c, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::error(std::string(hook) + " of " + c.typeInfo().name + " on \"" + c.gameObject().path() +
                   "\" threw: " + e.what());
    } catch (...) {
        Log::error(std::string(hook) + " of " + c.typeInfo().name + " on \"" + c.gameObject().path() +
                   "\" threw an unknown exception");
    }
}

}  // namespace sb

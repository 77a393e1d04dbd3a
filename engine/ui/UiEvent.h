#pragma once
// What a widget does when it is clicked or changes: calls of operations by name on
// scene objects (serialised, copied on instantiate) and listeners set by code (not
// copied). Owned by the widget that fires it.
//
// A call without an argument of its own passes the event's default argument (a
// toggle passes itself as UiToggle*, a slider itself as UiSlider*, a button
// nothing). Only arguments of kind int, float, bool and string are serialised; any
// other (e.g. a component pointer set by a scene builder) is copied as is.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace sb {

struct UiCall {
    Ref<GameObject> target;  // receives sendMessage(operation, argument)
    std::string operation;
    std::any argument;       // empty: the event's default argument
};

class UiEvent {
public:
    // Adds a call of `operation` on every component of `target` that offers it.
    UiEvent& add(GameObject& target, std::string operation, std::any argument = {});
    // Adds a code listener (kept until the widget goes; not copied on instantiate).
    UiEvent& listen(std::function<void()> fn);
    void clear();
    bool empty() const { return calls.empty() && m_listeners.empty(); }

    // Runs the calls, then the listeners, each over a snapshot (they may edit the event).
    void fire(const std::any& defaultArgument = {}) const;

    std::vector<UiCall> calls;

private:
    std::vector<std::function<void()>> m_listeners;
};

template <>
struct FieldTraits<UiCall> {
    static Json toJson(const UiCall& v, const FieldWriter& w);
    static Result<void> fromJson(const Json& j, UiCall& v, FieldReader& r);
    static void copy(const UiCall& src, UiCall& dst, const CloneMap& m);
};

// Serialised as the list of its calls.
template <>
struct FieldTraits<UiEvent> {
    static Json toJson(const UiEvent& v, const FieldWriter& w) { return FieldTraits<std::vector<UiCall>>::toJson(v.calls, w); }
    static Result<void> fromJson(const Json& j, UiEvent& v, FieldReader& r) {
        return FieldTraits<std::vector<UiCall>>::fromJson(j, v.calls, r);
    }
    static void copy(const UiEvent& src, UiEvent& dst, const CloneMap& m) {
        FieldTraits<std::vector<UiCall>>::copy(src.calls, dst.calls, m);
    }
};

}  // namespace sb

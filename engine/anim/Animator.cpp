/*
 * Runs one state machine per layer of an AnimatorController, with parameters choosing the
 * transitions and states sending timed events as messages. The controller is only read; parameter
 * values and each layer's state and time are kept here and set up anew by bind(). Reads, writes
 * and update() go through ensureBound() first, so a changed controller is picked up on the next
 * use. update() steps the layers in order, and all of them share the parameter values. Entering a
 * state or binding raises m_generation, which tells a step in progress that a receiver changed the
 * state.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/EventTimes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sb {

int Animator::stringToHash(std::string_view name) {
    // FNV-1a, 32 bits.
    uint32_t h = 2166136261u;
    // Read as unsigned char, since a negative char would be sign-extended and change the hash of
    // names with bytes above 127.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Ids can be negative (the empty name gives -2128831035), so a caller can't use the sign to
    // mark a missing id.
    return static_cast<int>(h);
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    m_controller = std::move(controller);
    bind();
}

// Const because getters may be the first to need it. It discards every parameter value and puts
// each layer back into its default state.
void Animator::bind() const {
    m_bound = m_controller.get();
    m_values.clear();
    m_hashes.clear();
    m_layers.clear();
    ++m_generation;
    if (!m_bound) return;
    for (const auto& p : m_bound->parameters) {
        // A trigger starts unset whatever default the controller gives it.
        m_values.push_back(p.type == AnimatorParameterType::Trigger ? 0.0f : p.defaultValue);
        m_hashes.push_back(stringToHash(p.name));
    }
    // The final true is justEntered, so events at time 0 of the default state fire on the first
    // step.
    for (const auto& l : m_bound->layers) m_layers.push_back({l.defaultState, 0.0, true});
}

// Compares addresses only; a controller edited in place does not cause a new bind.
void Animator::ensureBound() const {
    if (m_bound != m_controller.get()) bind();
}

// The text itself is the key, so a faulty call repeated every frame logs once per animator, while
// a different mistake is still reported.
void Animator::warnOnce(const std::string& what) const {
    if (!m_warned.insert(what).second) return;
    Log::warning("Animator on \"" + gameObject().path() + "\": " + what);
}

// Finds a parameter by hash; the name serves only to make the warning readable. Returns -1 without
// a warning when there is no controller, and with one when the id is unknown or the kind of write
// is wrong.
int Animator::parameterIndex(int id, std::string_view name, Access mode) const {
    ensureBound();
    if (!m_bound) return -1;
    for (size_t i = 0; i < m_hashes.size(); ++i) {
        if (m_hashes[i] != id) continue;
        const bool isTrigger = m_bound->parameters[i].type == AnimatorParameterType::Trigger;
        // Reads accept every type. A write must match: trigger calls for triggers, value calls for
        // the rest.
        if (mode != Access::Read && (mode == Access::WriteTrigger) != isTrigger) {
            warnOnce("parameter \"" + m_bound->parameters[i].name + "\" is " + (isTrigger ? "a trigger" : "not a trigger") +
                     "; use the matching call");
            return -1;
        }
        return static_cast<int>(i);
    }
    warnOnce("no parameter " + (name.empty() ? "with id " + std::to_string(id) : "\"" + std::string(name) + "\"") +
             "; add it to the controller");
    return -1;
}

// All types are stored as float and brought into their type's form here: an Int given 2.9 becomes
// 2 and -2.9 becomes -2, a Bool given 0.3 becomes 1. Integers beyond 16777216 may lose precision
// on the way.
void Animator::setValue(int id, std::string_view name, float value, bool trigger) {
    const int i = parameterIndex(id, name, trigger ? Access::WriteTrigger : Access::WriteValue);
    if (i < 0) return;
    const auto type = m_bound->parameters[i].type;
    if (type == AnimatorParameterType::Int) value = std::trunc(value);
    if (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger) value = value != 0 ? 1.0f : 0.0f;
    m_values[i] = value;
}

// A missing parameter reads as 0, hence false for getBool().
float Animator::getValue(int id, std::string_view name) const {
    const int i = parameterIndex(id, name, Access::Read);
    return i < 0 ? 0.0f : m_values[i];
}

// The forms by name hash it on every call, so frequent callers can keep the result of
// stringToHash() and use the id forms, whose warnings then show the id.
void Animator::setTrigger(std::string_view name) { setValue(stringToHash(name), name, 1, true); }
void Animator::setTrigger(int id) { setValue(id, {}, 1, true); }
void Animator::resetTrigger(std::string_view name) { setValue(stringToHash(name), name, 0, true); }
void Animator::resetTrigger(int id) { setValue(id, {}, 0, true); }
void Animator::setBool(std::string_view name, bool v) { setValue(stringToHash(name), name, v ? 1.0f : 0.0f, false); }
void Animator::setBool(int id, bool v) { setValue(id, {}, v ? 1.0f : 0.0f, false); }
bool Animator::getBool(std::string_view name) const { return getValue(stringToHash(name), name) != 0; }
bool Animator::getBool(int id) const { return getValue(id, {}) != 0; }
void Animator::setFloat(std::string_view name, float v) { setValue(stringToHash(name), name, v, false); }
void Animator::setFloat(int id, float v) { setValue(id, {}, v, false); }
float Animator::getFloat(std::string_view name) const { return getValue(stringToHash(name), name); }
float Animator::getFloat(int id) const { return getValue(id, {}); }
void Animator::setInteger(std::string_view name, int v) { setValue(stringToHash(name), name, float(v), false); }
void Animator::setInteger(int id, int v) { setValue(id, {}, float(v), false); }
int Animator::getInteger(std::string_view name) const { return static_cast<int>(getValue(stringToHash(name), name)); }
int Animator::getInteger(int id) const { return static_cast<int>(getValue(id, {})); }

// Takes a fraction of the state's length: 0.25 of a 2 s state starts at 0.5 s. Negative values
// start at 0, and a state that doesn't loop can't start beyond its end. The caller must have bound
// the controller and checked both indices.
void Animator::enter(int layer, int state, float normalizedTime) {
    const AnimatorState& st = m_bound->layers[layer].states[state];
    LayerRun& run = m_layers[layer];
    run.state = state;
    run.time = std::max(0.0f, normalizedTime) * st.length;
    if (!st.loop) run.time = std::min<double>(run.time, st.length);
    run.justEntered = true;
    ++m_generation;
}

// Enters the state at once without testing transitions; naming the current state restarts it. A
// bad layer or state name changes nothing.
void Animator::play(std::string_view state, int layer, float normalizedTime) {
    ensureBound();
    if (!m_bound) {
        warnOnce("play(\"" + std::string(state) + "\") without a controller; set one");
        return;
    }
    if (layer < 0 || layer >= static_cast<int>(m_layers.size())) {
        warnOnce("no layer " + std::to_string(layer) + " for play(\"" + std::string(state) + "\")");
        return;
    }
    const int s = m_bound->layers[layer].findState(state);
    if (s < 0) {
        warnOnce("no state \"" + std::string(state) + "\" in layer " + std::to_string(layer) + "; add it to the controller");
        return;
    }
    enter(layer, s, normalizedTime);
}

std::string Animator::currentStateName(int layer) const {
    ensureBound();
    if (!m_bound || layer < 0 || layer >= static_cast<int>(m_layers.size())) return {};
    return m_bound->layers[layer].states[m_layers[layer].state].name;
}

// Counts whole loops, so 5 s in a looping 2 s state gives 2.5. A state without length counts as
// finished.
float Animator::normalizedTime(int layer) const {
    ensureBound();
    if (!m_bound || layer < 0 || layer >= static_cast<int>(m_layers.size())) return 0;
    const AnimatorState& st = m_bound->layers[layer].states[m_layers[layer].state];
    if (st.length <= 0) return 1;
    return static_cast<float>(m_layers[layer].time / st.length);
}

int Animator::layerCount() const {
    ensureBound();
    return static_cast<int>(m_layers.size());
}

// All conditions must hold. An empty list holds at once, which leaves such a transition to its
// exit time, if it has one.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        const float v = m_values[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v != 0; break;
            case AnimatorConditionMode::IfNot: ok = v == 0; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// The first enable keeps the parameters set before it; later ones reset everything unless
// m_keepStateOnDisable is set.
void Animator::onEnable() {
    if (m_wasDisabled && !m_keepStateOnDisable) bind();
    m_wasDisabled = true;  // any later enable follows a disable
}

// Takes at most one transition, then advances whichever state the layer is in by the full dt.
void Animator::stepLayer(int li, double dt) {
    const AnimatorLayer& layer = m_bound->layers[li];
    LayerRun& run = m_layers[li];

    // 1. Transitions: any state first, then the current state's.
    for (int pass = 0; pass < 2; ++pass) {
        bool taken = false;
        for (const auto& t : layer.transitions) {
            // Pass 0 looks only at any-state transitions (from < 0), pass 1 only at the others, so
            // the former win even when listed later.
            if ((pass == 0) != (t.from < 0)) continue;
            if (pass == 1 && t.from != run.state) continue;
            // Without this, an any-state transition whose condition stays true would restart its
            // own target on every update.
            if (pass == 0 && t.to == run.state && !t.canTransitionToSelf) continue;
            if (t.hasExitTime) {
                const AnimatorState& cur = layer.states[run.state];
                // run.time is not wrapped, so an exit time of 0.75 stays met in later loops: at n
                // = 1.2 the transition may go although the loop itself is at 0.2.
                const double n = cur.length > 0 ? run.time / cur.length : 1.0;
                if (n < t.exitTime) continue;
            }
            if (!conditionsHold(t)) continue;
            // Triggers are used up only by a transition that is really taken. The values are
            // shared, so the layers stepped after this one no longer see them.
            for (const auto& c : t.conditions)
                if (m_bound->parameters[c.parameter].type == AnimatorParameterType::Trigger) m_values[c.parameter] = 0;
            enter(li, t.to, t.offset);
            taken = true;
            break;
        }
        if (taken) break;
    }

    // 2. Advance and fire the events passed.
    const AnimatorState& st = layer.states[run.state];
    // After a transition this is the offset enter() set, not the old state's time.
    const double from = run.time;
    double to = from + dt * st.speed;
    if (!st.loop) to = std::min<double>(to, st.length);
    if (to < from) to = from;  // no backwards playback
    // Lets an event lying exactly on the entry time fire; on later steps the previous one has
    // already covered that point.
    const bool includeFrom = run.justEntered;
    run.time = to;
    run.justEntered = false;
    if (st.events.empty()) return;
    std::vector<float> marks;
    marks.reserve(st.events.size());
    for (const auto& e : st.events) marks.push_back(e.time);
    // Read after the transition, so that this step's own enter() doesn't count as a change made by
    // a receiver.
    const uint64_t generation = m_generation;
    detail::visitCrossedMarks(marks, from, to, includeFrom, st.loop, st.length, [&](size_t i) {
        // Copy: the receiver may change the controller.
        const AnimationEvent ev = st.events[i];
        gameObject().sendMessage(ev.function, ev.argument.toAny());
        // Ends the remaining events of this step once a receiver has entered a state, rebound the
        // controller or disabled the animator.
        return generation == m_generation && isActiveAndEnabled();
    });
}

void Animator::update() {
    ensureBound();
    if (!m_bound) return;
    const double dt = world().time().deltaTime * m_speed;
    // Kept for comparison only: after a swap in an event, the remaining layers would belong to a
    // different controller.
    const auto* controller = m_bound;
    for (int li = 0; li < static_cast<int>(m_layers.size()); ++li) {
        stepLayer(li, dt);
        // An event may have swapped the controller or switched this animator off.
        if (m_bound != controller || !isActiveAndEnabled()) return;
    }
}

}  // namespace sb

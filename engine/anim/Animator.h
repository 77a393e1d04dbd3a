#pragma once
// Runs an AnimatorController on a scene object: parameters set by game code,
// state machine per layer, events that call operations by name on this object.
// A component; evaluated in its update in scaled time times `speed` (time scale 0
// holds it). Inactive objects are not evaluated, so their events do not fire.
//
// Per frame and layer: the first transition whose conditions hold is taken (any-state
// transitions first, then the current state's, each in list order); triggers it
// tested are consumed. Then the state's time advances and every event whose time
// was passed fires once: once per pass for looping states, once in all for others
// (which hold at their end). A state entered (by a transition or play()) fires an
// event at its entry time on its first step. If an event changes the state or
// deactivates the object, the rest of that layer's events of that step are skipped.
//
// Parameters and states unknown to the controller are content errors: logged once
// per name as a warning, the call does nothing. Re-enabling the object rebinds:
// default states and default parameter values (unless keepStateOnDisable).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace sb {

class Animator : public Component {
    SB_COMPONENT(Animator)
public:
    static void describe(TypeBuilder<Animator>& t) {
        t.field("controller", &Animator::m_controller)
            .field("speed", &Animator::m_speed)
            .field("keepStateOnDisable", &Animator::m_keepStateOnDisable);
        t.operation("SetTrigger", static_cast<void (Animator::*)(std::string)>(&Animator::setTriggerByName));
    }

    // The id of a parameter name, for the int overloads (stable across runs).
    static int stringToHash(std::string_view name);

    const std::shared_ptr<const AnimatorController>& controller() const { return m_controller; }
    // Binds a controller: default states at time 0, default parameter values.
    void setController(std::shared_ptr<const AnimatorController> controller);
    float speed() const { return m_speed; }
    void setSpeed(float s) { m_speed = s; }

    // --- parameters (by name or by stringToHash id) ---
    void setTrigger(std::string_view name);
    void setTrigger(int id);
    void resetTrigger(std::string_view name);
    void resetTrigger(int id);
    void setBool(std::string_view name, bool value);
    void setBool(int id, bool value);
    bool getBool(std::string_view name) const;
    bool getBool(int id) const;
    void setFloat(std::string_view name, float value);
    void setFloat(int id, float value);
    float getFloat(std::string_view name) const;
    float getFloat(int id) const;
    void setInteger(std::string_view name, int value);
    void setInteger(int id, int value);
    int getInteger(std::string_view name) const;
    int getInteger(int id) const;

    // --- states ---
    // Switches `layer` to the named state at the normalised time (0 = its start).
    void play(std::string_view state, int layer = 0, float normalizedTime = 0);
    // Name of the current state of the layer; empty without a controller.
    std::string currentStateName(int layer = 0) const;
    // Time in the current state in lengths: 0.5 halfway; passes 1 for looping states
    // (1.25 is a quarter into the second pass); non-looping ones stop at 1.
    float normalizedTime(int layer = 0) const;
    bool isInState(std::string_view state, int layer = 0) const { return currentStateName(layer) == state; }
    int layerCount() const;

    void onEnable() override;
    void update() override;

private:
    struct LayerRun {
        int state = 0;
        double time = 0;         // seconds into the state, unwrapped for loops
        bool justEntered = true;  // the next step includes marks at `time`
    };
    void bind() const;
    void ensureBound() const;
    // Reads take any parameter; trigger calls need a trigger, value calls a non-trigger.
    enum class Access { Read, WriteTrigger, WriteValue };
    int parameterIndex(int id, std::string_view nameForWarning, Access mode) const;
    void setValue(int id, std::string_view name, float value, bool trigger);
    float getValue(int id, std::string_view name) const;
    void enter(int layer, int state, float normalizedTime);
    bool conditionsHold(const AnimatorTransition& t) const;
    void stepLayer(int layer, double dt);
    void warnOnce(const std::string& what) const;
    void setTriggerByName(std::string name) { setTrigger(name); }

    std::shared_ptr<const AnimatorController> m_controller;
    float m_speed = 1;
    bool m_keepStateOnDisable = false;

    // Runtime (rebuilt by bind()).
    // Runtime, rebuilt by bind() (mutable: readers bind a controller set since).
    mutable const AnimatorController* m_bound = nullptr;
    mutable std::vector<float> m_values;  // one per parameter (bools and triggers 0/1)
    mutable std::vector<int> m_hashes;    // stringToHash of each parameter name
    mutable std::vector<LayerRun> m_layers;
    mutable uint64_t m_generation = 0;    // bumped on every state entry
    bool m_wasDisabled = false;
    mutable std::set<std::string> m_warned;
};

}  // namespace sb

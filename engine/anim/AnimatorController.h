#pragma once
// The data an Animator runs: parameters (trigger, bool, float, int), layers of
// states (length, loop, speed, events at times that call an operation by name on
// the animator's object) and transitions on conditions. Immutable shared data
// (std::shared_ptr<const AnimatorController>): every copy of a character shares it.
//
// JSON form (content):
//   {"parameters": [{"name": "Jumping", "type": "Trigger"}, {"name": "walking", "type": "Bool", "default": false}],
//    "layers": [{"name": "Base", "default": "Run",
//                "states": [{"name": "Run", "length": 0.8, "loop": true,
//                            "events": [{"time": 0.4, "function": "Step", "argument": 1}]}],
//                "transitions": [{"from": "Run", "to": "Jump",
//                                 "conditions": [{"parameter": "Jumping", "mode": "If"}],
//                                 "exitTime": 0.9, "offset": 0}]}]}
// A transition without "from" (or "from": "Any State") leaves any state; with
// "exitTime" (normalised) it also waits for the state to reach that point.
// Transitions switch at once (no blending: nothing is skinned here).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/CallArgument.h"
#include "engine/core/Reflection.h"
#include "engine/core/Result.h"

namespace sb {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimationEvent {
    float time = 0;            // seconds into the state or clip
    std::string function;      // operation called by name on the object
    CallArgument argument;
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = false;
    float speed = 1;
    std::vector<AnimationEvent> events;  // sorted by time
};

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // state index, -1 = any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;          // normalised
    float offset = 0;            // normalised start time in the target
    bool canTransitionToSelf = true;  // any-state transitions only
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    int defaultState = 0;
    std::vector<AnimatorTransition> transitions;  // in priority order
    int findState(std::string_view name) const;   // -1 when absent
};

class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int findParameter(std::string_view name) const;  // -1 when absent

    // Checks names and references; errors name `source`, the item and the fix.
    static Result<std::shared_ptr<const AnimatorController>> fromJson(const Json& j, const std::string& source);
    Json toJson() const;
};

// Animator controller fields: the JSON object above (inline in a prefab) or null.
template <>
struct FieldTraits<std::shared_ptr<const AnimatorController>> {
    static Json toJson(const std::shared_ptr<const AnimatorController>& v, const FieldWriter&);
    static Result<void> fromJson(const Json& j, std::shared_ptr<const AnimatorController>& v, FieldReader& r);
    static void copy(const std::shared_ptr<const AnimatorController>& src, std::shared_ptr<const AnimatorController>& dst,
                     const CloneMap&) {
        dst = src;
    }
};

}  // namespace sb

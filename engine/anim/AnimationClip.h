#pragma once
// A named clip for the AnimationPlayer: float curves over time that drive
// properties of the player's object or its children, and events at times.
//
// A curve names its target by child path ("" = the player's own object) and its
// property: "active" (shown while the value is 0.5 or more), "localPosition.x|y|z",
// "localScale.x|y|z", "localEulerAngles.x|y|z"; any other property name is an
// operation called by name on the target with the float value (a UI panel's
// "SetAlpha" for a fade). Keys are linearly interpolated and held past both ends.
//
// JSON: {"name": "FadeIn", "length": 1, "loop": false,
//        "curves": [{"path": "", "property": "SetAlpha", "keys": [[0, 0], [1, 1]]}],
//        "events": [{"time": 1, "function": "FadeDone"}]}

#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/CallArgument.h"
#include "engine/core/Reflection.h"

namespace sb {

struct Keyframe {
    float time = 0;
    float value = 0;
};

struct AnimationCurve {
    std::string path;      // child path from the player's object; "" for itself
    std::string property;  // see above
    std::vector<Keyframe> keys;  // sorted by time
    float evaluate(float time) const;  // 0 without keys
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  // sorted by time
};

template <>
struct FieldTraits<AnimationClip> {
    static Json toJson(const AnimationClip& v, const FieldWriter&);
    static Result<void> fromJson(const Json& j, AnimationClip& v, FieldReader&);
    static void copy(const AnimationClip& src, AnimationClip& dst, const CloneMap&) { dst = src; }
};

}  // namespace sb

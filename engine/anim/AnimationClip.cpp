/*
 * Samples animation curves and converts clips to and from JSON. fromJson() checks each part as it
 * reads and stops at the first fault, with a message that names the clip once its name is known.
 * It also sorts keys and events by time, and evaluate() relies on that order without checking it,
 * so curves built in code must come sorted as well.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace sb {

// Holds the first and last values outside the keys, and between them blends the two keys around t.
// With keys (0, 0), (1, 1), (3, 5) and t = 2, hi is (3, 5) and lo is (1, 1), which gives 1 + 4 * 1
// / 2 = 3.
float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key strictly later than t. Where two inner keys share a time, lo is
    // therefore the second of them, and the curve jumps to its value at that time.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    // Sorted keys give lo <= t < hi and so a positive span; this keeps keys out of order from
    // dividing by zero.
    if (span <= 0) return hi->value;
    return lo->value + (hi->value - lo->value) * (t - lo->time) / span;
}

Json FieldTraits<AnimationClip>::toJson(const AnimationClip& v, const FieldWriter&) {
    Json curves = Json::array();
    for (const auto& c : v.curves) {
        Json keys = Json::array();
        // A key goes out as a pair, {0.5, 1} as [0.5, 1], which is the form fromJson() demands.
        for (const auto& k : c.keys) keys.push_back(Json::array({k.time, k.value}));
        curves.push_back({{"path", c.path}, {"property", c.property}, {"keys", keys}});
    }
    Json events = Json::array();
    for (const auto& e : v.events)
        events.push_back({{"time", e.time}, {"function", e.function}, {"argument", FieldTraits<CallArgument>::toJson(e.argument, {})}});
    return {{"name", v.name}, {"length", v.length}, {"loop", v.loop}, {"curves", curves}, {"events", events}};
}

Result<void> FieldTraits<AnimationClip>::fromJson(const Json& j, AnimationClip& v, FieldReader& r) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return Error{"a clip is an object with a \"name\", \"length\", \"curves\" and \"events\""};
    // Starts from the defaults, so a field missing from the JSON does not keep what v held before.
    // An error further down leaves v partly filled.
    v = AnimationClip{};
    v.name = j["name"].get<std::string>();
    const std::string where = "clip \"" + v.name + "\": ";
    // Read before the events, whose times are checked against it. Without it the default of 1 s
    // applies, and an event at 1.5 is refused.
    if (j.contains("length")) {
        if (!isNumberFor<float>(j["length"]) || j["length"].get<float>() < 0) return Error{where + "\"length\" must be seconds, 0 or more"};
        v.length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return Error{where + "\"loop\" must be true or false"};
        v.loop = j["loop"].get<bool>();
    }
    if (j.contains("curves")) {
        if (!j["curves"].is_array()) return Error{where + "\"curves\" must be a list"};
        for (const Json& cj : j["curves"]) {
            AnimationCurve c;
            if (!cj.is_object() || !cj.contains("property") || !cj["property"].is_string())
                return Error{where + "each curve needs a \"property\""};
            c.property = cj["property"].get<std::string>();
            if (cj.contains("path")) {
                if (!cj["path"].is_string()) return Error{where + "a curve's \"path\" must be a child path"};
                c.path = cj["path"].get<std::string>();
            }
            if (!cj.contains("keys") || !cj["keys"].is_array())
                return Error{where + "curve \"" + c.property + "\" needs \"keys\": [[time, value], ...]"};
            for (const Json& k : cj["keys"]) {
                if (!k.is_array() || k.size() != 2 || !isNumberFor<float>(k[0]) || !isNumberFor<float>(k[1]))
                    return Error{where + "curve \"" + c.property + "\": each key is [time, value]"};
                c.keys.push_back({k[0].get<float>(), k[1].get<float>()});
            }
            // Stable, so keys with equal times stay in the order written: [1, 0] followed by [1,
            // 5] is a jump from 0 up to 5, and swapping them would change the curve.
            std::stable_sort(c.keys.begin(), c.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
            v.curves.push_back(std::move(c));
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) return Error{where + "\"events\" must be a list"};
        for (const Json& ej : j["events"]) {
            AnimationEvent e;
            if (!ej.is_object() || !ej.contains("function") || !ej["function"].is_string())
                return Error{where + "each event needs a \"function\" (an operation name)"};
            e.function = ej["function"].get<std::string>();
            if (ej.contains("time")) {
                if (!isNumberFor<float>(ej["time"])) return Error{where + "event \"" + e.function + "\": \"time\" must be seconds"};
                e.time = ej["time"].get<float>();
            }
            // Both ends are allowed, so an event may sit exactly on the clip's last moment. One
            // without a time stays at 0, which fits even a clip of length 0.
            if (e.time < 0 || e.time > v.length)
                return Error{where + "event \"" + e.function + "\": \"time\" must lie within the clip's length"};
            if (ej.contains("argument"))
                if (auto ok = FieldTraits<CallArgument>::fromJson(ej["argument"], e.argument, r); !ok)
                    return Error{where + "event \"" + e.function + "\": " + ok.error().message};
            v.events.push_back(std::move(e));
        }
        // Events at the same time keep their order from the JSON.
        std::stable_sort(v.events.begin(), v.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return {};
}

}  // namespace sb

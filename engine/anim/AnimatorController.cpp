/*
 * Turns JSON into the shared, read-only controller and writes it back. Parsing resolves names to
 * indices as it goes, so parameters come first, then the states of a layer, then that layer's
 * default and transitions. The first problem found ends the parse with an error carrying the
 * source and the item's position, and no partly built controller is handed out. Writing does the
 * reverse, turning indices back into names, and relies on the index checks made while parsing. The
 * field traits at the end connect both directions to reflected fields, with JSON null standing for
 * no controller.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <array>

namespace sb {

namespace {

// Position equals enum value: parsing casts an index found here to the enum, and writing indexes
// with the enum. Both tables must keep the order of their enum declarations, so a new enumerator
// needs its name at the same position.
constexpr std::array<std::string_view, 4> kTypeNames = {"Float", "Int", "Bool", "Trigger"};
constexpr std::array<std::string_view, 6> kModeNames = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};

// Linear, case-sensitive search; "Bool" in the type names gives 2, while "bool" gives -1, which
// callers report as an error.
template <size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view n) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == n) return static_cast<int>(i);
    return -1;
}

// Builds the choices for an error text, such as "Float, Int, Bool, Trigger". The explicit
// std::string is needed because a string_view cannot be appended to a character pointer with +.
std::string listOf(auto names) {
    std::string s;
    for (auto n : names) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

// Reads an optional number; false when present and not a number.
bool readNumber(const Json& j, const char* key, float& out) {
    // A missing key or null counts as success and leaves `out` alone, so the struct's default
    // member value stands: a state without "length" keeps 1 second.
    if (!j.contains(key) || j[key].is_null()) return true;
    if (!isNumberFor<float>(j[key])) return false;
    out = j[key].get<float>();
    return true;
}

// Unlike readNumber, null is an error here; only a missing key keeps the default.
bool readBool(const Json& j, const char* key, bool& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_boolean()) return false;
    out = j[key].get<bool>();
    return true;
}

}  // namespace

// The -1 for an absent name doubles as the duplicate test during parsing. Indices stay valid only
// while the order of `states` is unchanged, since transitions and the default state store them.
int AnimatorLayer::findState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// Expected content errors come back as an Error rather than a controller. Each layer is built in a
// local and appended only once its states, default and transitions have passed.
Result<std::shared_ptr<const AnimatorController>> AnimatorController::fromJson(const Json& j, const std::string& source) {
    auto fail = [&](const std::string& where, const std::string& what) {
        // Gives texts such as `source: layer 0 state 2: needs a "name"`. Positions count from 0
        // and are used because the name itself may be what is missing.
        return Error{source + ": " + where + ": " + what};
    };
    if (!j.is_object()) return fail("controller", "expected an object with \"parameters\" and \"layers\"");
    auto c = std::make_shared<AnimatorController>();

    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) return fail("parameters", "expected a list");
        for (size_t i = 0; i < j["parameters"].size(); ++i) {
            const Json& p = j["parameters"][i];
            const std::string where = "parameter " + std::to_string(i);
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
                return fail(where, "needs a \"name\"");
            AnimatorParameter par;
            par.name = p["name"].get<std::string>();
            // A missing type, one that is not a string and an unknown name all become -1, so one
            // message covers the three cases.
            const int type = p.contains("type") && p["type"].is_string() ? indexOf(kTypeNames, p["type"].get<std::string>()) : -1;
            if (type < 0) return fail(where + " \"" + par.name + "\"", "\"type\" must be one of " + listOf(kTypeNames));
            par.type = static_cast<AnimatorParameterType>(type);
            if (p.contains("default")) {
                const Json& d = p["default"];
                // Values of every type are stored as one float, so true becomes 1 and false 0.
                // Without "default" the value stays 0.
                if (d.is_boolean()) par.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                else if (isNumberFor<float>(d)) par.defaultValue = d.get<float>();
                else return fail(where + " \"" + par.name + "\"", "\"default\" must be a number or true/false");
            }
            // Must run before the push, or the parameter would find itself. Unique names matter
            // because conditions refer to parameters by name and the lookup returns the first
            // match.
            if (c->findParameter(par.name) >= 0) return fail(where, "the name \"" + par.name + "\" is used twice");
            c->parameters.push_back(std::move(par));
        }
    }

    // Parameters may be left out, but at least one layer is required, and each layer needs at
    // least one state so that the default index 0 is valid.
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        return fail("layers", "expected a list of at least one layer");
    for (size_t li = 0; li < j["layers"].size(); ++li) {
        const Json& lj = j["layers"][li];
        const std::string lwhere = "layer " + std::to_string(li);
        if (!lj.is_object()) return fail(lwhere, "expected an object");
        AnimatorLayer layer;
        layer.name = lj.value("name", std::string("Layer ") + std::to_string(li));
        if (!lj.contains("states") || !lj["states"].is_array() || lj["states"].empty())
            return fail(lwhere, "\"states\" must list at least one state");
        for (size_t si = 0; si < lj["states"].size(); ++si) {
            const Json& sj = lj["states"][si];
            const std::string swhere = lwhere + " state " + std::to_string(si);
            if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string()) return fail(swhere, "needs a \"name\"");
            AnimatorState st;
            st.name = sj["name"].get<std::string>();
            // Length is read before the events because their times are checked against it. Zero is
            // accepted, and then only events at time 0 fit.
            if (!readNumber(sj, "length", st.length) || st.length < 0)
                return fail(swhere, "\"length\" must be seconds, 0 or more");
            if (!readNumber(sj, "speed", st.speed)) return fail(swhere, "\"speed\" must be a number");
            if (!readBool(sj, "loop", st.loop)) return fail(swhere, "\"loop\" must be true or false");
            if (sj.contains("events")) {
                if (!sj["events"].is_array()) return fail(swhere, "\"events\" must be a list");
                for (const Json& ej : sj["events"]) {
                    AnimationEvent ev;
                    if (!ej.is_object() || !ej.contains("function") || !ej["function"].is_string())
                        return fail(swhere, "each event needs a \"function\" (an operation name)");
                    ev.function = ej["function"].get<std::string>();
                    // Both ends are allowed: with length 0.8, an event at 0 or 0.8 passes and one
                    // at 0.9 is rejected. Without "time" the event sits at 0.
                    if (!readNumber(ej, "time", ev.time) || ev.time < 0 || ev.time > st.length)
                        return fail(swhere + " event \"" + ev.function + "\"", "\"time\" must lie within the state's length");
                    if (ej.contains("argument")) {
                        // Only fills the parameter list; the CallArgument reader ignores it, and
                        // the error gets its location from `fail` instead.
                        FieldReader unused;
                        if (auto ok = FieldTraits<CallArgument>::fromJson(ej["argument"], ev.argument, unused); !ok)
                            return fail(swhere + " event \"" + ev.function + "\"", ok.error().message);
                    }
                    st.events.push_back(std::move(ev));
                }
                // Establishes the time order that the state promises. Stable sorting keeps events
                // at equal times in file order: A at 0.4, B at 0.1, C at 0.4 become B, A, C.
                std::stable_sort(st.events.begin(), st.events.end(),
                                 [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
            }
            if (layer.findState(st.name) >= 0) return fail(swhere, "the name \"" + st.name + "\" is used twice");
            layer.states.push_back(std::move(st));
        }
        // Without "default" the first state is used. Names can be resolved from here on because
        // all states of the layer are already in place, so a transition may also lead to a state
        // listed late.
        if (lj.contains("default")) {
            layer.defaultState = lj["default"].is_string() ? layer.findState(lj["default"].get<std::string>()) : -1;
            if (layer.defaultState < 0) return fail(lwhere, "\"default\" must name one of its states");
        }
        if (lj.contains("transitions")) {
            if (!lj["transitions"].is_array()) return fail(lwhere, "\"transitions\" must be a list");
            for (size_t ti = 0; ti < lj["transitions"].size(); ++ti) {
                const Json& tj = lj["transitions"][ti];
                const std::string twhere = lwhere + " transition " + std::to_string(ti);
                if (!tj.is_object()) return fail(twhere, "expected an object");
                AnimatorTransition tr;
                // Missing, null and "Any State" leave `from` at -1, the marker for any state. A
                // failed lookup also yields -1, so it has to be an error, or a misspelt name would
                // silently match every state.
                if (tj.contains("from") && !tj["from"].is_null() && tj["from"] != "Any State") {
                    tr.from = tj["from"].is_string() ? layer.findState(tj["from"].get<std::string>()) : -1;
                    if (tr.from < 0) return fail(twhere, "\"from\" must name a state of the layer (or be \"Any State\")");
                }
                tr.to = tj.contains("to") && tj["to"].is_string() ? layer.findState(tj["to"].get<std::string>()) : -1;
                if (tr.to < 0) return fail(twhere, "\"to\" must name a state of the layer");
                // Null is tested here since readNumber accepts it too; otherwise a null would
                // switch the exit time on with the default of 1.
                if (tj.contains("exitTime") && !tj["exitTime"].is_null()) {
                    tr.hasExitTime = true;
                    if (!readNumber(tj, "exitTime", tr.exitTime)) return fail(twhere, "\"exitTime\" must be a number or null");
                }
                if (!readNumber(tj, "offset", tr.offset)) return fail(twhere, "\"offset\" must be a number");
                if (!readBool(tj, "canTransitionToSelf", tr.canTransitionToSelf))
                    return fail(twhere, "\"canTransitionToSelf\" must be true or false");
                if (tj.contains("conditions")) {
                    if (!tj["conditions"].is_array()) return fail(twhere, "\"conditions\" must be a list");
                    for (const Json& cj : tj["conditions"]) {
                        AnimatorCondition cond;
                        // A condition that is not an object gets an empty name instead of being
                        // queried for a key, and is then turned down by the checks below.
                        const std::string pname = cj.is_object() ? cj.value("parameter", std::string()) : std::string();
                        cond.parameter = c->findParameter(pname);
                        if (cond.parameter < 0)
                            return fail(twhere, "condition parameter \"" + pname + "\" is not declared under \"parameters\"");
                        const int mode = cj.contains("mode") && cj["mode"].is_string()
                                             ? indexOf(kModeNames, cj["mode"].get<std::string>())
                                             : -1;
                        if (mode < 0) return fail(twhere, "condition \"mode\" must be one of " + listOf(kModeNames));
                        cond.mode = static_cast<AnimatorConditionMode>(mode);
                        if (!readNumber(cj, "threshold", cond.threshold)) return fail(twhere, "\"threshold\" must be a number");
                        // Pairs types with modes: Bool and Trigger take If or IfNot, Float and Int
                        // take the comparisons. Both flags must agree, so a Bool with "Greater"
                        // fails, as does a Float with "If".
                        const auto type = c->parameters[cond.parameter].type;
                        const bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
                        const bool boolMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
                        if (boolish != boolMode)
                            return fail(twhere, "parameter \"" + pname + "\" of type " +
                                                    std::string(kTypeNames[static_cast<int>(type)]) + " cannot use mode " +
                                                    std::string(kModeNames[mode]));
                        // Needed separately, as the pairing test above lets a trigger through with
                        // IfNot.
                        if (type == AnimatorParameterType::Trigger && cond.mode == AnimatorConditionMode::IfNot)
                            return fail(twhere, "a trigger can only be tested with \"If\"");
                        tr.conditions.push_back(cond);
                    }
                }
                // Either one is enough: an exit time alone is valid with an empty condition list.
                if (!tr.hasExitTime && tr.conditions.empty())
                    return fail(twhere, "needs conditions or an \"exitTime\", or it would fire every frame");
                layer.transitions.push_back(std::move(tr));
            }
        }
        c->layers.push_back(std::move(layer));
    }
    // The conversion to a pointer to const happens here, after the last change, so holders receive
    // a controller they can only read.
    return std::shared_ptr<const AnimatorController>(std::move(c));
}

// Writes defaults out explicitly, so the result does not depend on which keys the source had.
// Stored indices are used unchecked: every layer needs a state at its default index, and
// transitions and conditions must point at existing entries.
Json AnimatorController::toJson() const {
    Json j = Json::object();
    Json ps = Json::array();
    for (const auto& p : parameters) {
        Json pj = {{"name", p.name}, {"type", kTypeNames[static_cast<int>(p.type)]}};
        // Written as true or false for Bool and Trigger; the reader turns that back into 1 or 0.
        if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger) pj["default"] = p.defaultValue != 0;
        else pj["default"] = p.defaultValue;
        ps.push_back(pj);
    }
    j["parameters"] = ps;
    Json ls = Json::array();
    for (const auto& l : layers) {
        Json lj = {{"name", l.name}, {"default", l.states[l.defaultState].name}};
        Json ss = Json::array();
        for (const auto& s : l.states) {
            Json sj = {{"name", s.name}, {"length", s.length}, {"loop", s.loop}, {"speed", s.speed}};
            Json es = Json::array();
            for (const auto& e : s.events)
                es.push_back({{"time", e.time}, {"function", e.function}, {"argument", FieldTraits<CallArgument>::toJson(e.argument, {})}});
            sj["events"] = es;
            ss.push_back(sj);
        }
        lj["states"] = ss;
        Json ts = Json::array();
        for (const auto& t : l.transitions) {
            Json tj = Json::object();
            // Mirrors the reader: -1 becomes "Any State", any other index the name of the source
            // state.
            tj["from"] = t.from < 0 ? Json("Any State") : Json(l.states[t.from].name);
            tj["to"] = l.states[t.to].name;
            Json cs = Json::array();
            for (const auto& c : t.conditions)
                cs.push_back({{"parameter", parameters[c.parameter].name},
                              {"mode", kModeNames[static_cast<int>(c.mode)]},
                              {"threshold", c.threshold}});
            tj["conditions"] = cs;
            // Null rather than the unused number, because the reader takes null as having no exit
            // time.
            tj["exitTime"] = t.hasExitTime ? Json(t.exitTime) : Json(nullptr);
            tj["offset"] = t.offset;
            tj["canTransitionToSelf"] = t.canTransitionToSelf;
            ts.push_back(tj);
        }
        lj["transitions"] = ts;
        ls.push_back(lj);
    }
    j["layers"] = ls;
    return j;
}

Json FieldTraits<std::shared_ptr<const AnimatorController>>::toJson(const std::shared_ptr<const AnimatorController>& v,
                                                                    const FieldWriter&) {
    return v ? v->toJson() : Json(nullptr);
}

Result<void> FieldTraits<std::shared_ptr<const AnimatorController>>::fromJson(const Json& j,
                                                                              std::shared_ptr<const AnimatorController>& v,
                                                                              FieldReader& r) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    // The reader's `where` becomes the prefix of error texts. `v` is assigned only after a
    // successful parse, so a failure leaves the previous controller in place.
    auto c = AnimatorController::fromJson(j, r.where);
    if (!c) return c.error();
    v = std::move(c.value());
    return {};
}

}  // namespace sb

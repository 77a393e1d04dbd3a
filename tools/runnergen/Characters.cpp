// The six playable creatures "PLY_<name>": one table row each (colours, body
// measures, which ears, horns, tail and extras, steering and hop), built from the
// shared shapes onto one skeleton of pivots (Body, Head, legs, arms, tail) that the
// keyframed clips move. The animator's states start those clips through animation
// events, so the state machine and the look stay one description.
#include <cmath>

#include "tools/runnergen/Gen.h"

namespace runnergen {

namespace {

enum class Ears { None, Pointy, Round, Long };
enum class Horns { None, Twin, Tuft };
enum class Tail { None, Bushy, Puff, Long, Arrow, Feathers };
enum class Face { Snout, Nose, Muzzle, Beak, Mouth };
enum class Back { None, Spikes, Wings };

struct Creature {
    const char* name;
    glm::vec4 fur, belly, accent;  // main colour, front patch, ears/horns/tail details
    float bodyWidth, bodyHeight;   // the body ball's scale
    float head;                    // head ball diameter
    float legLength, legWidth;
    float armLength;
    Ears ears;
    Horns horns;
    Tail tail;
    Face face;
    Back back;
    float eye;         // eye ball diameter
    float powerForce;  // steering, units per second at full tilt
    float hop;         // jump height in units (the impulse is worked out from it)
};

// clang-format off
const Creature kCreatures[] = {
    // name      fur                       belly                    accent                  bodyW bodyH head  legL  legW  arm   ears         horns        tail            face          back          eye   power hop
    {"Takumo", {1.00f, 0.52f, 0.14f, 1}, {1.00f, 0.93f, 0.80f, 1}, {0.20f, 0.12f, 0.10f, 1}, 0.80f, 0.85f, 0.78f, 0.34f, 0.20f, 0.40f, Ears::Pointy, Horns::None, Tail::Bushy,    Face::Snout,  Back::None,   0.20f, 10.0f, 2.8f},
    {"Koruma", {0.55f, 0.34f, 0.20f, 1}, {0.90f, 0.74f, 0.52f, 1}, {0.15f, 0.10f, 0.08f, 1}, 1.00f, 0.95f, 0.82f, 0.30f, 0.26f, 0.38f, Ears::Round,  Horns::None, Tail::Puff,     Face::Nose,   Back::None,   0.17f,  9.0f, 2.5f},
    {"Merisa", {1.00f, 0.70f, 0.82f, 1}, {1.00f, 1.00f, 1.00f, 1}, {1.00f, 0.45f, 0.62f, 1}, 0.72f, 0.80f, 0.74f, 0.36f, 0.18f, 0.36f, Ears::Long,   Horns::None, Tail::Puff,     Face::Muzzle, Back::None,   0.24f, 10.5f, 3.0f},
    {"Bronto", {0.36f, 0.74f, 0.30f, 1}, {0.98f, 0.88f, 0.42f, 1}, {1.00f, 0.55f, 0.15f, 1}, 0.95f, 0.90f, 0.80f, 0.32f, 0.28f, 0.32f, Ears::None,   Horns::None, Tail::Long,     Face::Mouth,  Back::Spikes, 0.18f,  9.5f, 2.6f},
    {"Fizzel", {0.56f, 0.36f, 0.88f, 1}, {0.84f, 0.76f, 1.00f, 1}, {1.00f, 0.80f, 0.20f, 1}, 0.78f, 0.82f, 0.76f, 0.34f, 0.20f, 0.36f, Ears::None,   Horns::Twin, Tail::Arrow,    Face::Mouth,  Back::Wings,  0.21f, 11.0f, 2.9f},
    {"Pirika", {1.00f, 0.86f, 0.18f, 1}, {1.00f, 0.97f, 0.70f, 1}, {1.00f, 0.50f, 0.10f, 1}, 0.95f, 0.92f, 0.70f, 0.26f, 0.12f, 0.30f, Ears::None,   Horns::Tuft, Tail::Feathers, Face::Beak,   Back::Wings,  0.19f, 10.0f, 2.7f},
};
// clang-format on

constexpr float kGravity = 9.81f;  // the physics world's, so the hop height comes out as set
constexpr int kPlayerLayer = 8;
constexpr float kMagnetRadius = 6;

// --- the animator: states, the ten parameters, and the clips the states start ---

Json curve(const Channel& c) {
    Json keys = Json::array();
    for (auto [t, v] : c.keys) keys.push_back(Json::array({num(t), num(v)}));
    return Json{{"path", c.path}, {"property", c.property}, {"keys", std::move(keys)}};
}

// The channels every clip drives, with their rest values.
const std::vector<std::pair<std::string, std::string>> kChannels = {
    {"", "localPosition.y"},          {"", "localEulerAngles.x"},       {"", "localEulerAngles.z"},
    {"Head", "localEulerAngles.x"},   {"Head", "localEulerAngles.z"},   {"LegL", "localEulerAngles.x"},
    {"LegR", "localEulerAngles.x"},   {"ArmL", "localEulerAngles.x"},   {"ArmR", "localEulerAngles.x"},
    {"ArmL", "localEulerAngles.z"},   {"ArmR", "localEulerAngles.z"},   {"Tail", "localEulerAngles.y"},
};

Json clip(const Pose& p) {
    Json curves = Json::array();
    for (const auto& [path, property] : kChannels) {
        const Channel* set = nullptr;
        for (const Channel& c : p.channels)
            if (c.path == path && c.property == property) set = &c;
        curves.push_back(curve(set ? *set : Channel{path, property, {{0, 0}}}));
    }
    return Json{{"name", p.name}, {"length", num(p.length)}, {"loop", p.loop}, {"curves", std::move(curves)}};
}

using K = std::vector<std::pair<float, float>>;

std::vector<Pose> poses() {
    return {
        {"Idle", 1.6f, true,
         {{"", "localPosition.y", K{{0, 0}, {0.8f, 0.04f}, {1.6f, 0}}},
          {"Head", "localEulerAngles.z", K{{0, -4}, {0.8f, 4}, {1.6f, -4}}},
          {"ArmL", "localEulerAngles.z", K{{0, -8}, {0.8f, -14}, {1.6f, -8}}},
          {"ArmR", "localEulerAngles.z", K{{0, 8}, {0.8f, 14}, {1.6f, 8}}},
          {"Tail", "localEulerAngles.y", K{{0, -12}, {0.8f, 12}, {1.6f, -12}}}}},
        {"Run", 0.4f, true,
         {{"", "localPosition.y", K{{0, 0}, {0.1f, 0.1f}, {0.2f, 0}, {0.3f, 0.1f}, {0.4f, 0}}},
          {"", "localEulerAngles.x", K{{0, 10}}},
          {"", "localEulerAngles.z", K{{0, -3}, {0.2f, 3}, {0.4f, -3}}},
          {"Head", "localEulerAngles.x", K{{0, -6}}},
          {"LegL", "localEulerAngles.x", K{{0, 40}, {0.2f, -40}, {0.4f, 40}}},
          {"LegR", "localEulerAngles.x", K{{0, -40}, {0.2f, 40}, {0.4f, -40}}},
          {"ArmL", "localEulerAngles.x", K{{0, -45}, {0.2f, 45}, {0.4f, -45}}},
          {"ArmR", "localEulerAngles.x", K{{0, 45}, {0.2f, -45}, {0.4f, 45}}},
          {"ArmL", "localEulerAngles.z", K{{0, -12}}},
          {"ArmR", "localEulerAngles.z", K{{0, 12}}},
          {"Tail", "localEulerAngles.y", K{{0, -25}, {0.2f, 25}, {0.4f, -25}}}}},
        {"Jump", 0.6f, false,
         {{"", "localEulerAngles.x", K{{0, 0}, {0.3f, -12}, {0.6f, 0}}},
          {"Head", "localEulerAngles.x", K{{0, -12}}},
          {"LegL", "localEulerAngles.x", K{{0, -50}}},
          {"LegR", "localEulerAngles.x", K{{0, -30}}},
          {"ArmL", "localEulerAngles.z", K{{0, -20}, {0.2f, -140}}},
          {"ArmR", "localEulerAngles.z", K{{0, 20}, {0.2f, 140}}},
          {"Tail", "localEulerAngles.y", K{{0, 0}}}}},
        {"Hit", 0.5f, false,
         {{"", "localPosition.y", K{{0, 0}, {0.12f, 0.25f}, {0.3f, 0}}},
          {"", "localEulerAngles.x", K{{0, 0}, {0.1f, -28}, {0.5f, 0}}},
          {"Head", "localEulerAngles.z", K{{0, 0}, {0.1f, 16}, {0.2f, -16}, {0.3f, 10}, {0.5f, 0}}},
          {"ArmL", "localEulerAngles.z", K{{0, -70}, {0.5f, -12}}},
          {"ArmR", "localEulerAngles.z", K{{0, 70}, {0.5f, 12}}}}},
        {"EndRun", 1.0f, false,
         {{"", "localPosition.y", K{{0, 0}, {0.2f, 0.35f}, {0.6f, 0.25f}}},
          {"", "localEulerAngles.x", K{{0, 0}, {0.6f, -82}}},
          {"Head", "localEulerAngles.z", K{{0, 0}, {0.6f, 12}}},
          {"LegL", "localEulerAngles.x", K{{0, 0}, {0.6f, 30}}},
          {"ArmL", "localEulerAngles.z", K{{0, -20}, {0.6f, -120}}},
          {"ArmR", "localEulerAngles.z", K{{0, 20}, {0.6f, 120}}}}},
        {"TakeOff", 1.4f, false,
         {{"", "localPosition.y", K{{0, 0}, {0.6f, -0.15f}, {1.0f, 0.3f}, {1.4f, 0.2f}}},
          {"", "localEulerAngles.x", K{{0, 0}, {0.6f, 18}, {1.0f, -8}, {1.4f, 20}}},
          {"LegL", "localEulerAngles.x", K{{0, 0}, {0.6f, -30}, {1.0f, 10}}},
          {"LegR", "localEulerAngles.x", K{{0, 0}, {0.6f, -30}, {1.0f, 10}}},
          {"ArmL", "localEulerAngles.z", K{{0, -10}, {0.6f, -40}, {1.0f, -160}}},
          {"ArmR", "localEulerAngles.z", K{{0, 10}, {0.6f, 40}, {1.0f, 160}}}}},
        {"Fly", 1.0f, true,
         {{"", "localPosition.y", K{{0, 0.2f}, {0.5f, 0.4f}, {1.0f, 0.2f}}},
          {"", "localEulerAngles.x", K{{0, 65}}},
          {"", "localEulerAngles.z", K{{0, -4}, {0.5f, 4}, {1.0f, -4}}},
          {"Head", "localEulerAngles.x", K{{0, -45}}},
          {"LegL", "localEulerAngles.x", K{{0, 12}, {0.5f, 20}, {1.0f, 12}}},
          {"LegR", "localEulerAngles.x", K{{0, 20}, {0.5f, 12}, {1.0f, 20}}},
          {"ArmL", "localEulerAngles.x", K{{0, -170}}},
          {"ArmR", "localEulerAngles.x", K{{0, -170}}},
          {"Tail", "localEulerAngles.y", K{{0, -15}, {0.5f, 15}, {1.0f, -15}}}}},
        {"Land", 0.8f, false,
         {{"", "localPosition.y", K{{0, 0.2f}, {0.8f, 0}}},
          {"", "localEulerAngles.x", K{{0, 35}, {0.8f, 0}}},
          {"LegL", "localEulerAngles.x", K{{0, -35}, {0.8f, 0}}},
          {"LegR", "localEulerAngles.x", K{{0, -35}, {0.8f, 0}}},
          {"ArmL", "localEulerAngles.z", K{{0, -90}, {0.8f, -12}}},
          {"ArmR", "localEulerAngles.z", K{{0, 90}, {0.8f, 12}}}}},
        {"BlastTube", 0.6f, true,
         {{"", "localPosition.y", K{{0, 0}, {0.15f, 0.06f}, {0.3f, 0}, {0.45f, 0.06f}, {0.6f, 0}}},
          {"LegL", "localEulerAngles.x", K{{0, 25}, {0.3f, -25}, {0.6f, 25}}},
          {"LegR", "localEulerAngles.x", K{{0, -25}, {0.3f, 25}, {0.6f, -25}}},
          {"ArmL", "localEulerAngles.x", K{{0, -90}}},
          {"ArmR", "localEulerAngles.x", K{{0, -90}}}}},
        {"PushAttack", 0.5f, true,
         {{"", "localEulerAngles.x", K{{0, 14}}},
          {"LegL", "localEulerAngles.x", K{{0, 35}, {0.25f, -35}, {0.5f, 35}}},
          {"LegR", "localEulerAngles.x", K{{0, -35}, {0.25f, 35}, {0.5f, -35}}},
          {"ArmL", "localEulerAngles.x", K{{0, -90}, {0.25f, -60}, {0.5f, -90}}},
          {"ArmR", "localEulerAngles.x", K{{0, -60}, {0.25f, -90}, {0.5f, -60}}}}},
    };
}

Json parameter(const char* name, const char* type) {
    Json p{{"name", name}, {"type", type}};
    if (std::string(type) == "Bool") p["default"] = false;
    return p;
}

Json condition(const char* parameter, const char* mode) { return Json{{"parameter", parameter}, {"mode", mode}}; }

Json transition(const char* from, const char* to, Json conditions, double exitTime = -1) {
    Json t;
    if (from) t["from"] = from;
    t["to"] = to;
    t["conditions"] = std::move(conditions);
    if (exitTime >= 0) t["exitTime"] = num(exitTime);
    if (!from) t["canTransitionToSelf"] = false;
    return t;
}

// When the take-off reaches the jump into the air, the character is lifted to
// flying height by the "SetPlayerToFly" relay on the Model.
constexpr float kTakeOffLiftTime = 1.0f;

Json controller() {
    Json parameters = Json::array({
        parameter("RunningTrigger", "Trigger"), parameter("StartToFlyTrigger", "Trigger"),
        parameter("FlyingTrigger", "Trigger"), parameter("StartToDownTrigger", "Trigger"),
        parameter("HitTrigger", "Trigger"), parameter("EndRun", "Trigger"), parameter("Jumping", "Trigger"),
        parameter("isJumping", "Bool"), parameter("BlastTubeMode", "Bool"), parameter("PushAttackMode", "Bool"),
    });
    Json states = Json::array();
    for (const Pose& p : poses()) {
        // The state starts its clip on the Model's AnimationPlayer as it is entered
        // (and on every pass of a looping state, which the clip's length matches).
        Json events = Json::array({Json{{"time", 0}, {"function", "Play"}, {"argument", p.name}}});
        if (p.name == "TakeOff")
            events.push_back(Json{{"time", num(kTakeOffLiftTime)}, {"function", "SetPlayerToFly"}});
        states.push_back(Json{{"name", p.name}, {"length", num(p.length)}, {"loop", p.loop}, {"events", events}});
    }
    auto one = [](const char* p, const char* mode = "If") { return Json::array({condition(p, mode)}); };
    Json transitions = Json::array({
        transition(nullptr, "EndRun", one("EndRun")),
        transition(nullptr, "Hit", one("HitTrigger")),
        transition(nullptr, "TakeOff", one("StartToFlyTrigger")),
        transition("Idle", "Run", one("RunningTrigger")),
        transition("Run", "Jump", one("Jumping")),
        transition("Run", "BlastTube", one("BlastTubeMode")),
        transition("Run", "PushAttack", one("PushAttackMode")),
        transition("BlastTube", "Jump", one("Jumping")),
        transition("BlastTube", "Run", one("BlastTubeMode", "IfNot")),
        transition("PushAttack", "Jump", one("Jumping")),
        transition("PushAttack", "Run", one("PushAttackMode", "IfNot")),
        transition("Jump", "Run", one("isJumping", "IfNot")),
        transition("Hit", "Run", Json::array(), 1.0),
        transition("TakeOff", "Fly", one("FlyingTrigger")),
        transition("Fly", "Land", one("StartToDownTrigger")),
        transition("Land", "Run", one("RunningTrigger")),
    });
    return Json{{"parameters", std::move(parameters)},
                {"layers", Json::array({Json{{"name", "Base"},
                                             {"default", "Idle"},
                                             {"states", std::move(states)},
                                             {"transitions", std::move(transitions)}}})}};
}

Json animationPlayer() {
    Json clips = Json::array();
    for (const Pose& p : poses()) clips.push_back(clip(p));
    return component("AnimationPlayer", Json{{"clips", std::move(clips)}, {"clip", "Idle"}, {"playAutomatically", true}});
}

// --- the body ---

struct Palette {
    std::string fur, belly, accent, eyeWhite, pupil, shine, shadow;
};

Node eyes(const Creature& c, const Palette& m, float headRadius) {
    Node face("Eyes");
    for (int side : {-1, 1}) {
        const char* s = side < 0 ? "L" : "R";
        const glm::vec3 at(side * headRadius * 0.38f, headRadius * 0.18f, headRadius * 0.8f);
        Node eye = part(std::string("Eye") + s, meshes::kPebble, m.eyeWhite, at, glm::vec3(c.eye, c.eye * 1.15f, c.eye * 0.6f));
        face.child(std::move(eye));
        face.child(part(std::string("Pupil") + s, meshes::kPebble, m.pupil, at + glm::vec3(0, -0.01f, c.eye * 0.24f),
                        glm::vec3(c.eye * 0.58f, c.eye * 0.7f, c.eye * 0.3f)));
        face.child(part(std::string("Shine") + s, meshes::kPebble, m.shine,
                        at + glm::vec3(side * c.eye * 0.12f, c.eye * 0.18f, c.eye * 0.34f), glm::vec3(c.eye * 0.2f)));
    }
    return face;
}

Node head(const Creature& c, const Palette& m, float y) {
    const float r = c.head / 2;
    Node h("Head");
    h.at({0, y, 0.05f});
    h.child(part("Skull", meshes::kBall, m.fur, {0, 0, 0}, glm::vec3(c.head, c.head * 0.92f, c.head * 0.9f)));
    h.child(eyes(c, m, r));
    switch (c.face) {
        case Face::Snout:
            h.child(part("Snout", meshes::kBall, m.belly, {0, -r * 0.3f, r * 0.75f}, {r * 0.7f, r * 0.5f, r * 0.8f}));
            h.child(part("Nose", meshes::kPebble, m.accent, {0, -r * 0.18f, r * 1.12f}, glm::vec3(r * 0.22f)));
            break;
        case Face::Nose:
            h.child(part("Snout", meshes::kBall, m.belly, {0, -r * 0.3f, r * 0.72f}, {r * 0.8f, r * 0.55f, r * 0.6f}));
            h.child(part("Nose", meshes::kPebble, m.accent, {0, -r * 0.15f, r * 1.0f}, {r * 0.36f, r * 0.26f, r * 0.24f}));
            break;
        case Face::Muzzle:
            h.child(part("Muzzle", meshes::kBall, m.belly, {0, -r * 0.35f, r * 0.7f}, {r * 0.75f, r * 0.45f, r * 0.5f}));
            h.child(part("Nose", meshes::kPebble, m.accent, {0, -r * 0.2f, r * 0.94f}, {r * 0.2f, r * 0.14f, r * 0.12f}));
            break;
        case Face::Beak:
            h.child(part("Beak", meshes::kCone, m.accent, {0, -r * 0.2f, r * 0.8f}, {r * 0.45f, r * 0.7f, r * 0.35f}, {90, 0, 0}));
            break;
        case Face::Mouth:
            h.child(part("Snout", meshes::kBall, m.fur, {0, -r * 0.35f, r * 0.6f}, {r * 1.1f, r * 0.6f, r * 0.8f}));
            h.child(part("Smile", meshes::kPebble, m.accent, {0, -r * 0.42f, r * 0.98f}, {r * 0.6f, r * 0.08f, r * 0.1f}));
            break;
    }
    switch (c.ears) {
        case Ears::Pointy:
            for (int s : {-1, 1}) {
                Node ear = part(s < 0 ? "EarL" : "EarR", meshes::kCone, m.fur, {s * r * 0.55f, r * 0.6f, -r * 0.05f},
                                {r * 0.55f, r * 0.9f, r * 0.3f}, {0, 0, -s * 18.0f});
                ear.child(part("Inside", meshes::kCone, m.accent, {0, 0.05f, 0.08f}, {0.6f, 0.7f, 0.5f}));
                h.child(std::move(ear));
            }
            break;
        case Ears::Round:
            for (int s : {-1, 1}) {
                Node ear = part(s < 0 ? "EarL" : "EarR", meshes::kBall, m.fur, {s * r * 0.7f, r * 0.72f, -r * 0.1f},
                                {r * 0.55f, r * 0.55f, r * 0.25f});
                ear.child(part("Inside", meshes::kPebble, m.belly, {0, 0, 0.2f}, {0.6f, 0.6f, 0.5f}));
                h.child(std::move(ear));
            }
            break;
        case Ears::Long:
            for (int s : {-1, 1}) {
                Node ear = part(s < 0 ? "EarL" : "EarR", meshes::kBall, m.fur, {s * r * 0.35f, r * 1.35f, -r * 0.1f},
                                {r * 0.42f, r * 1.6f, r * 0.22f}, {0, 0, -s * 10.0f});
                ear.child(part("Inside", meshes::kPebble, m.accent, {0, 0, 0.25f}, {0.55f, 0.8f, 0.5f}));
                h.child(std::move(ear));
            }
            break;
        case Ears::None: break;
    }
    switch (c.horns) {
        case Horns::Twin:
            for (int s : {-1, 1})
                h.child(part(s < 0 ? "HornL" : "HornR", meshes::kCone, m.accent, {s * r * 0.45f, r * 0.7f, 0},
                             {r * 0.36f, r * 1.0f, r * 0.36f}, {-15, 0, -s * 22.0f}));
            break;
        case Horns::Tuft:
            for (int i = 0; i < 3; ++i)
                h.child(part("Tuft" + std::to_string(i), meshes::kCone, m.accent, {0, r * 0.85f, -r * 0.2f + i * r * 0.2f},
                             {r * 0.18f, r * 0.6f, r * 0.18f}, {-30.0f + 30.0f * i, 0, 0}));
            break;
        case Horns::None: break;
    }
    return h;
}

Node tail(const Creature& c, const Palette& m, float y) {
    Node t("Tail");
    t.at({0, y, -c.bodyWidth * 0.42f});
    switch (c.tail) {
        case Tail::Bushy:
            t.child(part("Brush", meshes::kBall, m.fur, {0, 0.25f, -0.35f}, {0.36f, 0.36f, 0.8f}, {-35, 0, 0}));
            t.child(part("Tip", meshes::kBall, m.belly, {0, 0.5f, -0.68f}, {0.22f, 0.22f, 0.3f}, {-35, 0, 0}));
            break;
        case Tail::Puff: t.child(part("Puff", meshes::kBall, m.belly, {0, 0, -0.05f}, glm::vec3(0.26f))); break;
        case Tail::Long:
            t.child(part("Base", meshes::kCone, m.fur, {0, -0.05f, 0.05f}, {0.42f, 0.9f, 0.34f}, {-100, 0, 0}));
            break;
        case Tail::Arrow:
            t.child(part("Whip", meshes::kTube, m.fur, {0, 0, 0}, {0.08f, 0.7f, 0.08f}, {-120, 0, 0}));
            t.child(part("Point", meshes::kCone, m.accent, {0, 0.35f, -0.6f}, {0.24f, 0.3f, 0.08f}, {-120, 0, 0}));
            break;
        case Tail::Feathers:
            for (int i = -1; i <= 1; ++i)
                t.child(part("Feather" + std::to_string(i + 1), meshes::kBall, m.accent, {i * 0.1f, 0.12f, -0.1f},
                             {0.12f, 0.4f, 0.06f}, {-50, float(i) * 25.0f, 0}));
            break;
        case Tail::None: break;
    }
    return t;
}

Node limb(const std::string& name, const std::string& material, const glm::vec3& pivot, float length, float width,
          const std::string& endMaterial) {
    Node l(name);
    l.at(pivot);
    l.child(part("Limb", meshes::kBall, material, {0, -length / 2, 0}, {width, length + width * 0.5f, width}));
    l.child(part("End", meshes::kPebble, endMaterial, {0, -length + width * 0.2f, width * 0.2f},
                 {width * 1.2f, width * 0.6f, width * 1.5f}));
    return l;
}

// The creature's look: the Model's children (body, head, legs, arms, tail) and measures.
CreatureLooks looks(const Creature& c, Output& out) {
    const std::string base = std::string("Characters/") + c.name + "/";
    const Palette m{out.material(base + "Fur", c.fur),
                    out.material(base + "Belly", c.belly),
                    out.material(base + "Accent", c.accent),
                    out.material("Characters/EyeWhite", {1, 1, 1, 1}),
                    out.material("Characters/Pupil", {0.06f, 0.05f, 0.1f, 1}),
                    out.material("Characters/Shine", {1, 1, 1, 1}),
                    out.material("Characters/Shadow", {0.05f, 0.05f, 0.1f, 0.45f})};

    const float hip = c.legLength;
    const float bodyY = hip + c.bodyHeight * 0.42f;
    const float headY = hip + c.bodyHeight * 0.8f + c.head * 0.42f;
    const float top = headY + c.head * 0.46f;

    Node body("Body");
    body.at({0, bodyY, 0});
    body.child(part("Torso", meshes::kBall, m.fur, {0, 0, 0}, {c.bodyWidth, c.bodyHeight, c.bodyWidth * 0.88f}));
    body.child(part("Belly", meshes::kBall, m.belly, {0, -c.bodyHeight * 0.05f, c.bodyWidth * 0.2f},
                    {c.bodyWidth * 0.7f, c.bodyHeight * 0.75f, c.bodyWidth * 0.55f}));
    if (c.back == Back::Spikes)
        for (int i = 0; i < 4; ++i) {
            // Along the spine, from the top of the back down towards the tail, each
            // standing out square from the body.
            const float a = glm::radians(15.0f + 25.0f * i);
            body.child(part("Spike" + std::to_string(i), meshes::kCone, m.accent,
                            {0, c.bodyHeight * 0.46f * std::cos(a), -c.bodyWidth * 0.42f * std::sin(a)},
                            {0.2f, 0.34f, 0.12f}, {-glm::degrees(a), 0, 0}));
        }
    if (c.back == Back::Wings)
        for (int s : {-1, 1})
            body.child(part(s < 0 ? "WingL" : "WingR", meshes::kBall, m.accent,
                            {s * c.bodyWidth * 0.45f, c.bodyHeight * 0.15f, -c.bodyWidth * 0.3f}, {0.12f, 0.42f, 0.32f},
                            {-20, 0, -s * 35.0f}));

    CreatureLooks l{c.name, {}, m.shadow, c.bodyWidth, top};
    l.parts.push_back(std::move(body));
    l.parts.push_back(head(c, m, headY));
    const std::string& legs = c.face == Face::Beak ? m.accent : m.fur;  // a bird stands on orange legs
    l.parts.push_back(limb("LegL", legs, {-c.bodyWidth * 0.24f, hip, 0}, hip, c.legWidth, legs));
    l.parts.push_back(limb("LegR", legs, {c.bodyWidth * 0.24f, hip, 0}, hip, c.legWidth, legs));
    const float shoulder = hip + c.bodyHeight * 0.68f;
    l.parts.push_back(
        limb("ArmL", m.fur, {-c.bodyWidth * 0.46f, shoulder, 0.04f}, c.armLength, c.legWidth * 0.8f, m.belly)
            .rot({0, 0, -12}));
    l.parts.push_back(
        limb("ArmR", m.fur, {c.bodyWidth * 0.46f, shoulder, 0.04f}, c.armLength, c.legWidth * 0.8f, m.belly)
            .rot({0, 0, 12}));
    l.parts.push_back(tail(c, m, hip + c.bodyHeight * 0.25f));
    return l;
}

Node character(const Creature& c, Output& out) {
    CreatureLooks l = looks(c, out);
    const float top = l.height;

    Node magnet("Magnet");
    magnet.hidden().onLayer(kPlayerLayer).at({0, 1, 0}).add(sphereCollider(kMagnetRadius, {0, 0, 0}, true));
    magnet.add(component("MagnetDetector"));

    Node model("Model");
    model.add(component("Animator", Json{{"controller", controller()}}))
        .add(component("PlayerAnimationsTriggers"))
        .add(animationPlayer());
    // The magnet sits after the head, where the run's lookups expect it.
    for (size_t i = 0; i < l.parts.size(); ++i) {
        model.child(std::move(l.parts[i]));
        if (i == 1) model.child(std::move(magnet));
    }

    const float radius = std::max(0.4f, c.bodyWidth * 0.5f);
    const float height = std::max(top, 2 * radius + 0.1f);
    const float jumpImpulse = std::sqrt(2 * kGravity * c.hop);  // mass 1: the impulse is the take-off speed

    Node root(std::string("PLY_") + c.name);
    root.tagged("Player").onLayer(kPlayerLayer);
    root.add(rigidbody(1, true, false, true))
        .add(capsuleCollider(radius, height, {0, height / 2, 0}))
        .add(component("PlayerMove", Json{{"powerForce", num(c.powerForce)},
                                          {"jumpForce", num(jumpImpulse)},
                                          {"bazookaSpawner", runnergen::ref("BazookaSpawner")}}));
    root.child(std::move(model));
    root.child(Node("BazookaSpawner").at({0, 1.2f, 1}));
    Node shadow("BlobShadow");
    shadow.at({0, 0.03f, 0})
        .add(component("BlobShadow", Json{{"size", num(c.bodyWidth * 1.4f)}}))
        .add(renderer(meshes::kDisc, l.shadowMaterial));
    root.child(std::move(shadow));
    return root;
}

}  // namespace

void addCharacters(Output& out) {
    for (const Creature& c : kCreatures) out.prefab("characters", character(c, out));
}

std::vector<CreatureLooks> creatureLooks(Output& out) {
    std::vector<CreatureLooks> all;
    for (const Creature& c : kCreatures) all.push_back(looks(c, out));
    return all;
}

Json poseClip(const Pose& p) { return clip(p); }

std::vector<Pose> runPoses() { return poses(); }

}  // namespace runnergen

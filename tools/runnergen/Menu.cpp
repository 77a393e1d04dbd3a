// The main menu's little world (packs/menu): the warm room "MenuRoom" and the play
// corner "MenuPlayroom" (the room manager's two areas), the green park "MenuPark",
// and the six menu characters "M_TAKUMO" ... "M_PIRIKA", the run's creatures with
// the menu's components instead of the runner's.
//
// A zone is a round coloured pad with a big sign a child can read without words
// (a mirror for the friends, a notice board for the daily missions, a speaker for
// the sound, a card album, a park gate, a house door, a trophy), in the colour of its
// shortcut in the room's icon menu. Its object carries the tag "Interactions", a
// trigger volume, OnTriggerObjects, and as first child the glowing ring that shows
// while the character stands there. Zones sit on layer 2, which the greeting ray
// passes through.
#include <cmath>
#include <string>
#include <vector>

#include "tools/runnergen/Gen.h"

namespace runnergen {

namespace {

// Only the zone's root node gets this layer; the Highlight and Sign nodes below it keep Node's
// default layer 0.
constexpr int kZoneLayer = 2;
// Output::prefab writes to the "runner" pack unless told otherwise, so every out.prefab call here
// has to pass this name.
constexpr const char* kPack = "menu";

// --- the menu characters ---

using K = std::vector<std::pair<float, float>>;

// The menu's own poses: an unhurried walk and the greeting wave ("Intro").
std::vector<Pose> menuPoses() {
    // Looping channels must end on the value they start with, or the pose jumps at the wrap: LegL
    // goes 28, -28, 28 over 0.7 s. Each arm swings against the leg on its side, and the body rises
    // twice per cycle, halfway between the leg extremes. The path "" is the Model itself. A single
    // key holds a constant angle, and channels left out, such as Head in Walk, rest at 0.
    return {
        {"Walk", 0.7f, true,
         {{"", "localPosition.y", K{{0, 0}, {0.175f, 0.06f}, {0.35f, 0}, {0.525f, 0.06f}, {0.7f, 0}}},
          {"", "localEulerAngles.z", K{{0, -3}, {0.35f, 3}, {0.7f, -3}}},
          {"LegL", "localEulerAngles.x", K{{0, 28}, {0.35f, -28}, {0.7f, 28}}},
          {"LegR", "localEulerAngles.x", K{{0, -28}, {0.35f, 28}, {0.7f, -28}}},
          {"ArmL", "localEulerAngles.x", K{{0, -25}, {0.35f, 25}, {0.7f, -25}}},
          {"ArmR", "localEulerAngles.x", K{{0, 25}, {0.35f, -25}, {0.7f, 25}}},
          {"ArmL", "localEulerAngles.z", K{{0, -10}}},
          {"ArmR", "localEulerAngles.z", K{{0, 10}}},
          {"Tail", "localEulerAngles.y", K{{0, -15}, {0.35f, 15}, {0.7f, -15}}}}},
        {"Intro", 2.0f, false,
         {{"", "localPosition.y", K{{0, 0}, {0.2f, 0.3f}, {0.4f, 0}, {2.0f, 0}}},
          {"Head", "localEulerAngles.z", K{{0, 0}, {0.6f, 10}, {1.0f, -10}, {1.4f, 10}, {2.0f, 0}}},
          {"ArmR", "localEulerAngles.z", K{{0, 12}, {0.3f, 150}, {0.6f, 120}, {0.9f, 160}, {1.2f, 120},
                                               {1.5f, 160}, {2.0f, 12}}},
          {"ArmL", "localEulerAngles.z", K{{0, -12}, {0.3f, -30}, {1.7f, -30}, {2.0f, -12}}},
          {"Tail", "localEulerAngles.y", K{{0, -30}, {0.25f, 30}, {0.5f, -30}, {0.75f, 30}, {1.0f, 0}}}}},
    };
}

// Builds one state per clip of menuAnimationPlayer(). On entry, at time 0, a state's event calls
// "Play" with the state's own name, so state names and clip names have to stay equal.
Json menuController() {
    Json states = Json::array();
    for (const char* name : {"Idle", "Walk", "Intro"}) {
        // Has to agree with the loop flags in menuPoses(): Walk repeats, while Intro plays once
        // and leaves through its exit transition.
        const bool loop = std::string(name) != "Intro";
        // Lengths are repeated by hand: 0.7 and 2.0 are those of Walk and Intro in menuPoses(), so
        // change both places together. The Idle clip itself comes from runPoses().
        const float length = std::string(name) == "Idle" ? 1.6f : std::string(name) == "Walk" ? 0.7f : 2.0f;
        states.push_back(Json{{"name", name},
                              {"length", num(length)},
                              {"loop", loop},
                              {"events", Json::array({Json{{"time", 0}, {"function", "Play"}, {"argument", name}}})}});
    }
    // Makes a transition with a single condition on the "walking" parameter: mode "If" needs it
    // true, "IfNot" needs it false.
    auto when = [](const char* from, const char* to, const char* mode) {
        return Json{{"from", from}, {"to", to}, {"conditions", Json::array({Json{{"parameter", "walking"}, {"mode", mode}}})}};
    };
    // Intro has no condition, just exitTime 1, so it falls back to Idle once it has played
    // through. No transition leads into Intro; it has to be started by name from outside the
    // controller.
    Json transitions = Json::array({when("Idle", "Walk", "If"), when("Walk", "Idle", "IfNot"),
                                    Json{{"from", "Intro"}, {"to", "Idle"}, {"conditions", Json::array()}, {"exitTime", 1}}});
    // "walking" starts false and the default state is Idle, so a fresh character stands still
    // until the parameter is set.
    return Json{{"parameters", Json::array({Json{{"name", "walking"}, {"type", "Bool"}, {"default", false}}})},
                {"layers", Json::array({Json{{"name", "Base"},
                                             {"default", "Idle"},
                                             {"states", std::move(states)},
                                             {"transitions", std::move(transitions)}}})}};
}

// Gathers the three clips the controller's states name: Idle is picked out of the run's poses,
// Walk and Intro are the menu's own. If runPoses() no longer had an "Idle", nothing would complain
// here, yet the default clip below would name a clip that isn't in the list.
Json menuAnimationPlayer() {
    Json clips = Json::array();
    for (const Pose& p : runPoses())
        if (p.name == "Idle") clips.push_back(poseClip(p));
    for (const Pose& p : menuPoses()) clips.push_back(poseClip(p));
    return component("AnimationPlayer", Json{{"clips", std::move(clips)}, {"clip", "Idle"}, {"playAutomatically", true}});
}

// Works on its own copy of the string. The cast to unsigned char matters because std::toupper is
// undefined for negative values, which a plain char can hold.
std::string upper(std::string s) {
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

void addMenuCharacters(Output& out) {
    // The reference is not const because the parts are moved out of each look below; name,
    // shadowMaterial and bodyWidth stay intact and are read afterwards.
    for (CreatureLooks& l : creatureLooks(out)) {
        Node model("Model");
        // Both components sit on the Model, not on the root, because the clips' channel paths ("",
        // "LegL", "Head") are relative to the Model.
        model.add(component("Animator", Json{{"controller", menuController()}})).add(menuAnimationPlayer());
        for (Node& p : l.parts) model.child(std::move(p));
        // The prefab's name is built from the creature's name: "Takumo" becomes "M_TAKUMO".
        Node root("M_" + upper(l.name));
        root.add(component("TamanCharacterMessage"));
        root.child(std::move(model));
        // The shadow hangs on the root beside the Model, so it stays on the ground when Walk bobs
        // or Intro hops the Model 0.3 up. The disc is 1 across at scale 1, so it ends up 1.4 body
        // widths wide.
        root.child(part("Shadow", meshes::kDisc, l.shadowMaterial, {0, 0.02f, 0}, glm::vec3(l.bodyWidth * 1.4f, 1, l.bodyWidth * 1.4f)));
        out.prefab("characters", root, kPack);
    }
}

// --- the room's pieces ---

struct Palette {
    // Resource paths of materials, not colours. palette() fills these by position, so a new field
    // needs its material at the same place in that list; a forgotten last one would compile and
    // leave an empty path.
    std::string floor, rug, rugEdge, wall, wallTrim, window, frame, wood, cushion, leaf, pot, white, dark, gold;
};

Palette palette(Output& out) {
    // white and dark are registered under Characters/ instead of Menu/. Output refuses a second,
    // different file at one path, so any other registration of those two must use exactly these
    // colours.
    return {out.material("Menu/Floor", {0.86f, 0.64f, 0.42f, 1}),    out.material("Menu/Rug", {1.0f, 0.78f, 0.45f, 1}),
            out.material("Menu/RugEdge", {0.95f, 0.45f, 0.35f, 1}), out.material("Menu/Wall", {1.0f, 0.90f, 0.74f, 1}),
            out.material("Menu/WallTrim", {0.96f, 0.66f, 0.48f, 1}), out.material("Menu/Window", {0.62f, 0.86f, 1.0f, 1}),
            out.material("Menu/Frame", {1, 1, 1, 1}),                out.material("Menu/Wood", {0.66f, 0.42f, 0.24f, 1}),
            out.material("Menu/Cushion", {0.48f, 0.72f, 0.95f, 1}),  out.material("Menu/Leaf", {0.30f, 0.72f, 0.30f, 1}),
            out.material("Menu/Pot", {0.90f, 0.45f, 0.30f, 1}),      out.material("Characters/EyeWhite", {1, 1, 1, 1}),
            out.material("Characters/Pupil", {0.06f, 0.05f, 0.1f, 1}), out.material("Menu/Gold", {1.0f, 0.80f, 0.15f, 1})};
}

// A zone: its number, the panel a tap opens while the icon menu is open, where it
// stands, its colour and its sign.
struct Zone {
    // Chooses the sign in sign(), becomes part of the object's name and is handed to
    // OnTriggerObjects.
    int id;
    // Not interchangeable with id: Cards has id 4 and altID 5, while 5 is the id of Park.
    int altID;
    // Also names the two materials, "Menu/Zone<name>" and "Menu/Glow<name>". Friends and Home are
    // each placed in two prefabs, which works because both uses give the same colour and so the
    // same files.
    const char* name;
    // Centre of the pad on the ground, relative to the root of the room or park.
    glm::vec3 at;
    // Colour of the pad and of parts of the sign; zone() also derives the lighter glow from it.
    glm::vec4 colour;
};

// The zones' colours match their shortcuts in the room's icon menu (MenuRoom.cpp).
constexpr glm::vec4 kFriends{1.00f, 0.55f, 0.20f, 1}, kDaily{0.25f, 0.60f, 0.95f, 1}, kSound{0.55f, 0.45f, 0.85f, 1},
    kCards{0.95f, 0.45f, 0.70f, 1}, kPark{0.35f, 0.75f, 0.30f, 1}, kHome{1.00f, 0.72f, 0.20f, 1},
    kBest{0.95f, 0.75f, 0.15f, 1};

// Builds the sign for z.id; `colour` is the path of the zone's own material. Details are placed at
// negative z because the viewer looks in from that side. Boxes and balls are centred on their
// position, while tubes and cones start at it and grow upwards.
Node sign(const Zone& z, const std::string& colour, const Palette& m) {
    Node s("Sign");
    // The pad has a radius of 1.1, so 0.9 puts the sign at its back edge and leaves the front free
    // to stand on.
    s.at({0, 0, 0.9f});
    switch (z.id) {
        case 1:  // friends: a tall mirror with two eyes looking out
            s.child(part("Frame", meshes::kBlock, colour, {0, 1.4f, 0}, {1.4f, 2.4f, 0.2f}));
            // Its front face lies at z -0.145, ahead of the frame's at -0.1; flush faces would
            // flicker.
            s.child(part("Glass", meshes::kBlock, m.window, {0, 1.4f, -0.12f}, {1.1f, 2.0f, 0.05f}));
            s.child(part("EyeL", meshes::kBall, m.white, {-0.22f, 1.75f, -0.18f}, glm::vec3(0.3f)));
            s.child(part("EyeR", meshes::kBall, m.white, {0.22f, 1.75f, -0.18f}, glm::vec3(0.3f)));
            // A ball's scale is its diameter, so the eye reaches forward to z -0.33 and the pupil
            // to -0.37. Moved back much further, the pupil would vanish inside the white.
            s.child(part("PupilL", meshes::kBall, m.dark, {-0.22f, 1.72f, -0.3f}, glm::vec3(0.14f)));
            s.child(part("PupilR", meshes::kBall, m.dark, {0.22f, 1.72f, -0.3f}, glm::vec3(0.14f)));
            break;
        case 2:  // daily missions: a notice board with three ticked notes
            s.child(part("Board", meshes::kBlock, m.wood, {0, 1.5f, 0}, {1.8f, 1.3f, 0.15f}));
            s.child(part("LegL", meshes::kBlock, m.wood, {-0.7f, 0.45f, 0}, {0.12f, 0.9f, 0.12f}));
            s.child(part("LegR", meshes::kBlock, m.wood, {0.7f, 0.45f, 0}, {0.12f, 0.9f, 0.12f}));
            // Notes stand at x -0.55, 0 and 0.55; the middle one hangs 0.12 higher and takes the
            // zone's colour.
            for (int i = 0; i < 3; ++i)
                s.child(part("Note" + std::to_string(i), meshes::kBlock, i == 1 ? colour : m.white,
                             {-0.55f + 0.55f * i, 1.5f + (i % 2) * 0.12f, -0.1f}, {0.42f, 0.5f, 0.04f}));
            break;
        case 3:  // sound: a round speaker
            s.child(part("Box", meshes::kBlock, colour, {0, 0.8f, 0}, {1.1f, 1.6f, 0.9f}));
            // The tube points up by default; turning it -90 degrees about x makes it a flat disc
            // that stands out 0.05 from the front of the box at z -0.45. The tweeter works the
            // same way.
            s.child(part("Cone", meshes::kTube, m.dark, {0, 0.6f, -0.45f}, {0.7f, 0.05f, 0.7f}, {-90, 0, 0}));
            s.child(part("Tweeter", meshes::kTube, m.dark, {0, 1.25f, -0.45f}, {0.32f, 0.05f, 0.32f}, {-90, 0, 0}));
            break;
        case 4:  // cards: a shelf with a fan of big cards
            s.child(part("Shelf", meshes::kBlock, m.wood, {0, 0.5f, 0}, {1.8f, 1.0f, 0.7f}));
            // Tilts run 20, 0, -20 degrees from left to right, so the outer cards lean outwards
            // like a held hand. Here the middle card is the white one.
            for (int i = 0; i < 3; ++i)
                s.child(part("Card" + std::to_string(i), meshes::kBlock, i == 1 ? m.white : colour,
                             {-0.45f + 0.45f * i, 1.45f, 0}, {0.6f, 0.9f, 0.05f}, {0, 0, 20.0f - 20.0f * i}));
            break;
        case 5:  // the park: a green arch with a little tree
        case 6:  // home: the same arch in sunny yellow with a roof
            // The posts leave a gap 1.3 wide and run 0.05 up into the top beam, so no slit shows
            // between them.
            s.child(part("PostL", meshes::kBlock, colour, {-0.8f, 1.1f, 0}, {0.3f, 2.2f, 0.3f}));
            s.child(part("PostR", meshes::kBlock, colour, {0.8f, 1.1f, 0}, {0.3f, 2.2f, 0.3f}));
            s.child(part("Top", meshes::kBlock, colour, {0, 2.3f, 0}, {2.0f, 0.3f, 0.3f}));
            if (z.id == 5) {
                // Set 0.4 behind the arch so that the tree is seen through it; the crown's
                // underside at 0.8 hides the end of the trunk at 1.0.
                s.child(part("Trunk", meshes::kTube, m.wood, {0, 0, 0.4f}, {0.18f, 1.0f, 0.18f}));
                s.child(part("Crown", meshes::kBall, m.leaf, {0, 1.3f, 0.4f}, glm::vec3(1.0f)));
            } else {
                // A cone's origin is its base, so 2.45 rests it exactly on top of the beam (2.3
                // plus half of 0.3).
                s.child(part("Roof", meshes::kCone, m.rugEdge, {0, 2.45f, 0}, {2.4f, 0.9f, 0.6f}));
            }
            break;
        case 7:  // the best players: a gold trophy on a podium
            // Stacked from the ground: podium to 0.7, foot to 0.95, stem to 1.35. The cup starts
            // at 1.2, so it swallows the stem's end. Changing one height means moving everything
            // above it.
            s.child(part("Podium", meshes::kBlock, m.white, {0, 0.35f, 0}, {1.2f, 0.7f, 1.0f}));
            s.child(part("Foot", meshes::kTube, m.gold, {0, 0.7f, 0}, {0.45f, 0.25f, 0.45f}));
            s.child(part("Stem", meshes::kTube, m.gold, {0, 0.95f, 0}, {0.14f, 0.4f, 0.14f}));
            s.child(part("Cup", meshes::kBall, m.gold, {0, 1.6f, 0}, {0.9f, 0.8f, 0.9f}));
            // The ring mesh lies flat in x-z; 90 degrees about x stands it upright, and the cup
            // covers its inner half.
            s.child(part("HandleL", meshes::kRing, m.gold, {-0.48f, 1.65f, 0}, glm::vec3(0.35f), {90, 0, 0}));
            s.child(part("HandleR", meshes::kRing, m.gold, {0.48f, 1.65f, 0}, glm::vec3(0.35f), {90, 0, 0}));
            break;
        // An id without a case gives an empty Sign; the zone still gets its pad and trigger.
        default: break;
    }
    return s;
}

Node zone(const Zone& z, Output& out, const Palette& m) {
    const std::string colour = out.material(std::string("Menu/Zone") + z.name, z.colour);
    // Each channel is raised by 0.25 and capped at 1: Friends (1.00, 0.55, 0.20) glows as (1.00,
    // 0.80, 0.45). Alpha is 0.85 rather than the pad's 1.
    const std::string glow = out.material(std::string("Menu/Glow") + z.name,
                                          {std::min(1.0f, z.colour.r + 0.25f), std::min(1.0f, z.colour.g + 0.25f),
                                           std::min(1.0f, z.colour.b + 0.25f), 0.85f});
    Node n("Zone" + std::to_string(z.id) + "_" + z.name);
    n.tagged("Interactions").onLayer(kZoneLayer).at(z.at);
    // The volume reaches from the ground to 2.4, and from 0.8 in front of the pad's centre to 1.4
    // behind it, so it takes in the sign as well. It has to stay a trigger, or it would push the
    // character off the pad.
    n.add(boxCollider({2.2f, 2.4f, 2.2f}, {0, 1.2f, 0.3f}, true))
        .add(component("OnTriggerObjects", Json{{"id", z.id}, {"altID", z.altID}}));
    // The highlight first (the zone hides it at wake-up); at scale 1, as the pressed look returns it there.
    Node highlight("Highlight");
    // Ring and beam lie higher than the pad at 0.02 and its edge at 0.03, so the glow covers them
    // while it shows.
    highlight.child(part("Ring", meshes::kRing, glow, {0, 0.08f, 0}, {2.6f, 1.2f, 2.6f}));
    highlight.child(part("Beam", meshes::kTube, glow, {0, 0.05f, 0}, {2.2f, 0.06f, 2.2f}));
    n.child(std::move(highlight));
    // Flat pieces are kept a few hundredths above the floor, whose top is at y 0, to avoid flicker
    // between surfaces at one height.
    n.child(part("Pad", meshes::kDisc, colour, {0, 0.02f, 0}, {2.2f, 1, 2.2f}));
    n.child(part("PadEdge", meshes::kRing, colour, {0, 0.03f, 0}, {2.3f, 0.4f, 2.3f}));
    n.child(sign(z, colour, m));
    return n;
}

// Invisible walls that keep the walker inside a space w x d around the origin.
void bounds(Node& room, float w, float d) {
    // Each wall is 0.5 thick and shifted out by half of that, so its inner face lies exactly on
    // the edge of the space. For w 14, BoundLeft is centred at x -7.25 and covers -7.5 to -7.
    const struct {
        const char* name;
        glm::vec3 at, size;
    } sides[] = {{"BoundBack", {0, 1, d / 2 + 0.25f}, {w, 2, 0.5f}},
                 {"BoundFront", {0, 1, -d / 2 - 0.25f}, {w, 2, 0.5f}},
                 {"BoundLeft", {-w / 2 - 0.25f, 1, 0}, {0.5f, 2, d}},
                 {"BoundRight", {w / 2 + 0.25f, 1, 0}, {0.5f, 2, d}}};
    // The false makes these solid colliders instead of triggers; with no renderer they stay
    // unseen.
    for (const auto& s : sides) room.child(Node(s.name).at(s.at).add(boxCollider(s.size, {0, 0, 0}, false)));
}

// Three walls and a floor around the space w x d; the side towards negative z stays open for the
// viewer. The inner faces lie on the same edges as those of bounds(), so pass both the same w and
// d.
Node walls(const Palette& m, float w, float d, const std::string& wall) {
    Node n("Walls");
    // The extra 0.6 carries the floor under the 0.3 thick walls on both sides.
    n.child(part("Floor", meshes::kBlock, m.floor, {0, -0.1f, 0}, {w + 0.6f, 0.2f, d + 0.6f}));
    n.child(part("Back", meshes::kBlock, wall, {0, 2, d / 2 + 0.15f}, {w + 0.6f, 4, 0.3f}));
    n.child(part("Left", meshes::kBlock, wall, {-w / 2 - 0.15f, 2, 0}, {0.3f, 4, d + 0.6f}));
    n.child(part("Right", meshes::kBlock, wall, {w / 2 + 0.15f, 2, 0}, {0.3f, 4, d + 0.6f}));
    // Centred on the wall's inner face, so half of the 0.1 thickness shows as a ledge.
    n.child(part("TrimBack", meshes::kBlock, m.wallTrim, {0, 0.25f, d / 2}, {w, 0.5f, 0.1f}));
    n.child(part("TrimLeft", meshes::kBlock, m.wallTrim, {-w / 2, 0.25f, 0}, {0.1f, 0.5f, d}));
    n.child(part("TrimRight", meshes::kBlock, m.wallTrim, {w / 2, 0.25f, 0}, {0.1f, 0.5f, d}));
    return n;
}

// `size` scales the parts and their offsets, but not `at`.
Node plant(const std::string& name, const Palette& m, const glm::vec3& at, float size) {
    Node p(name);
    p.at(at);
    p.child(part("Pot", meshes::kTube, m.pot, {0, 0, 0}, {0.6f * size, 0.6f * size, 0.6f * size}));
    // The leaves tilt 25, 0 and -25 degrees, the outer ones leaning away from the middle, which
    // sits 0.15 higher (times size).
    for (int i = 0; i < 3; ++i)
        p.child(part("Leaf" + std::to_string(i), meshes::kBall, m.leaf,
                     {(i - 1) * 0.22f * size, (0.9f + 0.15f * (i % 2)) * size, 0}, {0.45f * size, 0.8f * size, 0.45f * size},
                     {0, 0, (1 - i) * 25.0f}));
    return p;
}

void addRoom(Output& out, const Palette& m) {
    constexpr float w = 14, d = 12;
    Node room("MenuRoom");
    room.child(walls(m, w, d, m.wall));
    Node window("Window");
    // Centred on the back wall's inner face. Each layer reaches a little further into the room
    // than the one behind it: frame 0.05, sky 0.08, bar 0.105, sun 0.125.
    window.at({0, 2.6f, d / 2});
    window.child(part("Frame", meshes::kBlock, m.frame, {0, 0, 0}, {3.4f, 1.8f, 0.1f}));
    window.child(part("Sky", meshes::kBlock, m.window, {0, 0, -0.03f}, {3.0f, 1.4f, 0.1f}));
    window.child(part("Bar", meshes::kBlock, m.frame, {0, 0, -0.08f}, {0.1f, 1.4f, 0.05f}));
    window.child(part("Sun", meshes::kBall, m.gold, {1.0f, 0.35f, -0.1f}, {0.4f, 0.4f, 0.05f}));
    room.child(std::move(window));
    // The rug lies at 0.01 and its edge at 0.02, so they draw over the floor without flicker.
    room.child(part("Rug", meshes::kDisc, m.rug, {0, 0.01f, 0.2f}, {7, 1, 5}));
    room.child(part("RugEdge", meshes::kRing, m.rugEdge, {0, 0.02f, 0.2f}, {7.1f, 0.3f, 5.1f}));
    // Koruma's cushion between the notice board and the trophy: the room's spawner puts him there.
    room.child(part("Cushion", meshes::kBall, m.cushion, {0, 0.15f, 4.6f}, {1.4f, 0.35f, 1.2f}));
    Node spots("Spots");
    // Same x and z as the cushion. Its top is at 0.325, so a spot at 0.25 sinks the sitter
    // slightly into it; the 180 degrees turn him towards the viewer. Move both together.
    spots.child(Node("Sofa").at({0, 0.25f, 4.6f}).rot({0, 180, 0}));
    room.child(std::move(spots));
    Json sofa = Json::array();
    for (int i = 0; i < 6; ++i) sofa.push_back(runnergen::ref("Spots/Sofa"));  // every character's spot: only Koruma sits here
    room.add(component("tamanScript", Json{{"spawnPointCharacter", sofa}, {"diTaman", false}}));
    room.child(plant("PlantLeft", m, {-6.2f, 0, 5.2f}, 1.2f));
    room.child(plant("PlantRight", m, {6.2f, 0, 5.2f}, 1.2f));
    // Neighbours in the back row are at least 2.7 apart in x, more than the 2.2 of a trigger
    // volume, so the character stands in one zone at a time. Keep that distance when adding one.
    const Zone zones[] = {{1, 1, "Friends", {-4.6f, 0, 3.0f}, kFriends}, {2, 8, "Daily", {-1.9f, 0, 3.9f}, kDaily},
                          {7, 7, "Best", {1.9f, 0, 3.9f}, kBest},        {4, 5, "Cards", {4.6f, 0, 3.0f}, kCards},
                          {3, 4, "Sound", {-5.0f, 0, -2.6f}, kSound},    {5, 99, "Park", {5.0f, 0, -2.6f}, kPark}};
    for (const Zone& z : zones) room.child(zone(z, out, m));
    bounds(room, w, d);
    out.prefab("rooms", room, kPack);
}

void addPlayroom(Output& out, const Palette& m) {
    constexpr float w = 10, d = 9;
    Node room("MenuPlayroom");
    room.child(walls(m, w, d, out.material("Menu/PlayroomWall", {0.80f, 0.92f, 1.0f, 1})));
    room.child(part("Rug", meshes::kDisc, m.cushion, {0, 0.01f, 0}, {5, 1, 4}));
    Node toys("ToyBox");
    toys.at({3.2f, 0, 3.0f});
    // The top is at 0.9, and both toys start below it (0.75 and 0.775), so they seem to peek out
    // of the box.
    toys.child(part("Box", meshes::kBlock, m.wood, {0, 0.45f, 0}, {1.6f, 0.9f, 1.0f}));
    toys.child(part("Ball", meshes::kBall, m.rugEdge, {-0.3f, 1.05f, 0}, glm::vec3(0.6f)));
    toys.child(part("Block", meshes::kBlock, m.gold, {0.4f, 1.0f, 0.1f}, glm::vec3(0.45f), {0, 30, 0}));
    room.child(std::move(toys));
    room.child(plant("Plant", m, {-4.2f, 0, 3.6f}, 1.0f));
    const Zone zones[] = {{1, 1, "Friends", {-3.0f, 0, 2.6f}, kFriends}, {6, 66, "Home", {3.2f, 0, -2.0f}, kHome}};
    for (const Zone& z : zones) room.child(zone(z, out, m));
    bounds(room, w, d);
    out.prefab("rooms", room, kPack);
}

Node tree(const std::string& name, const Palette& m, const std::string& crown, const glm::vec3& at, float size) {
    Node t(name);
    t.at(at);
    t.child(part("Trunk", meshes::kTube, m.wood, {0, 0, 0}, {0.4f * size, 1.6f * size, 0.4f * size}));
    // The trunk ends at 1.6 and the crown begins at 1.1 (times size), so the joint is hidden.
    // `crown` is a material path, which lets trees differ in their green.
    t.child(part("Crown", meshes::kBall, crown, {0, 2.1f * size, 0}, glm::vec3(2.0f * size)));
    t.child(part("Crown2", meshes::kBall, crown, {0.5f * size, 2.7f * size, -0.2f * size}, glm::vec3(1.3f * size)));
    return t;
}

void addPark(Output& out, const Palette& m) {
    const std::string grass = out.material("Menu/Grass", {0.46f, 0.80f, 0.36f, 1});
    const std::string meadow = out.material("Menu/Meadow", {0.56f, 0.86f, 0.40f, 1});
    const std::string path = out.material("Menu/Path", {0.93f, 0.83f, 0.60f, 1});
    const std::string water = out.material("Menu/Pond", {0.40f, 0.72f, 0.98f, 1});
    const std::string darkLeaf = out.material("Menu/DarkLeaf", {0.22f, 0.60f, 0.28f, 1});
    const std::string fence = out.material("Menu/Fence", {1, 0.96f, 0.88f, 1});
    const std::string petals[] = {out.material("Menu/PetalRed", {1.0f, 0.40f, 0.40f, 1}),
                                  out.material("Menu/PetalYellow", {1.0f, 0.88f, 0.25f, 1}),
                                  out.material("Menu/PetalPink", {1.0f, 0.62f, 0.85f, 1})};
    constexpr float w = 16, d = 13;
    Node park("MenuPark");
    // The grass runs 7 past the walkable space on each side, so its edge stays away from where the
    // character can go.
    park.child(part("Grass", meshes::kBlock, grass, {0, -0.1f, 0}, {w + 14, 0.2f, d + 14}));
    // The ground layers are stacked by height: grass 0, meadow 0.01, top of the path 0.03, pond
    // 0.03, pond edge 0.04. A new layer needs a height of its own wherever it overlaps another.
    park.child(part("Meadow", meshes::kDisc, meadow, {0, 0.01f, 1}, {w, 1, d}));
    park.child(part("Path", meshes::kBlock, path, {0, 0.02f, -3}, {1.6f, 0.02f, 7}));
    park.child(part("Pond", meshes::kDisc, water, {5.5f, 0.03f, -1.5f}, {3.4f, 1, 2.4f}));
    park.child(part("PondEdge", meshes::kRing, path, {5.5f, 0.04f, -1.5f}, {3.5f, 0.5f, 2.5f}));
    park.child(tree("TreeLeft", m, m.leaf, {-7.0f, 0, 5.5f}, 1.2f));
    park.child(tree("TreeRight", m, darkLeaf, {7.2f, 0, 5.0f}, 1.1f));
    park.child(tree("TreeBack", m, m.leaf, {0.5f, 0, 8.5f}, 1.4f));
    for (int i = 0; i < 9; ++i) {
        // Nine posts make eight gaps of 14 / 8 = 1.75, from x -7 to 7. The fence stands at z 7.1,
        // just behind the invisible back wall, which ends at 7.
        const float x = -w / 2 + 1 + i * ((w - 2) / 8);
        park.child(part("Post" + std::to_string(i), meshes::kBlock, fence, {x, 0.5f, d / 2 + 0.6f}, {0.2f, 1.0f, 0.2f}));
    }
    park.child(part("Rail", meshes::kBlock, fence, {0, 0.75f, d / 2 + 0.6f}, {w - 1.6f, 0.15f, 0.12f}));
    Dice dice(77);
    for (int i = 0; i < 14; ++i) {
        const glm::vec3 at(float(dice.range(-7, 7)), 0.15f, float(dice.range(-5.5, -3.8)));
        // Both draws are already taken at this point, so another threshold adds or drops flowers
        // without moving the rest. Names and petal colours follow i, so skipped flowers leave gaps
        // in the numbering. The path itself ends at |x| 0.8.
        if (std::abs(at.x) < 1.2f) continue;  // off the path
        Node f("Flower" + std::to_string(i));
        f.at(at);
        // The flower's origin is 0.15 up, so the stem starts at -0.15 to touch the ground and ends
        // inside the bloom.
        f.child(part("Stem", meshes::kTube, m.leaf, {0, -0.15f, 0}, {0.06f, 0.3f, 0.06f}));
        f.child(part("Bloom", meshes::kBall, petals[i % 3], {0, 0.2f, 0}, {0.34f, 0.2f, 0.34f}));
        park.child(std::move(f));
    }
    // The spawn points, one per character in ListCharacterEnum order, in an arc facing the viewer.
    Node spots("Spots");
    Json refs = Json::array();
    for (int i = 0; i < 6; ++i) {
        // x runs -5, -3, -1, 1, 3, 5; z grows with the distance from the middle, from 2.72 for the
        // inner pair to 3.2 for the outer one.
        const float x = -5.0f + 2.0f * i;
        spots.child(Node("Spot" + std::to_string(i)).at({x, 0, 2.6f + 0.12f * std::abs(x)}).rot({0, 180, 0}));
        // The path must match the node names above, and the order of the entries decides who
        // stands where.
        refs.push_back(runnergen::ref("Spots/Spot" + std::to_string(i)));
    }
    park.child(std::move(spots));
    // Differs from the room in two ways: each character has a spot of its own, and diTaman is
    // true.
    park.add(component("tamanScript", Json{{"spawnPointCharacter", refs}, {"diTaman", true}}));
    // Same id, altID, name and colour as the playroom's Home zone; keep the two in step, as they
    // share their material files.
    park.child(zone({6, 66, "Home", {-5.5f, 0, -3.2f}, kHome}, out, m));
    bounds(park, w, d);
    out.prefab("park", park, kPack);
}

}  // namespace

void addMenu(Output& out) {
    // Registered once and passed to the room, the playroom and the park; the characters bring
    // their own materials through creatureLooks().
    const Palette m = palette(out);
    addMenuCharacters(out);
    addRoom(out, m);
    addPlayroom(out, m);
    addPark(out, m);
}

}  // namespace runnergen

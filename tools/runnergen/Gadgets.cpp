// The 26 gadget pickups, keyed by their gadget names: each a small model about one
// unit big, one unit above its origin (so it floats over the pickup spot), in its
// own colour and shape, rocking and bobbing so a child spots it on the track. The
// models are drawn facing +z; the rocking swings them about a half turn, so their
// face (a clock's dial, a kit's cross, a shuriken's star) stays turned to the
// runner instead of showing its thin edge every half turn.
#include "tools/runnergen/Gen.h"

namespace runnergen {

namespace {

// The values index the trims array in addGadgets, so their order must match it: White is 1 and
// Glass is 5. Main is 0 and has no shared material, because it stands for the gadget's own colour.
// A new trim needs a new entry at the same place in that array.
enum Trim { Main, White, Dark, Gold, Silver, Glass };
// The order must match kMeshes in shapeMesh, which is indexed by these values. Inserting a shape
// in the middle without moving its mesh there too gives every later shape the wrong mesh.
enum Shape { Ball, Pebble, Tube, Cone, Disc, Ring, Block };

// One primitive of a gadget's model. The table fills it by position in braces, so reordering the
// fields would silently swap vectors: position, scale and rotation share one type and the compiler
// could not tell.
struct GadgetPart {
    Shape shape;
    Trim trim;
    // Position is measured from the middle of the model, since the lift above the pickup spot sits
    // on the Model node instead. Rotation is in degrees about x, y and z, so {90, 0, 0} tips a
    // part that stands along y until it lies along z.
    glm::vec3 position, scale, rotation;
};

// One row of the table, which addGadgets turns into one material and one prefab. The yaw comes
// last and has a default, so rows that need no turn can leave it out.
struct Gadget {
    // It also names the material, the root node and the prefab file, so it must be unique in the
    // table and usable as a file name.
    const char* name;  // the gadget's enumeration name, the key it is created by
    // Red, green, blue and alpha from 0 to 1. It reaches only the parts whose trim is Main; the
    // others take the materials shared by the gadgets.
    glm::vec4 colour;
    std::vector<GadgetPart> parts;
    float yaw = 0;  // a turn of the whole model: a barrel drawn along z shows its length across the track
};

// Turns a shape into the mesh name that a renderer stores. The result refers to the mesh constant
// itself, so no string is copied and the caller need not keep anything alive.
const std::string& shapeMesh(Shape s) {
    static const std::string* const kMeshes[] = {&meshes::kBall, &meshes::kPebble, &meshes::kTube, &meshes::kCone,
                                                 &meshes::kDisc, &meshes::kRing,   &meshes::kBlock};
    // There is no range check, so the value must be one of the enumerators; a shape added without
    // an entry above would read past the end.
    return *kMeshes[s];
}

// clang-format off
const Gadget kGadgets[] = {
    {"WarpGate", {0.55f, 0.30f, 0.95f, 1}, {
        {Ring, Main, {0, 0, 0}, {1.1f, 1.6f, 1.1f}, {90, 0, 0}},
        {Disc, Glass, {0, 0, 0}, {0.9f, 1, 0.9f}, {90, 0, 0}},
        {Block, Dark, {0, -0.62f, 0}, {0.8f, 0.15f, 0.3f}, {0, 0, 0}}}},
    {"GrowBeam", {0.20f, 0.80f, 0.30f, 1}, {
        {Tube, Main, {0, 0.1f, -0.4f}, {0.32f, 0.7f, 0.32f}, {90, 0, 0}},
        {Cone, Gold, {0, 0.1f, 0.55f}, {0.5f, 0.3f, 0.5f}, {-90, 0, 0}},
        {Block, Dark, {0, -0.25f, -0.25f}, {0.16f, 0.45f, 0.2f}, {-15, 0, 0}},
        {Ball, White, {0, 0.1f, 0.3f}, {0.3f, 0.3f, 0.3f}, {0, 0, 0}}}, 90},
    {"ClockBeam", {0.35f, 0.70f, 1.00f, 1}, {
        {Tube, Main, {0, 0, -0.08f}, {0.95f, 0.16f, 0.95f}, {90, 0, 0}},
        {Disc, White, {0, 0, 0.09f}, {0.8f, 1, 0.8f}, {-90, 0, 0}},
        {Block, Dark, {0, 0.14f, 0.1f}, {0.06f, 0.3f, 0.03f}, {0, 0, 0}},
        {Block, Dark, {0.1f, 0, 0.1f}, {0.22f, 0.05f, 0.03f}, {0, 0, 0}},
        {Ball, Gold, {-0.32f, 0.5f, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0}},
        {Ball, Gold, {0.32f, 0.5f, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0}}}},
    {"ShadowKit", {0.25f, 0.20f, 0.45f, 1}, {
        {Pebble, Main, {0, 0, 0}, {0.4f, 0.4f, 0.2f}, {0, 0, 0}},
        {Cone, Silver, {0, 0.18f, 0}, {0.25f, 0.45f, 0.08f}, {0, 0, 0}},
        {Cone, Silver, {0, -0.18f, 0}, {0.25f, 0.45f, 0.08f}, {0, 0, 180}},
        {Cone, Silver, {0.18f, 0, 0}, {0.25f, 0.45f, 0.08f}, {0, 0, -90}},
        {Cone, Silver, {-0.18f, 0, 0}, {0.25f, 0.45f, 0.08f}, {0, 0, 90}}}},
    {"SteamSuit", {0.80f, 0.45f, 0.20f, 1}, {
        {Tube, Main, {0, -0.5f, 0}, {0.6f, 0.8f, 0.6f}, {0, 0, 0}},
        {Cone, Main, {0, 0.3f, 0}, {0.6f, 0.25f, 0.6f}, {0, 0, 0}},
        {Tube, Silver, {0.35f, -0.4f, 0}, {0.1f, 0.9f, 0.1f}, {0, 0, 0}},
        {Tube, Silver, {-0.35f, -0.4f, 0}, {0.1f, 0.9f, 0.1f}, {0, 0, 0}},
        {Pebble, White, {0, 0, 0.3f}, {0.25f, 0.25f, 0.08f}, {0, 0, 0}},
        {Pebble, Glass, {0, 0.7f, 0}, {0.3f, 0.3f, 0.3f}, {0, 0, 0}}}},
    {"BandBox", {0.70f, 0.95f, 0.20f, 1}, {
        {Block, Main, {0, 0, 0}, {1.1f, 0.65f, 0.4f}, {0, 0, 0}},
        {Tube, Dark, {-0.3f, 0, 0.2f}, {0.38f, 0.06f, 0.38f}, {90, 0, 0}},
        {Tube, Dark, {0.3f, 0, 0.2f}, {0.38f, 0.06f, 0.38f}, {90, 0, 0}},
        {Ring, Gold, {0, 0.4f, 0}, {0.6f, 1.2f, 0.6f}, {90, 0, 0}}}},
    {"EndlessRope", {0.85f, 0.70f, 0.40f, 1}, {
        {Ring, Main, {0, -0.3f, 0}, {0.9f, 2.0f, 0.9f}, {0, 0, 0}},
        {Ring, Main, {0, -0.05f, 0}, {0.85f, 2.0f, 0.85f}, {0, 0, 0}},
        {Ring, Main, {0, 0.2f, 0}, {0.8f, 2.0f, 0.8f}, {0, 0, 0}},
        {Tube, Dark, {0.4f, 0.2f, 0}, {0.08f, 0.4f, 0.08f}, {0, 0, -30}}}},
    {"HeliCap", {1.00f, 0.55f, 0.10f, 1}, {
        {Ball, Main, {0, -0.2f, 0}, {0.9f, 0.6f, 0.9f}, {0, 0, 0}},
        {Block, Main, {0, -0.3f, 0.45f}, {0.6f, 0.06f, 0.35f}, {0, 0, 0}},
        {Tube, Silver, {0, 0.05f, 0}, {0.06f, 0.3f, 0.06f}, {0, 0, 0}},
        {Block, White, {0, 0.35f, 0}, {1.2f, 0.04f, 0.14f}, {0, 20, 0}},
        {Block, White, {0, 0.35f, 0}, {0.14f, 0.04f, 1.2f}, {0, 20, 0}}}},
    {"GrabSack", {0.55f, 0.35f, 0.20f, 1}, {
        {Ball, Main, {0, -0.15f, 0}, {0.9f, 0.85f, 0.8f}, {0, 0, 0}},
        {Tube, Main, {0, 0.25f, 0}, {0.3f, 0.25f, 0.3f}, {0, 0, 0}},
        {Ring, Gold, {0, 0.33f, 0}, {0.35f, 1.5f, 0.35f}, {0, 0, 0}},
        {Cone, Main, {0, 0.5f, 0}, {0.45f, 0.2f, 0.45f}, {180, 0, 0}}}},
    {"PillowMitt", {1.00f, 0.60f, 0.80f, 1}, {
        {Ball, Main, {0, 0.05f, 0}, {0.8f, 0.95f, 0.5f}, {0, 0, 0}},
        {Pebble, Main, {-0.42f, 0, 0}, {0.3f, 0.45f, 0.3f}, {0, 0, 30}},
        {Tube, White, {0, -0.55f, 0}, {0.6f, 0.22f, 0.42f}, {0, 0, 0}}}},
    {"TinyBeam", {0.10f, 0.75f, 0.70f, 1}, {
        {Tube, Silver, {0, -0.6f, 0}, {0.08f, 0.9f, 0.08f}, {0, 0, 0}},
        {Pebble, Main, {0, 0.4f, 0}, {0.35f, 0.35f, 0.15f}, {0, 0, 0}},
        {Cone, Main, {0, 0.55f, 0}, {0.18f, 0.25f, 0.1f}, {0, 0, 0}},
        {Cone, Main, {0, 0.25f, 0}, {0.18f, 0.25f, 0.1f}, {0, 0, 180}},
        {Cone, Main, {0.15f, 0.4f, 0}, {0.18f, 0.25f, 0.1f}, {0, 0, -90}},
        {Cone, Main, {-0.15f, 0.4f, 0}, {0.18f, 0.25f, 0.1f}, {0, 0, 90}}}},
    {"UndoWheel", {0.20f, 0.90f, 0.95f, 1}, {
        {Ring, Main, {0, 0, 0}, {1.0f, 1.4f, 1.0f}, {90, 0, 0}},
        {Block, White, {0, 0, 0}, {0.9f, 0.08f, 0.06f}, {0, 0, 0}},
        {Block, White, {0, 0, 0}, {0.08f, 0.9f, 0.06f}, {0, 0, 0}},
        {Pebble, Dark, {0, 0, 0}, {0.2f, 0.2f, 0.15f}, {0, 0, 0}},
        {Cone, Gold, {0.55f, 0.2f, 0}, {0.25f, 0.3f, 0.1f}, {0, 0, 30}}}},
    {"TwinDrop", {0.15f, 0.35f, 0.95f, 1}, {
        {Ball, Main, {-0.25f, -0.2f, 0}, {0.45f, 0.45f, 0.45f}, {0, 0, 0}},
        {Cone, Main, {-0.25f, -0.05f, 0}, {0.4f, 0.5f, 0.4f}, {0, 0, 0}},
        {Ball, Main, {0.25f, -0.05f, 0}, {0.45f, 0.45f, 0.45f}, {0, 0, 0}},
        {Cone, Main, {0.25f, 0.1f, 0}, {0.4f, 0.5f, 0.4f}, {0, 0, 0}},
        {Pebble, White, {-0.15f, -0.1f, 0.18f}, {0.1f, 0.14f, 0.06f}, {0, 0, 0}},
        {Pebble, White, {0.35f, 0.05f, 0.18f}, {0.1f, 0.14f, 0.06f}, {0, 0, 0}}}},
    {"CopyPane", {0.60f, 0.95f, 0.70f, 1}, {
        {Block, Glass, {0, 0, 0}, {0.8f, 0.8f, 0.05f}, {0, 0, 0}},
        {Block, Main, {0, 0.42f, 0}, {0.95f, 0.1f, 0.1f}, {0, 0, 0}},
        {Block, Main, {0, -0.42f, 0}, {0.95f, 0.1f, 0.1f}, {0, 0, 0}},
        {Block, Main, {0.42f, 0, 0}, {0.1f, 0.95f, 0.1f}, {0, 0, 0}},
        {Block, Main, {-0.42f, 0, 0}, {0.1f, 0.95f, 0.1f}, {0, 0, 0}},
        {Block, Glass, {0.15f, 0.15f, -0.15f}, {0.8f, 0.8f, 0.05f}, {0, 0, 0}}}},
    {"SparkBlade", {1.00f, 0.90f, 0.10f, 1}, {
        {Block, Main, {0, 0.25f, 0}, {0.16f, 1.0f, 0.05f}, {0, 0, 0}},
        {Cone, Main, {0, 0.8f, 0}, {0.16f, 0.15f, 0.05f}, {0, 0, 0}},
        {Block, Gold, {0, -0.28f, 0}, {0.5f, 0.08f, 0.12f}, {0, 0, 0}},
        {Tube, Dark, {0, -0.62f, 0}, {0.09f, 0.3f, 0.09f}, {0, 0, 0}}}},
    {"MightMitt", {0.75f, 0.05f, 0.25f, 1}, {
        {Ball, Main, {0, 0.1f, 0}, {0.9f, 0.85f, 1.0f}, {0, 0, 0}},
        {Tube, Gold, {0, -0.6f, 0}, {0.55f, 0.3f, 0.55f}, {0, 0, 0}},
        {Pebble, Silver, {-0.2f, 0.3f, 0.42f}, {0.14f, 0.14f, 0.14f}, {0, 0, 0}},
        {Pebble, Silver, {0, 0.34f, 0.45f}, {0.14f, 0.14f, 0.14f}, {0, 0, 0}},
        {Pebble, Silver, {0.2f, 0.3f, 0.42f}, {0.14f, 0.14f, 0.14f}, {0, 0, 0}}}},
    {"BreezeBox", {0.30f, 0.65f, 0.55f, 1}, {
        {Block, Main, {0, 0, 0}, {0.9f, 0.9f, 0.4f}, {0, 0, 0}},
        {Ring, White, {0, 0, 0.22f}, {0.8f, 1.0f, 0.8f}, {90, 0, 0}},
        {Block, White, {0, 0, 0.22f}, {0.7f, 0.12f, 0.03f}, {0, 0, 20}},
        {Block, White, {0, 0, 0.22f}, {0.7f, 0.12f, 0.03f}, {0, 0, 80}},
        {Block, White, {0, 0, 0.22f}, {0.7f, 0.12f, 0.03f}, {0, 0, 140}}}},
    {"BlastTube", {0.45f, 0.55f, 0.20f, 1}, {
        {Tube, Main, {0, 0, -0.6f}, {0.36f, 1.2f, 0.36f}, {90, 0, 0}},
        {Ring, Dark, {0, 0, 0.6f}, {0.42f, 1.5f, 0.42f}, {90, 0, 0}},
        {Ring, Dark, {0, 0, -0.6f}, {0.42f, 1.5f, 0.42f}, {90, 0, 0}},
        {Block, Dark, {0, 0.25f, 0}, {0.1f, 0.15f, 0.3f}, {0, 0, 0}},
        {Block, Dark, {0, -0.3f, 0.1f}, {0.12f, 0.35f, 0.15f}, {0, 0, 0}}}, 90},
    {"PathSprite", {0.95f, 0.25f, 0.85f, 1}, {
        {Ball, Main, {0, 0, 0}, {0.45f, 0.5f, 0.45f}, {0, 0, 0}},
        {Ball, Glass, {-0.35f, 0.1f, -0.05f}, {0.5f, 0.7f, 0.06f}, {0, 20, 30}},
        {Ball, Glass, {0.35f, 0.1f, -0.05f}, {0.5f, 0.7f, 0.06f}, {0, -20, -30}},
        {Ring, Gold, {0, 0.45f, 0}, {0.35f, 1.0f, 0.35f}, {0, 0, 0}}}},
    {"CallLedger", {0.12f, 0.18f, 0.50f, 1}, {
        {Block, Main, {0, 0, 0}, {0.75f, 0.95f, 0.22f}, {0, 0, 0}},
        {Block, White, {0.04f, 0, 0}, {0.7f, 0.88f, 0.18f}, {0, 0, 0}},
        {Block, Gold, {0.15f, -0.45f, 0}, {0.08f, 0.3f, 0.05f}, {0, 0, 0}},
        {Pebble, Gold, {0, 0.1f, 0.12f}, {0.25f, 0.25f, 0.05f}, {0, 0, 0}}}},
    {"DigClaws", {0.80f, 0.60f, 0.10f, 1}, {
        {Block, Main, {0, -0.3f, 0}, {0.7f, 0.35f, 0.4f}, {0, 0, 0}},
        {Cone, Silver, {-0.22f, 0.15f, 0.1f}, {0.18f, 0.65f, 0.18f}, {20, 0, 0}},
        {Cone, Silver, {0, 0.15f, 0.1f}, {0.18f, 0.75f, 0.18f}, {20, 0, 0}},
        {Cone, Silver, {0.22f, 0.15f, 0.1f}, {0.18f, 0.65f, 0.18f}, {20, 0, 0}}}},
    {"PauseTap", {1.00f, 0.75f, 0.30f, 1}, {
        {Tube, Main, {0, 0, -0.1f}, {1.0f, 0.2f, 1.0f}, {90, 0, 0}},
        {Block, White, {-0.15f, 0, 0.12f}, {0.14f, 0.5f, 0.06f}, {0, 0, 0}},
        {Block, White, {0.15f, 0, 0.12f}, {0.14f, 0.5f, 0.06f}, {0, 0, 0}}}},
    {"TitanBot", {0.45f, 0.55f, 0.65f, 1}, {
        {Block, Main, {0, -0.05f, 0}, {0.8f, 0.7f, 0.7f}, {0, 0, 0}},
        {Pebble, Glass, {-0.18f, 0, 0.36f}, {0.2f, 0.2f, 0.08f}, {0, 0, 0}},
        {Pebble, Glass, {0.18f, 0, 0.36f}, {0.2f, 0.2f, 0.08f}, {0, 0, 0}},
        {Block, Dark, {0, -0.25f, 0.36f}, {0.4f, 0.06f, 0.04f}, {0, 0, 0}},
        {Tube, Silver, {0, 0.3f, 0}, {0.05f, 0.3f, 0.05f}, {0, 0, 0}},
        {Pebble, White, {0, 0.62f, 0}, {0.14f, 0.14f, 0.14f}, {0, 0, 0}},
        {Tube, Dark, {-0.45f, -0.1f, 0}, {0.2f, 0.1f, 0.2f}, {0, 0, 90}},
        {Tube, Dark, {0.55f, -0.1f, 0}, {0.2f, 0.1f, 0.2f}, {0, 0, 90}}}},
    {"LongReach", {0.75f, 0.60f, 0.95f, 1}, {
        {Tube, Main, {0, -0.6f, 0}, {0.1f, 1.1f, 0.1f}, {0, 0, 0}},
        {Cone, Silver, {-0.12f, 0.62f, 0}, {0.12f, 0.3f, 0.12f}, {0, 0, 25}},
        {Cone, Silver, {0.12f, 0.62f, 0}, {0.12f, 0.3f, 0.12f}, {0, 0, -25}},
        {Pebble, Main, {0, 0.5f, 0}, {0.22f, 0.15f, 0.15f}, {0, 0, 0}},
        {Block, Dark, {0, -0.55f, 0.1f}, {0.08f, 0.25f, 0.15f}, {0, 0, 0}}}},
    {"FlipCape", {0.60f, 0.10f, 0.50f, 1}, {
        {Block, Main, {-0.2f, -0.05f, 0}, {0.45f, 1.0f, 0.05f}, {0, 25, 8}},
        {Block, Main, {0.2f, -0.05f, 0}, {0.45f, 1.0f, 0.05f}, {0, -25, -8}},
        {Ring, Gold, {0, 0.5f, 0.05f}, {0.45f, 1.2f, 0.45f}, {0, 0, 0}},
        {Pebble, Gold, {0, 0.45f, 0.2f}, {0.14f, 0.14f, 0.1f}, {0, 0, 0}}}},
    {"MedPack", {1.00f, 0.22f, 0.28f, 1}, {
        {Block, White, {0, -0.05f, 0}, {0.95f, 0.7f, 0.45f}, {0, 0, 0}},
        {Block, Main, {0, -0.05f, 0.23f}, {0.5f, 0.15f, 0.02f}, {0, 0, 0}},
        {Block, Main, {0, -0.05f, 0.23f}, {0.15f, 0.5f, 0.02f}, {0, 0, 0}},
        {Ring, Dark, {0, 0.32f, 0}, {0.4f, 1.0f, 0.4f}, {90, 0, 0}}}},
};
// clang-format on

constexpr float kSpinSeconds = 3;
// The clip swings around 180, which turns the +z face towards the runner: 180 - 40 = 140 degrees
// at 0 s, 220 at 1.5 s and 140 again at 3 s. The first and last keys are equal so that the loop
// closes without a jump.
constexpr float kRock = 40;  // degrees either side of facing the runner

}  // namespace

// Builds each prefab as a small tree: a root with the animation player, a Model node that the clip
// moves, sometimes a Turn node, then the parts. Meshes are only referred to by name here, so they
// have to be added to the output elsewhere.
void addGadgets(Output& out) {
    // Indexed by Trim. Slot 0 is a filler that keeps the other indices in step; the part loop
    // checks for Main first and never reads it. These shared materials are registered once, before
    // the loop, and what is kept is the resource path that material() returns, such as
    // "Materials/Gadgets/White".
    const std::string trims[] = {"", out.material("Gadgets/White", {0.96f, 0.96f, 0.94f, 1}),
                                 out.material("Gadgets/Dark", {0.16f, 0.16f, 0.2f, 1}),
                                 out.material("Gadgets/Gold", {1.0f, 0.78f, 0.2f, 1}),
                                 out.material("Gadgets/Silver", {0.78f, 0.8f, 0.85f, 1}),
                                 out.material("Gadgets/Glass", {0.65f, 0.9f, 1.0f, 0.6f})};
    for (const Gadget& g : kGadgets) {
        // This shares the "Gadgets/" folder with the trims above. A gadget named "Gold" in another
        // colour would therefore ask for a second, different Gold.json, and Output::add would stop
        // the program.
        const std::string main = out.material(std::string("Gadgets/") + g.name, g.colour);
        // The clip moves this node and not the root, so the root's own position and rotation stay
        // free for whoever places the pickup. The curves find the node by the path "Model", so the
        // name here and the paths in the clip must change together.
        Node model("Model");
        // The resting height is the same as the first and last keys of the bobbing curve, which
        // rises from 1 to 1.2 at half time. Changing only one of them would make the model jump
        // when the clip starts.
        model.at({0, 1, 0});
        // The fixed yaw needs a node of its own. The clip sets the y angle of Model outright, so a
        // yaw stored there would be lost as soon as the animation plays.
        Node turn("Turn");
        // With a yaw of 90 the z axis of the drawing ends up along x: the cone of GrowBeam, drawn
        // 0.55 in front of the centre, moves to 0.55 beside it, and the barrel is seen from its
        // side.
        turn.rot({0, g.yaw, 0});
        // Restarts for each gadget, so the parts are called Part0, Part1 and so on, and siblings
        // never share a name.
        int i = 0;
        // Each part goes under Turn if the gadget has a yaw, and straight under Model if not. The
        // choice yields a reference to the real node, so the child is added to that node and not
        // to a copy. Parts keep the table's order.
        for (const GadgetPart& p : g.parts)
            (g.yaw != 0 ? turn : model)
                .child(part("Part" + std::to_string(i++), shapeMesh(p.shape), p.trim == Main ? main : trims[p.trim],
                            p.position, p.scale, p.rotation));
        // Turn is moved into Model only after the loop has filled it, because parts added to the
        // moved-from node would not reach the prefab. With a yaw of 0 it is empty and is simply
        // dropped, which keeps a needless level out of the file.
        if (g.yaw != 0) model.child(std::move(turn));
        // Rocking and bobbing, so the pickup catches the eye from far down the track.
        Json clip{{"name", "Spin"},
                  {"length", num(kSpinSeconds)},
                  {"loop", true},
                  {"curves", Json::array({Json{{"path", "Model"},
                                               {"property", "localEulerAngles.y"},
                                               {"keys", Json::array({Json::array({0, 180 - kRock}),
                                                                     Json::array({num(kSpinSeconds / 2), 180 + kRock}),
                                                                     Json::array({num(kSpinSeconds), 180 - kRock})})}},
                                          Json{{"path", "Model"},
                                               {"property", "localPosition.y"},
                                               {"keys", Json::array({Json::array({0, 1}), Json::array({num(kSpinSeconds / 2), 1.2}),
                                                                     Json::array({num(kSpinSeconds), 1})})}}})}};
        // The root keeps its default transform. Its name becomes the file name in Output::prefab,
        // so MedPack ends up in the gadgets group as MedPack.prefab.
        Node root(g.name);
        // The player sits on the root because the curve paths are written from there: "Model" is
        // its direct child. The "clip" field picks the clip by name and has to match the name
        // "Spin" given in the clip itself.
        root.add(component("AnimationPlayer", Json{{"clips", Json::array({clip})}, {"clip", "Spin"}, {"playAutomatically", true}}));
        // The model must be complete by now, since it is moved away and not used again in this
        // round of the loop.
        root.child(std::move(model));
        // The tree is turned into text during this call, so anything added to the root afterwards
        // would be missing from the file. The pack argument is left to its default.
        out.prefab("gadgets", root);
    }
}

}  // namespace runnergen

// The three eras' track pieces: 60 units along +z from the root, the track 12 wide
// between two walls, three layouts of obstacles and snacks (each with its pickup
// spot), three sets of snacks at flying height, two start markers, and each era's
// own ground, walls and props beyond the walls.
//
// The layouts come from one table of rows over three lanes (x = -3, 0, 3): every
// row leaves at least one lane open, the first row leaves the middle open (the
// character starts there, and on the run's first piece has no time to steer before
// it), and the snack lines run along the open lanes
// and swing from one to the next, so they show a child the way through. Each era
// fills the rows with its own obstacles and mirrors or shifts the table, so the
// eras do not repeat each other.
//
// Props of one material are merged into one mesh per piece: a few renderers per
// piece instead of hundreds of objects. Everything long along z is cut into cells
// of at most 1.5 units, so the bent world curves it smoothly.
#include <cmath>
#include <functional>

#include "tools/runnergen/Gen.h"

namespace runnergen {

namespace {

constexpr int kObstacleLayer = 9, kSnackLayer = 10, kToolLayer = 11, kDebrisLayer = 12;
constexpr float kLanes[3] = {-3, 0, 3};
constexpr float kSnackY = 1.0f;
constexpr float kSnackRadius = 0.6f;
// Obstacles and snacks at play: a pushed obstacle outruns the fastest track (30)
// towards what stands ahead; fragments fly for a moment and go (each is a body the
// physics steps every frame); most ground snacks show, so a line reads as a line;
// sky snacks and the snacks that obstacles turn into always do.
constexpr float kPushSpeed = 45;
constexpr float kFragmentSeconds = 1.2f;
constexpr float kGroundSnackShare = 90;
constexpr const char* kSnackSound = "Sounds/Snack";
constexpr float kSnackVolume = 0.7f;
constexpr const char* kBreakSound = "Sounds/Break";
constexpr float kBreakVolume = 0.8f;
constexpr float kSkyLow = 24, kSkyHigh = 32;
constexpr int kNoGadget = 999;
// Triggers start this far above the ground, so the physics never pairs them with
// the ground they would otherwise touch (the character still runs into them).
constexpr float kLift = 0.1f;

// --- layout table ---

struct Row {
    float z;
    int lanes;  // bit i: lane i blocked
};

struct SnackLine {
    float fromLane, toLane;  // lane positions (fractions swing between lanes)
    float z0, z1;
    int count;
    float arc;  // extra height in the middle: a line over a low obstacle to jump
};

struct Layout {
    std::vector<Row> rows;
    std::vector<SnackLine> snacks;
    int toolLane;
    float toolZ;
};

// clang-format off
const Layout kLayouts[] = {
    // A slalom: one side, then the middle with the other side, in turn.
    {{{12, 0b001}, {26, 0b110}, {40, 0b011}, {53, 0b010}},
     {{2, 2, 3, 9, 4, 0}, {2, 0, 15, 22, 4, 0}, {0, 0, 24, 31, 4, 0}, {0, 2, 33, 38, 3, 0}, {2, 2, 40, 46, 3, 0},
      {2, 0, 48, 52, 2, 0}, {0, 0, 53, 57, 2, 0}},
     1, 33},
    // Jumps: low obstacles in the middle lane with an arc of snacks over them, sides open.
    {{{10, 0b001}, {20, 0b100}, {30, 0b010}, {42, 0b101}, {52, 0b010}},
     {{1, 1, 4, 8, 3, 0}, {1, 1, 11, 18, 4, 0}, {1, 1, 26, 34, 5, 2.2f}, {1, 1, 37, 47, 5, 0}, {1, 1, 48, 56, 5, 2.2f}},
     0, 36},
    // Zigzag: one lane open, moving from side to side.
    {{{14, 0b100}, {24, 0b011}, {34, 0b110}, {46, 0b011}},
     {{1, 0, 4, 12, 4, 0}, {0, 0, 13, 16, 2, 0}, {0, 2, 17, 23, 4, 0}, {2, 2, 24, 26, 2, 0}, {2, 0, 27, 33, 4, 0},
      {0, 0, 34, 36, 2, 0}, {0, 2, 38, 44, 4, 0}, {2, 2, 46, 50, 3, 0}},
     2, 40},
};
// clang-format on

float laneX(float lane) {
    const int i = std::min(1, int(lane));
    return kLanes[i] + (kLanes[i + 1] - kLanes[i]) * (lane - i);
}

// --- era looks ---

struct ObstacleKind {
    std::string name, mesh, material;
    glm::vec3 size;  // the trigger box; the model stands on y = 0
};

struct Batch {
    std::string material;
    MeshBuilder mesh;
};

// A piece's props and trim, by mesh name; merged meshes keep the renderer count low.
struct Batches {
    std::map<std::string, Batch> items;
    void add(const std::string& name, const std::string& material, const MeshBuilder& shape, const glm::mat4& xf) {
        Batch& b = items[name];
        b.material = material;
        b.mesh.append(shape, xf);
    }
    Node node(const std::string& objectName, const std::string& era, Output& out) const {
        Node n(objectName);
        for (const auto& [name, b] : items) n.child(part(name, out.mesh(era + objectName + name, b.mesh), b.material, {0, 0, 0}));
        return n;
    }
};

struct Era {
    std::string key, folder;
    glm::vec4 track, terrain;
    std::vector<ObstacleKind> obstacles;
    bool mirror;   // lanes mirrored left to right
    float shift;   // rows moved along z
    uint64_t seed;
    std::function<void(Era&, Output&)> look;  // fills the fields below
    // Filled by look():
    std::string terrainMesh;
    Batches walls, props, markings;
    std::string arch, archTrim, flag;
};

std::string mat(Output& out, const Era& e, const std::string& name, const glm::vec4& c) {
    return out.material(e.folder + "/" + name, c);
}

const MeshBuilder& shape(const std::string& which) {
    static const std::map<std::string, MeshBuilder> shapes = {
        {"ball", sphereMesh(10, 6)},         {"pebble", sphereMesh(6, 4)},  {"tube", cylinderMesh(8)},
        {"cone", cylinderMesh(8, 0.5f, 0)},  {"leaf", cylinderMesh(4, 0.5f, 0)}, {"pyramid", cylinderMesh(4, 0.72f, 0)},
        {"block", boxMesh(glm::vec3(1))},    {"frustum", cylinderMesh(16, 0.5f, 0.12f)},
        {"stripe", longBoxMesh(3, piece::kCell)}, {"dash", longBoxMesh(2, 1)},
        {"long", longBoxMesh(piece::kLength, piece::kCell)},
    };
    return shapes.at(which);
}

// Walls' trim along the whole piece on both sides, inner face near x = ±6.
void fence(Batches& b, const std::string& name, const std::string& material, float width, float height, float y) {
    for (int s : {-1, 1})
        b.add(name, material, shape("long"), place({s * (piece::kWallX - 0.5f + width / 2), y, 0}, {width, height, 1}));
}

void posts(Batches& b, const std::string& name, const std::string& material, const std::string& what, float spacing,
           const glm::vec3& size) {
    for (int s : {-1, 1})
        for (float z = spacing / 2; z < piece::kLength; z += spacing)
            b.add(name, material, shape(what), place({s * (piece::kWallX - 0.4f), 0, z}, size));
}

// Terrain beside the track on both sides, seamless from piece to piece: heights
// repeat every piece length.
template <class F>
MeshBuilder sides(F height) {
    MeshBuilder m;
    const int nz = int(piece::kLength / piece::kCell);
    m.append(gridMesh(-48, -6.6f, 14, 0, piece::kLength, nz, [&](float x, float z) { return height(-x, z); }), glm::mat4(1));
    m.append(gridMesh(6.6f, 48, 14, 0, piece::kLength, nz, height), glm::mat4(1));
    return m;
}

float wave(float z, int k, float phase) { return std::sin(6.2831853f * k * z / piece::kLength + phase); }

// Spots beside the track, away from the walls, at seeded places.
template <class F>
void scatter(Dice& dice, int count, float x0, float x1, F put) {
    for (int i = 0; i < count; ++i) {
        const int side = i % 2 == 0 ? -1 : 1;
        const float z = (i + dice.next()) * piece::kLength / count;
        put(side * float(dice.range(x0, x1)), z, float(dice.next()));
    }
}

// --- Prehistoric: greens and browns, ferns, rocks, cycads, a volcano far off ---

MeshBuilder fernMesh() {
    MeshBuilder m;
    for (int i = 0; i < 7; ++i)
        m.append(shape("leaf"), place({0, 0, 0}, {0.35f, 1.5f, 0.1f}, {-35.0f - 10.0f * (i % 2), i * 51.4f, 0}));
    return m;
}

void prehistoric(Era& e, Output& out) {
    const std::string fern = mat(out, e, "Fern", {0.2f, 0.55f, 0.2f, 1});
    const std::string leaf = mat(out, e, "Leaf", {0.35f, 0.62f, 0.12f, 1});
    const std::string bark = mat(out, e, "Bark", {0.45f, 0.3f, 0.16f, 1});
    const std::string rock = mat(out, e, "Rock", {0.55f, 0.52f, 0.48f, 1});
    const std::string wood = mat(out, e, "Wood", {0.58f, 0.38f, 0.2f, 1});
    const std::string volcano = mat(out, e, "Volcano", {0.35f, 0.25f, 0.22f, 1});
    const std::string lava = mat(out, e, "Lava", {1.0f, 0.45f, 0.1f, 1});
    const std::string smoke = mat(out, e, "Smoke", {0.75f, 0.72f, 0.7f, 0.85f});
    const std::string egg = mat(out, e, "Egg", {0.96f, 0.92f, 0.8f, 1});
    e.arch = wood;
    e.archTrim = mat(out, e, "Banner", {0.95f, 0.75f, 0.2f, 1});
    e.flag = mat(out, e, "Flag", {0.9f, 0.3f, 0.15f, 1});
    e.terrainMesh = out.mesh("PreTerrain", sides([](float x, float z) {
        const float rise = std::clamp((x - 8) / 30, 0.0f, 1.0f);
        return -0.05f + rise * rise * (5 + 1.5f * wave(z, 2, x * 0.15f)) + 0.25f * wave(z, 3, x * 0.4f) * std::min(1.0f, (x - 6.6f) / 3);
    }));
    // Log fence: two rails and stout posts.
    fence(e.walls, "Rails", wood, 0.35f, 0.3f, 0.5f);
    fence(e.walls, "RailsTop", wood, 0.35f, 0.3f, 1.0f);
    posts(e.walls, "Posts", bark, "tube", 4, {0.45f, 1.5f, 0.45f});

    Dice dice(e.seed);
    const MeshBuilder fernShape = fernMesh();
    scatter(dice, 22, 7.5f, 16, [&](float x, float z, float r) {
        e.props.add("Ferns", fern, fernShape, place({x, 0, z}, glm::vec3(0.8f + r), {0, r * 360, 0}));
    });
    scatter(dice, 8, 10, 24, [&](float x, float z, float r) {
        const float h = 3 + 3 * r;
        e.props.add("Trunks", bark, shape("tube"), place({x, 0, z}, {0.5f, h, 0.5f}));
        e.props.add("Crowns", leaf, fernShape, place({x, h, z}, glm::vec3(2.2f), {0, r * 90, 0}));
    });
    scatter(dice, 10, 8, 30, [&](float x, float z, float r) {
        e.props.add("Rocks", rock, lumpy(shape("ball"), 0.12f, uint64_t(r * 1000)),
                    place({x, 0.2f, z}, {1.2f + 2 * r, 0.8f + r, 1.2f + 1.5f * r}, {0, r * 180, 0}));
    });
    scatter(dice, 4, 8, 12, [&](float x, float z, float r) {
        for (int i = 0; i < 3; ++i)
            e.props.add("Eggs", egg, shape("pebble"), place({x + 0.5f * i - 0.5f, 0.3f, z + 0.3f * (i % 2)}, {0.45f, 0.6f, 0.45f}, {0, 0, 10.0f * (i - 1) + r}));
    });
    // The volcano far off on the left, with its lava top and smoke.
    e.props.add("Volcano", volcano, shape("frustum"), place({-95, -2, 30}, {70, 34, 70}));
    e.props.add("Lava", lava, shape("ball"), place({-95, 31.5f, 30}, {16, 3, 16}));
    for (int i = 0; i < 3; ++i)
        e.props.add("Smoke", smoke, shape("ball"), place({-95 + 3.0f * i, 38 + 6.0f * i, 30 - 2.0f * i}, glm::vec3(8 + 3.0f * i)));
    // Dirt marks on the path.
    scatter(dice, 10, 0, 5.2f, [&](float x, float z, float r) {
        e.markings.add("Pebbles", rock, shape("pebble"), place({x, 0, z}, {0.3f + 0.3f * r, 0.08f, 0.3f + 0.2f * r}));
    });
}

// --- Future: cool neon, glass towers, hover lights ---

void future(Era& e, Output& out) {
    const std::string glass = mat(out, e, "Glass", {0.55f, 0.8f, 1.0f, 0.55f});
    const std::string tower = mat(out, e, "Tower", {0.3f, 0.45f, 0.75f, 1});
    const std::string neonCyan = mat(out, e, "NeonCyan", {0.2f, 1.0f, 1.0f, 1});
    const std::string neonPink = mat(out, e, "NeonPink", {1.0f, 0.3f, 0.9f, 1});
    const std::string light = mat(out, e, "HoverLight", {1.0f, 0.95f, 0.6f, 1});
    const std::string metal = mat(out, e, "Metal", {0.7f, 0.75f, 0.85f, 1});
    const std::string window = mat(out, e, "Window", {0.75f, 0.95f, 1.0f, 1});
    e.arch = metal;
    e.archTrim = neonCyan;
    e.flag = neonPink;
    e.terrainMesh = out.mesh("FutureTerrain", sides([](float x, float z) {
        return -0.05f + 0.15f * std::clamp((x - 10) / 6, 0.0f, 1.0f) + 0.05f * wave(z, 4, x);
    }));
    // Glass barriers with a glowing top rail.
    fence(e.walls, "Barrier", glass, 0.2f, 1.2f, 0);
    fence(e.walls, "Rail", neonPink, 0.3f, 0.12f, 1.2f);
    posts(e.walls, "Posts", metal, "block", 6, {0.3f, 1.4f, 0.3f});
    // Glowing lane lines along the track.
    for (float x : {-4.5f, -1.5f, 1.5f, 4.5f})
        e.markings.add("Lanes", neonCyan, shape("long"), place({x, 0, 0}, {0.12f, 0.02f, 1}));

    Dice dice(e.seed);
    scatter(dice, 10, 14, 38, [&](float x, float z, float r) {
        const float h = 12 + 26 * r, w = 5 + 3 * r;
        e.props.add("Towers", tower, shape("block"), place({x, h / 2, z}, {w, h, w}));
        e.props.add("Glass", glass, shape("block"), place({x, h / 2 + 0.5f, z}, {w + 0.6f, h + 1, w + 0.6f}));
        for (float f = 0.25f; f < 1; f += 0.25f)
            e.props.add("Windows", window, shape("block"), place({x, h * f, z}, {w + 0.1f, 0.35f, w + 0.1f}));
        e.props.add("Spires", neonCyan, shape("cone"), place({x, h + 1, z}, {1, 4 + 2 * r, 1}));
    });
    // Lights hovering over the walls, alternating colours.
    for (int s : {-1, 1})
        for (float z = 5; z < piece::kLength; z += 10) {
            const bool pink = int(z / 10) % 2 == (s < 0 ? 0 : 1);
            e.props.add(pink ? "LightsPink" : "Lights", pink ? neonPink : light, shape("ball"),
                        place({s * 8.5f, 4.5f + 0.8f * wave(z, 1, 0), z}, {0.9f, 0.5f, 0.9f}));
            e.props.add("Pads", metal, shape("tube"), place({s * 8.5f, 4.0f + 0.8f * wave(z, 1, 0), z}, {1.2f, 0.12f, 1.2f}));
        }
    scatter(dice, 6, 9, 13, [&](float x, float z, float) {
        e.props.add("Domes", glass, shape("ball"), place({x, 0, z}, {3, 2.4f, 3}));
        e.props.add("DomeRings", neonCyan, shape("tube"), place({x, 0, z}, {3.1f, 0.15f, 3.1f}));
    });
}

// --- Now: a town street with houses, trees, lamp posts and zebra stripes ---

void now(Era& e, Output& out) {
    const std::string walk = mat(out, e, "Sidewalk", {0.78f, 0.76f, 0.72f, 1});
    const std::string hedge = mat(out, e, "Hedge", {0.25f, 0.55f, 0.22f, 1});
    const std::string curb = mat(out, e, "Curb", {0.92f, 0.92f, 0.9f, 1});
    const std::string paint = mat(out, e, "Paint", {1, 1, 1, 1});
    const std::string trunk = mat(out, e, "Trunk", {0.5f, 0.33f, 0.2f, 1});
    const std::string canopy = mat(out, e, "Canopy", {0.3f, 0.7f, 0.3f, 1});
    const std::string pole = mat(out, e, "Pole", {0.25f, 0.27f, 0.3f, 1});
    const std::string lamp = mat(out, e, "Lamp", {1.0f, 0.9f, 0.55f, 1});
    const std::string roof = mat(out, e, "Roof", {0.75f, 0.28f, 0.2f, 1});
    const std::string door = mat(out, e, "Door", {0.45f, 0.28f, 0.18f, 1});
    const std::string window = mat(out, e, "Window", {0.6f, 0.85f, 1.0f, 1});
    const std::string houses[3] = {mat(out, e, "HouseA", {1.0f, 0.88f, 0.6f, 1}), mat(out, e, "HouseB", {0.65f, 0.85f, 0.95f, 1}),
                                   mat(out, e, "HouseC", {1.0f, 0.7f, 0.7f, 1})};
    e.arch = pole;
    e.archTrim = mat(out, e, "Banner", {0.2f, 0.5f, 1.0f, 1});
    e.flag = mat(out, e, "Flag", {1.0f, 0.85f, 0.15f, 1});
    e.terrainMesh = out.mesh("NowTerrain", sides([](float x, float) { return x < 10.5f ? -0.05f : -0.02f; }));
    // Curbs, sidewalks and low hedges.
    fence(e.walls, "Curb", curb, 0.3f, 0.2f, 0);
    fence(e.walls, "Hedge", hedge, 0.7f, 0.8f, 0);
    for (int s : {-1, 1}) e.walls.add("Sidewalk", walk, shape("long"), place({s * 8.5f, -0.05f, 0}, {4, 0.2f, 1}));
    // Zebra stripes across the street and dashed lane lines elsewhere.
    for (int i = 0; i < 9; ++i) e.markings.add("Zebra", paint, shape("stripe"), place({-4.8f + 1.2f * i, 0, 28}, {0.6f, 0.02f, 1}));
    for (float x : {-1.5f, 1.5f})
        for (float z = 1; z < piece::kLength; z += 5)
            if (z + 2 < 27.5f || z > 31.5f) e.markings.add("Dashes", paint, shape("dash"), place({x, 0, z}, {0.15f, 0.02f, 1}));

    Dice dice(e.seed);
    int house = 0;
    for (int s : {-1, 1})
        for (float z = 6; z < piece::kLength; z += 15) {
            const float w = 7 + 2 * float(dice.next()), h = 4 + 2.5f * float(dice.next()), d = 7;
            const float x = s * (16 + 3 * float(dice.next()));
            e.props.add("Houses" + std::to_string(house % 3), houses[house % 3], shape("block"), place({x, h / 2, z}, {w, h, d}));
            e.props.add("Roofs", roof, shape("pyramid"), place({x, h, z}, {w * 1.0f, 3, d * 1.0f}, {0, 45, 0}));
            e.props.add("Doors", door, shape("block"), place({x - s * w / 2, 1.1f, z}, {0.1f, 2.2f, 1.3f}));
            for (float dz : {-2.2f, 2.2f})
                e.props.add("Windows", window, shape("block"), place({x - s * w / 2, h * 0.62f, z + dz}, {0.1f, 1.2f, 1.2f}));
            ++house;
        }
    for (int s : {-1, 1})
        for (float z = 3; z < piece::kLength; z += 12) {
            e.props.add("Poles", pole, shape("tube"), place({s * 7.8f, 0, z}, {0.16f, 4.2f, 0.16f}));
            e.props.add("Poles", pole, shape("block"), place({s * 7.4f, 4.1f, z}, {0.9f, 0.12f, 0.12f}));
            e.props.add("Lamps", lamp, shape("ball"), place({s * 7.0f, 3.95f, z}, {0.5f, 0.35f, 0.5f}));
        }
    scatter(dice, 8, 10.5f, 13, [&](float x, float z, float r) {
        e.props.add("Trunks", trunk, shape("tube"), place({x, 0, z}, {0.35f, 2 + r, 0.35f}));
        e.props.add("Canopies", canopy, lumpy(shape("ball"), 0.1f, uint64_t(r * 1000)), place({x, 2.6f + r, z}, glm::vec3(2.2f + r)));
    });
}

// --- obstacle and snack shapes ---

MeshBuilder standing(const MeshBuilder& m, const glm::vec3& size) { MeshBuilder out; out.append(m, place({0, size.y / 2, 0}, size)); return out; }

MeshBuilder boulderMesh() { return standing(lumpy(sphereMesh(12, 8), 0.08f, 7), {2.0f, 1.4f, 1.6f}); }
MeshBuilder logPileMesh() {
    MeshBuilder m;
    for (auto [x, y] : {std::pair{-0.45f, 0.35f}, {0.45f, 0.35f}, {0, 0.95f}})
        m.append(shape("tube"), place({-1.3f, y, x * 0.6f}, {0.65f, 2.6f, 0.65f}, {0, 0, -90}));
    return m;
}
MeshBuilder thornMesh() {
    MeshBuilder m;
    m.append(shape("ball"), place({0, 0.5f, 0}, {1.5f, 1.0f, 1.3f}));
    for (int i = 0; i < 8; ++i)
        m.append(shape("cone"), place({0, 0.6f, 0}, {0.25f, 0.9f, 0.25f}, {50, i * 45.0f, 0}));
    return m;
}
MeshBuilder barrierMesh() {
    MeshBuilder m;
    m.append(shape("block"), place({0, 0.85f, 0}, {2.4f, 0.7f, 0.7f}));
    for (int s : {-1, 1}) m.append(shape("block"), place({s * 0.9f, 0.25f, 0}, {0.3f, 0.5f, 0.5f}));
    return m;
}
MeshBuilder crateMesh(float size) { return standing(boxMesh(glm::vec3(1)), glm::vec3(size)); }
// Two pylons side by side: as wide as the other eras' obstacles, so two of them in
// one row leave no gap a character slips through.
MeshBuilder pylonMesh() {
    MeshBuilder m;
    for (float x : {-0.55f, 0.55f}) {
        m.append(shape("tube"), place({x, 0, 0}, {1.0f, 0.3f, 1.0f}));
        m.append(shape("cone"), place({x, 0.3f, 0}, {0.75f, 1.3f, 0.75f}));
    }
    return m;
}
MeshBuilder roadblockMesh() {
    MeshBuilder m;
    for (int s : {-1, 1}) m.append(shape("block"), place({s * 1.1f, 0.6f, 0}, {0.2f, 1.2f, 0.3f}));
    for (float y : {0.55f, 1.0f}) m.append(shape("block"), place({0, y, 0}, {2.6f, 0.25f, 0.12f}));
    return m;
}
MeshBuilder conesMesh() {
    MeshBuilder m;
    for (float x : {-0.75f, 0.0f, 0.75f}) {
        m.append(shape("block"), place({x, 0.04f, 0}, {0.6f, 0.08f, 0.6f}));
        m.append(shape("cone"), place({x, 0.08f, 0}, {0.45f, 0.95f, 0.45f}));
    }
    return m;
}

// --- building one piece ---

// `path`: the obstacle's own path from the piece's root (references start there).
Node obstacle(const ObstacleKind& k, const std::string& name, const std::string& path, const glm::vec3& at) {
    Node o(name);
    o.tagged("Obs").onLayer(kObstacleLayer).at(at);
    o.add(boxCollider(k.size - glm::vec3(0, kLift, 0), {0, (k.size.y + kLift) / 2, 0}, true)).add(rigidbody(1, false, true, false));
    o.add(component("ObstacleScript", Json{{"speed", num(kPushSpeed)}, {"obstacleDestroyVersion", runnergen::ref(path + "/Broken")}}));
    o.child(part("Model", k.mesh, k.material, {0, 0, 0}));
    // The broken version: chunks that fly apart when the obstacle breaks.
    // It cracks when shown and removes itself like an effect. (autoDestroyBrokeObstacle
    // would hand the obstacle to the hub, which releases only what it made: an obstacle
    // of a piece goes with its piece, seconds after the break.)
    Node broken("Broken");
    broken.hidden();
    broken.add(component("AutoDestroyParticle", Json{{"timeDelay", num(kFragmentSeconds)}}));
    broken.add(component("AudioSource", Json{{"clip", kBreakSound}, {"volume", num(kBreakVolume)}, {"playOnAwake", true}}));
    const glm::vec3 chunk = k.size * glm::vec3(0.45f, 0.5f, 0.6f);
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p((i % 2 ? 0.25f : -0.25f) * k.size.x, (i < 2 ? 0.25f : 0.7f) * k.size.y, 0);
        Node f("Fragment" + std::to_string(i));
        f.onLayer(kDebrisLayer).at(p).rot({0, 20.0f * i, 10.0f * i});
        f.add(renderer(meshes::kBlock, k.material)).add(boxCollider({1, 1, 1}, {0, 0, 0}, false)).add(rigidbody(0.3f, true, false, false));
        f.scaled(chunk);
        broken.child(std::move(f));
    }
    o.child(std::move(broken));
    return o;
}

struct SnackLook {
    std::string mesh, plain, golden;
};

// A snack that shows up with `percentageShow` percent, or always.
Node snack(const SnackLook& s, const std::string& name, const glm::vec3& at, bool alwaysShow, float percentageShow = 100) {
    Node n(name);
    n.tagged("Coin").onLayer(kSnackLayer).at(at);
    n.add(sphereCollider(kSnackRadius, {0, 0, 0}, true));
    n.add(component("CoinScript", Json{{"clip", kSnackSound},
                                       {"volume", num(kSnackVolume)},
                                       {"percentageShow", num(percentageShow)},
                                       {"alwaysShow", alwaysShow}}));
    // As few objects per snack as the layout allows (a piece carries well over a
    // hundred snacks, and every object of a moving piece costs each frame): the cream
    // on top is in the snack's picture, and there is no separate glow.
    Node plain = part("Sunbun", s.mesh, s.plain, {0, 0, 0}, {0.75f, 0.55f, 0.75f});
    Node golden = part("Golden", s.mesh, s.golden, {0, 0, 0}, {0.85f, 0.62f, 0.85f});
    golden.hidden();
    Node model("Model");
    model.child(std::move(plain)).child(std::move(golden));
    n.child(std::move(model));
    return n;
}

Node layout(const Era& e, const SnackLook& look, int index, Dice& dice) {
    const Layout& l = kLayouts[index];
    auto lane = [&](float i) { return (e.mirror ? -1.0f : 1.0f) * laneX(i); };
    auto zed = [&](float z) { return std::clamp(z + e.shift, 1.0f, piece::kLength - 3); };
    Node n("Layout" + std::to_string(index));
    // As authored only the first shows: a piece laid while the run stands still keeps
    // its layouts as authored until the next state change, and must not show all at once.
    if (index > 0) n.hidden();
    int o = 0;
    for (const Row& r : l.rows)
        for (int i = 0; i < 3; ++i)
            if (r.lanes & (1 << i)) {
                const ObstacleKind& k = e.obstacles[size_t(dice.next() * e.obstacles.size())];
                const std::string name = "Obs" + std::to_string(o++);
                n.child(obstacle(k, name, n.name + "/" + name, {lane(float(i)), 0, zed(r.z)}));
            }
    int c = 0;
    for (const SnackLine& s : l.snacks)
        for (int i = 0; i < s.count; ++i) {
            const float t = s.count == 1 ? 0.5f : float(i) / (s.count - 1);
            const float arc = s.arc * std::sin(3.14159265f * t);
            n.child(snack(look, "Coin" + std::to_string(c++),
                          {lane(s.fromLane + (s.toLane - s.fromLane) * t), kSnackY + arc, zed(s.z0 + (s.z1 - s.z0) * t)},
                          false, kGroundSnackShare));
        }
    Node spot("ToolSpot" + std::to_string(index));
    spot.tagged("Tools").onLayer(kToolLayer).at({lane(float(l.toolLane)), 0, zed(l.toolZ)});
    spot.add(boxCollider({1.6f, 2.4f - kLift, 1.6f}, {0, 1.2f + kLift / 2, 0}, true)).add(component("ForTagoOnly", Json{{"id", kNoGadget}}));
    n.child(std::move(spot));
    return n;
}

// Snacks at flying height: three different figures.
Node skySet(const SnackLook& look, int index) {
    Node n("SkyCoins" + std::to_string(index));
    n.hidden();
    int c = 0;
    auto add = [&](float x, float y, float z) { n.child(snack(look, "Coin" + std::to_string(c++), {x, y, z}, true)); };
    const float mid = (kSkyLow + kSkyHigh) / 2;
    switch (index) {
        case 0:  // three straight lines
            for (float x : {-3.0f, 0.0f, 3.0f})
                for (float z = 6; z < 56; z += 8) add(x, mid, z);
            break;
        case 1:  // a wave up and down the middle
            for (float z = 4; z < 58; z += 3) add(0, mid + (kSkyHigh - mid) * std::sin(z * 0.2f), z);
            break;
        default:  // a zigzag from side to side, climbing
            for (int i = 0; i < 18; ++i) {
                const float t = float(i) / 17;
                add(4 * std::sin(t * 3.14159265f * 3), kSkyLow + (kSkyHigh - kSkyLow) * t, 4 + 52 * t);
            }
            break;
    }
    return n;
}

// The start markers show on the run's first piece, where the character begins at the
// piece's near end: the intro's camera looks back past it, so each marker also
// carries the look of a piece laid behind (without colliders), and the world never
// ends behind the character.
Node startMarker(const Era& e, int index, const Node& behind) {
    Node n("StartPoint" + std::to_string(index));
    n.hidden();
    if (index == 0) {  // an arch over the track with a banner
        n.at({0, 0, 8});
        // High enough that the camera behind the character passes under the banner.
        for (int s : {-1, 1}) n.child(part(s < 0 ? "PostL" : "PostR", meshes::kTube, e.arch, {s * 6.2f, 0, 0}, {0.5f, 8.4f, 0.5f}));
        n.child(part("Banner", meshes::kBlock, e.archTrim, {0, 8, 0}, {12.4f, 0.8f, 0.2f}));
        for (int i = 0; i < 5; ++i)
            n.child(part("Light" + std::to_string(i), meshes::kPebble, e.flag, {-4.8f + 2.4f * i, 8.55f, 0}, glm::vec3(0.4f)));
    } else {  // flags on both sides and a start line
        n.at({0, 0, 4});
        for (int s : {-1, 1}) {
            n.child(part(s < 0 ? "PoleL" : "PoleR", meshes::kTube, e.arch, {s * 5.8f, 0, 0}, {0.15f, 3.5f, 0.15f}));
            n.child(part(s < 0 ? "FlagL" : "FlagR", meshes::kBlock, e.flag, {s * 5.1f, 3.1f, 0}, {1.3f, 0.8f, 0.05f}));
        }
        for (int i = 0; i < 12; ++i)
            n.child(part("Line" + std::to_string(i), meshes::kBlock, i % 2 ? e.archTrim : e.flag, {-5.5f + i, 0.01f, 0}, {1, 0.02f, 0.6f}));
    }
    Node apron = behind;
    apron.at({0, 0, -piece::kLength - n.position.z});
    n.child(std::move(apron));
    return n;
}

// Snacks are the most numerous thing on a piece: a low round shape, its picture a
// bun below and its topping above. The same in every era.
SnackLook snackLook(Output& out) {
    auto picture = [&](const std::string& name, const glm::vec4& bun, const glm::vec4& topping) {
        constexpr int kW = 16, kH = 16;
        std::vector<glm::vec4> pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int edge = 12 + (x % 4 == 1) - (x % 8 == 5);  // the topping's edge runs down in drips
                pixels.push_back(y >= edge ? topping : bun);
            }
        return out.material("Snacks/" + name, {1, 1, 1, 1}, "Standard", out.texture("Snacks/" + name, kW, kH, pixels));
    };
    return SnackLook{out.mesh("Bun", sphereMesh(8, 4)), picture("Sunbun", {0.85f, 0.55f, 0.25f, 1}, {1, 0.97f, 0.9f, 1}),
                     picture("Golden", {1.0f, 0.78f, 0.1f, 1}, {1.0f, 0.95f, 0.55f, 1})};
}

Node buildPiece(Era& e, Output& out) {
    e.look(e, out);
    const std::string f = e.folder + "/";
    const SnackLook snacks = snackLook(out);

    Node root(e.key);
    Json areas = Json::array(), skies = Json::array(), starts = Json::array(), spots = Json::array();
    for (int i = 0; i < 3; ++i) {
        areas.push_back(runnergen::ref("Layout" + std::to_string(i)));
        skies.push_back(runnergen::ref("SkyCoins" + std::to_string(i)));
        spots.push_back(runnergen::ref("Layout" + std::to_string(i) + "/ToolSpot" + std::to_string(i)));
    }
    for (int i = 0; i < 2; ++i) starts.push_back(runnergen::ref("StartPoint" + std::to_string(i)));
    root.add(component("PlatformMoving",
                       Json{{"allAreaType", areas}, {"allCoinArea", skies}, {"startingPoint", starts}, {"spawnToolsArea", spots}}));

    // The first child's renderer measures the piece: its mesh spans z 0..60 exactly.
    Node ground = part("Ground", meshes::kTrack, out.material(f + "Track", e.track), {0, 0, 0});
    ground.tagged("Ground").add(boxCollider({14, 2, piece::kLength}, {0, -1, piece::kLength / 2}, false));
    root.child(std::move(ground));
    Node terrain = part("Terrain", e.terrainMesh, out.material(f + "Terrain", e.terrain), {0, 0, 0});
    root.child(terrain);

    // Tall enough to be met in flight too.
    Node end("EndTrigger");
    end.at({0, 0, piece::kLength - 1}).add(component("PlatformDestroy")).add(boxCollider({14, 60 - kLift, 2}, {0, 30 + kLift / 2, 0}, true));
    root.child(std::move(end));

    for (int s : {-1, 1}) {
        Node wall(s < 0 ? "LimitLeft" : "LimitRight");
        wall.tagged("Limits").at({s * piece::kWallX, 0, 0}).add(boxCollider({1, 60, piece::kLength}, {0, 30, piece::kLength / 2}, false));
        root.child(std::move(wall));
    }
    Node behind("Apron");
    behind.child(part("Ground", meshes::kTrack, out.material(f + "Track", e.track), {0, 0, 0})).child(terrain);
    for (auto [name, batches] : {std::pair{"Walls", &e.walls}, {"Markings", &e.markings}, {"Props", &e.props}}) {
        Node n = batches->node(name, e.folder, out);
        root.child(n);
        behind.child(std::move(n));
    }

    Dice dice(e.seed + 1);
    for (int i = 0; i < 3; ++i) root.child(layout(e, snacks, i, dice));
    for (int i = 0; i < 3; ++i) root.child(skySet(snacks, i));
    for (int i = 0; i < 2; ++i) root.child(startMarker(e, i, behind));
    return root;
}

}  // namespace

void addEras(Output& out) {
    auto kinds = [&](const std::string& folder, std::vector<std::tuple<std::string, MeshBuilder, glm::vec4, glm::vec3>> list) {
        std::vector<ObstacleKind> k;
        for (auto& [name, mesh, colour, size] : list)
            k.push_back({name, out.mesh(folder + "Obstacle" + name, mesh), out.material(folder + "/" + name, colour), size});
        return k;
    };
    std::vector<Era> eras;
    eras.push_back({"PreHistoricalArea", "Pre", {0.72f, 0.55f, 0.35f, 1}, {0.42f, 0.68f, 0.25f, 1},
                    kinds("Pre", {{"Boulder", boulderMesh(), {0.5f, 0.47f, 0.44f, 1}, {2.0f, 1.4f, 1.6f}},
                                  {"LogPile", logPileMesh(), {0.55f, 0.35f, 0.18f, 1}, {2.6f, 1.3f, 1.2f}},
                                  {"Thornbush", thornMesh(), {0.18f, 0.42f, 0.15f, 1}, {1.8f, 1.5f, 1.6f}}}),
                    false, 0, 11, prehistoric});
    eras.push_back({"FutureArea", "Future", {0.16f, 0.2f, 0.32f, 1}, {0.1f, 0.14f, 0.24f, 1},
                    kinds("Future", {{"Barrier", barrierMesh(), {1.0f, 0.3f, 0.85f, 1}, {2.4f, 1.2f, 0.7f}},
                                     {"Crate", standing(boxMesh(glm::vec3(1)), {1.9f, 1.4f, 1.4f}), {0.85f, 0.92f, 1.0f, 1}, {1.9f, 1.4f, 1.4f}},
                                     {"Pylon", pylonMesh(), {1.0f, 0.55f, 0.1f, 1}, {2.1f, 1.6f, 1.0f}}}),
                    true, 1, 23, future});
    eras.push_back({"NowEra", "Now", {0.3f, 0.31f, 0.34f, 1}, {0.45f, 0.72f, 0.35f, 1},
                    kinds("Now", {{"Roadblock", roadblockMesh(), {1.0f, 0.8f, 0.1f, 1}, {2.6f, 1.2f, 0.4f}},
                                  {"Crates", crateMesh(1.3f), {0.7f, 0.5f, 0.28f, 1}, {1.3f, 1.3f, 1.3f}},
                                  {"Cones", conesMesh(), {1.0f, 0.45f, 0.1f, 1}, {2.2f, 1.05f, 0.6f}}}),
                    false, -1, 37, now});
    for (Era& e : eras) out.prefab("areas", buildPiece(e, out));
    // The snack an obstacle turns into when CallLedger acts; created at the scene root
    // and put in the obstacle's place.
    out.prefab("snacks", snack(snackLook(out), "YellowCoin", glm::vec3(0), true));
}

}  // namespace runnergen

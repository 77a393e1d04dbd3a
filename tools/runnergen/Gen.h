#pragma once
// sunbun-runnergen's building blocks: prefab object trees, material and mesh files,
// all collected in memory (Output) and written out at the end. Every value a piece
// of content needs comes from the tables in the other files of this folder, so one
// changed number rebuilds everything that uses it.
//
// Output must be byte-for-byte the same on every run: object keys are written in a
// fixed order, numbers are rounded to four decimals, random choices come from a
// seeded hash (never from the standard library's distributions), and files are
// kept in a sorted map.

#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace runnergen {

using Json = nlohmann::ordered_json;

// A number rounded to four decimals; whole values are written without a fraction.
Json num(double v);
Json vec(const glm::vec3& v);
Json color(const glm::vec4& c);
// A reference to an object of the same prefab by its path from the root.
Json ref(const std::string& path);

// Deterministic "random" numbers in [0, 1) from a seed and a counter.
class Dice {
public:
    explicit Dice(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double next();
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    uint64_t m_state;
};

// One object of a prefab tree.
struct Node {
    std::string name;
    std::string tag;  // empty: untagged
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
    std::vector<Json> components;
    std::vector<Node> children;

    explicit Node(std::string n) : name(std::move(n)) {}
    Node& at(const glm::vec3& p) { position = p; return *this; }
    Node& rot(const glm::vec3& r) { rotation = r; return *this; }
    Node& scaled(const glm::vec3& s) { scale = s; return *this; }
    Node& scaled(float s) { scale = glm::vec3(s); return *this; }
    Node& tagged(std::string t) { tag = std::move(t); return *this; }
    Node& onLayer(int l) { layer = l; return *this; }
    Node& hidden() { active = false; return *this; }
    Node& add(Json component) { components.push_back(std::move(component)); return *this; }
    Node& child(Node c) { children.push_back(std::move(c)); return *this; }

    Json toJson() const;
};

// --- components ---
Json component(const std::string& type, Json fields = Json::object());
Json renderer(const std::string& mesh, const std::string& material);
Json boxCollider(const glm::vec3& size, const glm::vec3& center, bool trigger);
Json sphereCollider(float radius, const glm::vec3& center, bool trigger);
Json capsuleCollider(float radius, float height, const glm::vec3& center);
Json rigidbody(float mass, bool gravity, bool kinematic, bool freezeRotation);

// A visible part: an object with a renderer.
Node part(std::string name, const std::string& mesh, const std::string& material, const glm::vec3& position,
          const glm::vec3& scale = glm::vec3(1.0f), const glm::vec3& rotation = glm::vec3(0.0f));

// --- meshes ---
// Triangles in the engine's axes (x right, y up, z forward); each triangle is turned
// so that it faces the way its vertices' normals point.
class MeshBuilder {
public:
    uint32_t vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv = glm::vec2(0.0f));
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // Adds `other` moved by `xf` (normals turned with it).
    void append(const MeshBuilder& other, const glm::mat4& xf);
    size_t triangleCount() const { return m_indices.size() / 3; }
    const std::vector<glm::vec3>& positions() const { return m_p; }
    void movePosition(size_t i, const glm::vec3& p) { m_p[i] = p; }
    // Wavefront OBJ text. OBJ is right-handed: x is mirrored on the way out, as the
    // engine's reader mirrors it back.
    std::string toObj(const std::string& comment) const;

private:
    std::vector<glm::vec3> m_p, m_n;
    std::vector<glm::vec2> m_uv;
    std::vector<uint32_t> m_indices;
};

// Shapes, all centred on the origin unless said.
MeshBuilder boxMesh(const glm::vec3& size);
// Box x [-0.5, 0.5], y [0, 1], z [0, length], cut every `cell` along z so that the
// bend can curve it.
MeshBuilder longBoxMesh(float length, float cell);
MeshBuilder sphereMesh(int segments, int rings);                     // radius 0.5
MeshBuilder cylinderMesh(int segments, float bottomRadius = 0.5f, float topRadius = 0.5f);  // y 0..1
MeshBuilder discMesh(int segments);                                  // radius 0.5, y 0, facing up
MeshBuilder torusMesh(int segments, int sides, float tube);           // ring radius 0.5 in x-z
// A height field over x [x0, x1] and z [z0, z1] in nx x nz cells, facing up.
template <class F>
MeshBuilder gridMesh(float x0, float x1, int nx, float z0, float z1, int nz, F height);
// Spreads every vertex away from the centre by up to `amount`, seeded: lumpy rocks.
MeshBuilder lumpy(const MeshBuilder& m, float amount, uint64_t seed);

glm::mat4 place(const glm::vec3& position, const glm::vec3& scale = glm::vec3(1.0f),
                const glm::vec3& rotationDegrees = glm::vec3(0.0f));

// Everything the generator writes, by path relative to the output folder.
class Output {
public:
    // Writes content/packs/<pack>/<group>/<name>.prefab.
    void prefab(const std::string& group, const Node& root, const std::string& pack = "runner");
    // Registers "Materials/<path>" (content/Materials/<path>.json) and returns its resource path.
    std::string material(const std::string& path, const glm::vec4& rgba, const std::string& shader = "Standard",
                         const std::string& texture = {});
    // Registers a picture beside the materials, content/Materials/<path>.tga (uncompressed
    // TGA: no library needed to write it), from RGBA rows listed bottom up; returns its path.
    std::string texture(const std::string& path, int width, int height, const std::vector<glm::vec4>& pixels);
    // Registers "Meshes/Runner/<name>" (content/Meshes/Runner/<name>.obj) and returns its resource path.
    std::string mesh(const std::string& name, const MeshBuilder& m);

    const std::map<std::string, std::string>& files() const { return m_files; }
    // Triangles of each generated mesh by resource path (for the report line).
    const std::map<std::string, size_t>& meshTriangles() const { return m_triangles; }

private:
    void add(const std::string& path, std::string text);  // refuses a second, different file at one path
    std::map<std::string, std::string> m_files;
    std::map<std::string, size_t> m_triangles;
};

// Each content family adds its files.
void addMeshes(Output& out);  // the shared shapes below; call first
void addCharacters(Output& out);
void addEffects(Output& out);
void addEras(Output& out);
void addGadgets(Output& out);
void addMenu(Output& out);  // the menu's room, park and characters (packs/menu)

// --- the creatures (Characters.cpp), worn by the run's and the menu's characters ---
// One keyed channel of a pose clip: a pivot's path under the Model and its property.
struct Channel {
    std::string path, property;
    std::vector<std::pair<float, float>> keys;
};
// A pose clip sets every animated channel, so nothing is left over from the clip before.
struct Pose {
    std::string name;
    float length;
    bool loop;
    std::vector<Channel> channels;
};
// The clip of a pose over the creatures' skeleton (channels it leaves out rest at 0).
Json poseClip(const Pose& p);
// The run's poses ("Idle", "Run", "Jump" ...).
std::vector<Pose> runPoses();
// A creature's look: the Model's children (Body, Head, LegL, LegR, ArmL, ArmR, Tail,
// the pivots the clips move) and its measures; its materials are registered in out.
struct CreatureLooks {
    std::string name;  // "Takumo" ...
    std::vector<Node> parts;
    std::string shadowMaterial;
    float bodyWidth;
    float height;  // top of the head above the feet
};
// The six creatures in ListCharacterEnum order.
std::vector<CreatureLooks> creatureLooks(Output& out);

// Resource paths of the shared generated meshes.
namespace meshes {
inline const std::string kBall = "Meshes/Runner/Ball";          // sphereMesh, 12 x 8
inline const std::string kPebble = "Meshes/Runner/Pebble";      // sphereMesh, 8 x 5: small parts
inline const std::string kTube = "Meshes/Runner/Tube";          // cylinderMesh y 0..1
inline const std::string kCone = "Meshes/Runner/Cone";          // cone y 0..1
inline const std::string kDisc = "Meshes/Runner/Disc";
inline const std::string kRing = "Meshes/Runner/Ring";
inline const std::string kBlock = "Meshes/Runner/Block";        // unit box
inline const std::string kLongBox = "Meshes/Runner/LongBox";    // piece-long box, y 0..1
inline const std::string kTrack = "Meshes/Runner/Track";        // ground of the track
}  // namespace meshes

// The track piece's measures, shared by the eras and checked by the content test.
namespace piece {
inline constexpr float kLength = 60;
inline constexpr float kHalfWidth = 6;
inline constexpr float kWallX = 6.5f;
inline constexpr float kLaneLimit = 4.5f;  // obstacles and snacks stay within |x| <= this
inline constexpr float kCell = 1.5f;       // longest cell along z of anything piece-long
}  // namespace piece

template <class F>
MeshBuilder gridMesh(float x0, float x1, int nx, float z0, float z1, int nz, F height) {
    MeshBuilder m;
    auto at = [&](float x, float z) { return glm::vec3(x, height(x, z), z); };
    std::vector<uint32_t> ids;
    for (int iz = 0; iz <= nz; ++iz)
        for (int ix = 0; ix <= nx; ++ix) {
            const float x = x0 + (x1 - x0) * ix / nx, z = z0 + (z1 - z0) * iz / nz;
            const float e = 0.05f;
            const glm::vec3 dx = at(x + e, z) - at(x - e, z), dz = at(x, z + e) - at(x, z - e);
            glm::vec3 n = glm::cross(dz, dx);
            if (n.y < 0) n = -n;
            ids.push_back(m.vertex(at(x, z), n, {float(ix) / nx, float(iz) / nz}));
        }
    for (int iz = 0; iz < nz; ++iz)
        for (int ix = 0; ix < nx; ++ix) {
            const uint32_t a = ids[iz * (nx + 1) + ix];
            m.quad(a, a + 1, a + nx + 2, a + nx + 1);
        }
    return m;
}

}  // namespace runnergen

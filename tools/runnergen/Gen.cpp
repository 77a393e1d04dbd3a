/*
 * Turns scene trees, meshes, materials and textures into the text or bytes of asset files. Small
 * helpers build JSON components, which Node collects and writes out recursively. MeshBuilder
 * gathers vertices and triangles from the shape functions and prints them as OBJ text. Output
 * takes all results through add(), which keeps them in a map by path and stops the program when
 * one path gets two different contents. Numbers in JSON and OBJ text are rounded to four decimals
 * first, which keeps the files short and free of float noise.
 */
#include "tools/runnergen/Gen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace runnergen {

namespace {
constexpr float kPi = 3.14159265358979f;

// Keeps four decimals. A float 0.3f widened to double is 0.300000012 and comes back as 0.3, while
// -0.00001 rounds to negative zero, which compares equal to 0 and is replaced by plain 0.
double rounded(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}
}  // namespace

// Whole values become JSON integers, so 3.0 is written as 3 and 0.55f as 0.55. The test uses the
// rounded value, so 2.00001 also becomes 2.
Json num(double v) {
    const double r = rounded(v);
    // The limit of 1e9 keeps the cast well inside the range of int64_t; larger whole numbers stay
    // floating point.
    if (r == std::floor(r) && std::fabs(r) < 1e9) return Json(static_cast<int64_t>(r));
    return Json(r);
}

Json vec(const glm::vec3& v) { return Json::array({num(v.x), num(v.y), num(v.z)}); }
Json color(const glm::vec4& c) { return Json::array({num(c.r), num(c.g), num(c.b), num(c.a)}); }
// A reference is an object with a path, unlike the mesh and material names in renderer(), which
// are plain strings.
Json ref(const std::string& path) { return Json{{"path", path}}; }

// Returns a number from 0 up to but not including 1 and advances the state, so the order of calls
// decides which caller gets which number.
double Dice::next() {
    // splitmix64: the same sequence on every machine and compiler.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly. The largest result
    // is (2^53 - 1) / 2^53, so 1 is never reached.
    return double(z >> 11) / double(1ull << 53);
}

// Writes this node and, by recursion, everything below it. Apart from the name and the position,
// values are written only where they differ from the default, so a reader of the file has to
// assume the same defaults.
Json Node::toJson() const {
    Json j;
    j["name"] = name;
    if (!tag.empty()) j["tag"] = tag;
    if (layer != 0) j["layer"] = layer;
    if (!active) j["active"] = false;
    Json t;
    t["position"] = vec(position);
    // The comparison is exact and comes before rounding, so an angle of 0.00001 still writes a
    // rotation, though its numbers come out as 0.
    if (rotation != glm::vec3(0.0f)) t["rotation"] = vec(rotation);
    if (scale != glm::vec3(1.0f)) t["scale"] = vec(scale);
    j["transform"] = std::move(t);
    if (!components.empty()) j["components"] = components;
    if (!children.empty()) {
        Json c = Json::array();
        for (const Node& n : children) c.push_back(n.toJson());
        j["children"] = std::move(c);
    }
    return j;
}

// Fields are taken by value so that callers can move them in. If there are none, the "fields" key
// is left out altogether.
Json component(const std::string& type, Json fields) {
    Json j;
    j["type"] = type;
    if (!fields.empty()) j["fields"] = std::move(fields);
    return j;
}

// The materials are a list even though this helper fills in just one.
Json renderer(const std::string& mesh, const std::string& material) {
    return component("MeshRenderer", Json{{"mesh", mesh}, {"materials", Json::array({material})}});
}

// The trigger flag is written only when set, while center and size are written even at zero.
// sphereCollider follows the same pattern.
Json boxCollider(const glm::vec3& size, const glm::vec3& center, bool trigger) {
    Json f;
    if (trigger) f["isTrigger"] = true;
    f["center"] = vec(center);
    f["size"] = vec(size);
    return component("BoxCollider", std::move(f));
}

Json sphereCollider(float radius, const glm::vec3& center, bool trigger) {
    Json f;
    if (trigger) f["isTrigger"] = true;
    f["center"] = vec(center);
    f["radius"] = num(radius);
    return component("SphereCollider", std::move(f));
}

Json capsuleCollider(float radius, float height, const glm::vec3& center) {
    return component("CapsuleCollider", Json{{"center", vec(center)}, {"radius", num(radius)}, {"height", num(height)}});
}

// Unlike the trigger flag of the colliders, all three switches are written even when false, so
// nothing here depends on a reader's defaults.
Json rigidbody(float mass, bool gravity, bool kinematic, bool freezeRotation) {
    Json f;
    f["mass"] = num(mass);
    f["useGravity"] = gravity;
    f["isKinematic"] = kinematic;
    f["freezeRotation"] = freezeRotation;
    return component("Rigidbody", std::move(f));
}

// A node with a transform and one renderer, the building block of the gadget models. The setters
// hand back the node, which allows the chain.
Node part(std::string name, const std::string& mesh, const std::string& material, const glm::vec3& position,
          const glm::vec3& scale, const glm::vec3& rotation) {
    Node n(std::move(name));
    n.at(position).scaled(scale).rot(rotation).add(renderer(mesh, material));
    return n;
}

// --- meshes ---

uint32_t MeshBuilder::vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
    // Positions, normals and texture coordinates grow together, so one index is valid in all three
    // lists. toObj relies on this.
    m_p.push_back(p);
    // A zero normal cannot be normalized, as that would divide by zero, so it becomes straight up.
    m_n.push_back(glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0));
    m_uv.push_back(uv);
    return static_cast<uint32_t>(m_p.size() - 1);
}

// Callers may give the corners in either turning direction, because the vertex normals decide
// which side is the front. The normals must therefore point outwards before a triangle is added.
void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) {
    // Front faces run counter-clockwise in these left-handed axes: the front normal
    // is cross(c - a, b - a), as in the engine's own primitives.
    const glm::vec3 face = glm::cross(m_p[c] - m_p[a], m_p[b] - m_p[a]);
    if (glm::length(face) < 1e-9f) return;  // degenerate (a pole)
    // With corners (0,0,0), (1,0,0) and (0,0,1) the face vector is (0,1,0). Normals pointing up
    // keep that order; normals pointing down give -3, and swapping two corners turns the triangle
    // over. Summing all three normals lets curved surfaces decide by their average.
    if (glm::dot(face, m_n[a] + m_n[b] + m_n[c]) < 0) std::swap(b, c);
    m_indices.insert(m_indices.end(), {a, b, c});
}

// Adds a transformed copy of another mesh. The other builder must not be this one, since the loops
// read its size while this one grows.
void MeshBuilder::append(const MeshBuilder& other, const glm::mat4& xf) {
    // Taken before any vertex is added: with 24 vertices already here, index 3 of the other mesh
    // becomes 27.
    const uint32_t base = static_cast<uint32_t>(m_p.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // turns (1,1,0) into (0.5,1,0) before normalizing. The matrix must be invertible, so no scale
    // may be 0.
    const glm::mat3 nx = glm::transpose(glm::inverse(glm::mat3(xf)));
    const bool mirrored = glm::determinant(glm::mat3(xf)) < 0;
    for (size_t i = 0; i < other.m_p.size(); ++i) {
        m_p.push_back(glm::vec3(xf * glm::vec4(other.m_p[i], 1)));
        m_n.push_back(glm::normalize(nx * other.m_n[i]));
        m_uv.push_back(other.m_uv[i]);
    }
    for (size_t i = 0; i < other.m_indices.size(); i += 3) {
        uint32_t a = base + other.m_indices[i], b = base + other.m_indices[i + 1], c = base + other.m_indices[i + 2];
        // A mirroring transform, such as a scale of -1 on one axis, reverses the turning
        // direction. These indices bypass triangle(), so it has to be put right here.
        if (mirrored) std::swap(b, c);
        m_indices.insert(m_indices.end(), {a, b, c});
    }
}

// The comment lands on a single "#" line, so it must not contain a line break.
std::string MeshBuilder::toObj(const std::string& comment) const {
    std::string out = "# " + comment + "\n# Written by sunbun-runnergen; edit its tables, not this file.\n";
    // Enough for the longest face line: nine numbers of ten digits with their separators take 101
    // characters.
    char line[128];
    auto fix = [](float v) { return rounded(v); };  // no "-0.0000"
    for (const glm::vec3& p : m_p) {
        std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", fix(-p.x), fix(p.y), fix(p.z));
        out += line;
    }
    for (const glm::vec2& t : m_uv) {
        std::snprintf(line, sizeof line, "vt %.4f %.4f\n", fix(t.x), fix(t.y));
        out += line;
    }
    for (const glm::vec3& n : m_n) {
        std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", fix(-n.x), fix(n.y), fix(n.z));
        out += line;
    }
    // Mirroring x re-describes the same shape in OBJ's axes; the corner order stays.
    for (size_t i = 0; i < m_indices.size(); i += 3) {
        // OBJ counts from 1, and one number serves position, texture coordinate and normal because
        // the lists run in step.
        const uint32_t a = m_indices[i] + 1, b = m_indices[i + 1] + 1, c = m_indices[i + 2] + 1;
        std::snprintf(line, sizeof line, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
        out += line;
    }
    return out;
}

// A box centred on the origin. Each face has four vertices of its own, 24 in all, so the edges
// stay sharp instead of sharing normals.
MeshBuilder boxMesh(const glm::vec3& size) {
    MeshBuilder m;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& nrm : normals) {
        // The helper axis must not be parallel to the normal, or the cross product below would be
        // zero and the face would collapse.
        const glm::vec3 u = std::fabs(nrm.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 v = glm::cross(nrm, u);
        uint32_t q[4];
        // The signs walk around the square, so neighbours in the list are neighbours on the face.
        // For size (2,1,1) and the +x face, the first corner is (1, -0.5, -0.5).
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            q[i] = m.vertex((nrm + u * su[i] + v * sv[i]) * 0.5f * size, nrm, {(su[i] + 1) / 2, (sv[i] + 1) / 2});
        m.quad(q[0], q[1], q[2], q[3]);
    }
    return m;
}

// A bar one unit wide and high that starts at z = 0 and stands on y = 0, not centred like boxMesh.
// It is cut into cells along its length, so it has vertices between its ends.
MeshBuilder longBoxMesh(float length, float cell) {
    MeshBuilder m;
    // The small subtraction absorbs float error: a ratio of 3.00001 gives 3 cells, not 4. Cells
    // are equal and never noticeably longer than asked, so length 10 with cell 4 gives 3 cells of
    // 3.33. Both values must be positive, because n is a divisor below.
    const int n = static_cast<int>(std::ceil(length / cell - 1e-4f));
    // Four sides along z, each a strip of n cells.
    struct Side {
        glm::vec3 a, b, normal;  // the side's two edges in x-y
    };
    const Side sides[4] = {{{-0.5f, 1, 0}, {0.5f, 1, 0}, {0, 1, 0}},
                           {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, -1, 0}},
                           {{0.5f, 1, 0}, {0.5f, 0, 0}, {1, 0, 0}},
                           {{-0.5f, 0, 0}, {-0.5f, 1, 0}, {-1, 0, 0}}};
    for (const Side& s : sides) {
        std::vector<uint32_t> ids;
        for (int i = 0; i <= n; ++i) {
            // The distance also serves as the second texture coordinate, so a texture repeats once
            // per unit instead of stretching with the bar.
            const float z = length * i / n;
            ids.push_back(m.vertex(s.a + glm::vec3(0, 0, z), s.normal, {0, z}));
            ids.push_back(m.vertex(s.b + glm::vec3(0, 0, z), s.normal, {1, z}));
        }
        // Each step along z added two vertices, so cell i uses 2i and 2i + 1 and the next pair.
        // The last two are named in reverse to go around the cell.
        for (int i = 0; i < n; ++i) m.quad(ids[2 * i], ids[2 * i + 1], ids[2 * i + 3], ids[2 * i + 2]);
    }
    // The end caps need new vertices, as those of the sides carry sideways normals.
    for (float z : {0.0f, length}) {
        const glm::vec3 nrm(0, 0, z == 0 ? -1.0f : 1.0f);
        m.quad(m.vertex({-0.5f, 0, z}, nrm), m.vertex({0.5f, 0, z}, nrm), m.vertex({0.5f, 1, z}, nrm),
               m.vertex({-0.5f, 1, z}, nrm));
    }
    return m;
}

// A ball of radius 0.5, built in rows from the bottom pole to the top. Each row repeats its first
// point at the end so that the texture can run from 0 to 1 without folding back: 8 segments and 4
// rings make 9 * 5 = 45 vertices.
MeshBuilder sphereMesh(int segments, int rings) {
    MeshBuilder m;
    std::vector<uint32_t> ids;
    for (int r = 0; r <= rings; ++r) {
        const float phi = -kPi / 2 + kPi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * s / segments;
            const glm::vec3 d(std::cos(phi) * std::cos(a), std::sin(phi), std::cos(phi) * std::sin(a));
            ids.push_back(m.vertex(d * 0.5f, d, {float(s) / segments, float(r) / rings}));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // A row holds segments + 1 vertices, so with 8 segments the cell at 0 has the corners
            // 0, 1, 10 and 9.
            const uint32_t a = ids[r * (segments + 1) + s];
            m.quad(a, a + 1, a + segments + 2, a + segments + 1);
        }
    return m;
}

// Stands on y = 0 and reaches y = 1. A top radius of 0 makes a cone.
MeshBuilder cylinderMesh(int segments, float bottomRadius, float topRadius) {
    MeshBuilder m;
    // As the height is 1, the difference of the radii is the lean itself. For radii 0.5 and 0 the
    // normal (1, 0.5) is perpendicular to the side's direction (-0.5, 1).
    const float slope = (bottomRadius - topRadius);  // outward lean of the normal
    std::vector<uint32_t> ids;
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * s / segments;
        const glm::vec3 d(std::cos(a), 0, std::sin(a));
        const glm::vec3 n = glm::normalize(d + glm::vec3(0, slope, 0));
        ids.push_back(m.vertex(d * bottomRadius, n, {float(s) / segments, 0}));
        // A cone's tip gets the side's normal too, one vertex per segment.
        ids.push_back(m.vertex(d * topRadius + glm::vec3(0, 1, 0), n, {float(s) / segments, 1}));
    }
    // A cone needs one triangle per segment, since the second half of each quad would have no
    // area.
    for (int s = 0; s < segments; ++s) {
        if (topRadius > 0) m.quad(ids[2 * s], ids[2 * s + 2], ids[2 * s + 3], ids[2 * s + 1]);
        else m.triangle(ids[2 * s], ids[2 * s + 2], ids[2 * s + 1]);
    }
    // The caps get vertices of their own with flat normals. The loop counter doubles as the cap's
    // height, and an end without a radius gets no cap.
    for (int end = 0; end < 2; ++end) {
        const float r = end == 0 ? bottomRadius : topRadius;
        if (r <= 0) continue;
        const glm::vec3 nrm(0, end == 0 ? -1.0f : 1.0f, 0);
        const uint32_t centre = m.vertex({0, float(end), 0}, nrm);
        std::vector<uint32_t> rim;
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * s / segments;
            rim.push_back(m.vertex({std::cos(a) * r, float(end), std::sin(a) * r}, nrm));
        }
        for (int s = 0; s < segments; ++s) m.triangle(centre, rim[s], rim[s + 1]);
    }
    return m;
}

// A flat circle of radius 0.5 at y = 0 with triangles on its upper side only. Its texture
// coordinates fit the circle into the unit square.
MeshBuilder discMesh(int segments) {
    MeshBuilder m;
    const glm::vec3 up(0, 1, 0);
    const uint32_t centre = m.vertex({0, 0, 0}, up, {0.5f, 0.5f});
    std::vector<uint32_t> rim;
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * s / segments;
        rim.push_back(m.vertex({0.5f * std::cos(a), 0, 0.5f * std::sin(a)}, up,
                               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
    }
    for (int s = 0; s < segments; ++s) m.triangle(centre, rim[s], rim[s + 1]);
    return m;
}

// A ring lying flat around the y axis. The radius 0.5 is measured to the middle of the tube, so a
// tube of 0.1 reaches out to 0.6 and leaves a hole of radius 0.4.
MeshBuilder torusMesh(int segments, int sides, float tube) {
    MeshBuilder m;
    std::vector<uint32_t> ids;
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * s / segments;
        const glm::vec3 d(std::cos(a), 0, std::sin(a));
        for (int k = 0; k <= sides; ++k) {
            const float b = 2 * kPi * k / sides;
            const glm::vec3 n = d * std::cos(b) + glm::vec3(0, std::sin(b), 0);
            ids.push_back(m.vertex(d * 0.5f + n * tube, n, {float(s) / segments, float(k) / sides}));
        }
    }
    for (int s = 0; s < segments; ++s)
        for (int k = 0; k < sides; ++k) {
            const uint32_t a = ids[s * (sides + 1) + k];
            m.quad(a, a + 1, a + sides + 2, a + sides + 1);
        }
    return m;
}

// Returns a changed copy; the mesh passed in stays as it is. Each vertex moves towards or away
// from the origin by at most the given amount.
MeshBuilder lumpy(const MeshBuilder& m, float amount, uint64_t seed) {
    // Vertices at the same place (seams) must move together, so the offset is a
    // function of the position, not of the vertex index.
    auto offset = [&](const glm::vec3& v) {
        const double h = std::sin(v.x * 12.9898 + v.y * 78.233 + v.z * 37.719 + double(seed) * 0.618) * 43758.5453;
        return float(h - std::floor(h));
    };
    MeshBuilder out = m;
    for (size_t i = 0; i < out.positions().size(); ++i) {
        const glm::vec3 p = out.positions()[i];
        const float len = glm::length(p);
        // A vertex at the origin has no direction, so it moves along y.
        const glm::vec3 dir = len > 0 ? p / len : glm::vec3(0, 1, 0);
        // The offset runs from 0 to 1 and is spread to -1 to 1: an offset of 0.75 with an amount
        // of 0.1 moves the vertex out by 0.05.
        out.movePosition(i, p + dir * (amount * (offset(p) - 0.5f) * 2.0f));
    }
    return out;
}

// Scales first, then rotates about z, x and y in that order, then moves. The point (0,0,1) with
// scale 2, a y rotation of 90 and position (1,0,0) goes to (0,0,2), (2,0,0) and finally (3,0,0).
glm::mat4 place(const glm::vec3& position, const glm::vec3& scale, const glm::vec3& rotationDegrees) {
    const glm::vec3 r = glm::radians(rotationDegrees);
    const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), scale);
}

// --- output ---

void Output::prefab(const std::string& group, const Node& root, const std::string& pack) {
    add("packs/" + pack + "/" + group + "/" + root.name + ".prefab", root.toJson().dump(2) + "\n");
}

void Output::add(const std::string& path, std::string text) {
    // Two tables naming the same file would silently overwrite each other.
    auto [it, added] = m_files.try_emplace(path, std::move(text));
    // When the path is already taken, try_emplace leaves the text unmoved, so it can still be
    // compared here. Adding the same content twice is allowed, which lets several callers ask for
    // one material.
    if (!added && it->second != text) {
        std::fprintf(stderr, "sunbun-runnergen: two different files would be written as %s; rename one\n", path.c_str());
        std::exit(1);
    }
}

// Returns the path without ".json", the form that renderer() is given.
std::string Output::material(const std::string& path, const glm::vec4& rgba, const std::string& shader,
                             const std::string& texture) {
    const std::string resource = "Materials/" + path;
    Json j;
    // Keeps what follows the last slash, so "Gadgets/White" gives "White". Without a slash, rfind
    // returns npos, adding 1 wraps to 0 and the whole path is kept.
    j["name"] = path.substr(path.rfind('/') + 1);
    j["shader"] = shader;
    j["color"] = color(rgba);
    if (!texture.empty()) j["texture"] = texture;
    add(resource + ".json", j.dump(2) + "\n");
    return resource;
}

// Pixels are expected row by row from the bottom, width * height of them; the count is not
// checked. The returned path keeps its ".tga", unlike those of material() and mesh().
std::string Output::texture(const std::string& path, int width, int height, const std::vector<glm::vec4>& pixels) {
    const std::string file = "Materials/" + path + ".tga";
    std::string tga(18, '\0');
    tga[2] = 2;  // uncompressed true colour
    // Sizes are stored low byte first in two bytes: a width of 300 becomes 44 and 1. They must not
    // exceed 65535.
    tga[12] = char(width & 0xff), tga[13] = char(width >> 8);
    tga[14] = char(height & 0xff), tga[15] = char(height >> 8);
    tga[16] = 32;    // bits per pixel
    tga[17] = 0x08;  // 8 alpha bits; rows from the bottom up
    // Clamping comes first, since a value above 1 would wrap around in a byte. A value of 0.5
    // gives 127.5 and is rounded to 128.
    auto byte = [](float v) { return char(int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255))); };
    // TGA stores blue first, hence the swapped order.
    for (const glm::vec4& p : pixels) tga += {byte(p.b), byte(p.g), byte(p.r), byte(p.a)};
    add(file, std::move(tga));
    return file;
}

// Registers the OBJ text and notes the triangle count under the returned path. The count is stored
// after add(), so a clash of names ends the program before it can be replaced.
std::string Output::mesh(const std::string& name, const MeshBuilder& m) {
    const std::string resource = "Meshes/Runner/" + name;
    add(resource + ".obj", m.toObj(name));
    m_triangles[resource] = m.triangleCount();
    return resource;
}

}  // namespace runnergen

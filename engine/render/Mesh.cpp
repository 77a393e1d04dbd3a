/*
 * Generates the six primitive shapes and reads OBJ text into meshes. Both routes fill a Builder,
 * whose arrays are then moved into a Mesh that pads missing attributes and computes bounds.
 * Primitives go through vertex() and triangle(), which set normal length and winding; the OBJ
 * reader appends to the arrays itself and keeps the file's corner order. Finished primitives are
 * cached under a lock and handed out as const. Reading a mesh field tries the primitive names
 * first and otherwise makes an empty placeholder that holds the path.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

namespace sb {

namespace {

constexpr float kPi = 3.14159265358979f;

// Collects vertices and triangles; every triangle is oriented so that its face
// normal agrees with its vertices' normals (counter-clockwise from the front).
struct Builder {
    // Entry i of p, n and uv describes vertex i, and idx refers to that number, so code that
    // appends directly must push to all three.
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;

    uint32_t vertex(glm::vec3 pos, glm::vec3 normal, glm::vec2 t) {
        p.push_back(pos);
        // A zero normal would become NaN here, so callers must pass a real direction; parseObj,
        // which stores zero for a missing normal, bypasses this function.
        n.push_back(glm::normalize(normal));
        uv.push_back(t);
        return static_cast<uint32_t>(p.size() - 1);
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        // Counter-clockwise seen from the front in these left-handed axes means the
        // front normal is cross(c - a, b - a).
        const glm::vec3 face = glm::cross(p[c] - p[a], p[b] - p[a]);
        const glm::vec3 want = n[a] + n[b] + n[c];
        // With a (0, 0, 0), b (1, 0, 0), c (1, 0, 1) and upward normals, face is (0, 1, 0) and the
        // order stays; with b and c exchanged it is (0, -1, 0) and they are swapped back. Shape
        // code can therefore list corners in either direction.
        if (glm::dot(face, want) < 0) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
    // Both triangles share the diagonal a-c, so the corners must follow the outline; a crossed
    // order would make them overlap.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around the edge
        triangle(a, b, c);
        triangle(a, c, d);
    }
    std::shared_ptr<Mesh> make(std::string name) {
        return std::make_shared<Mesh>(std::move(name), std::move(p), std::move(n), std::move(uv), std::move(idx));
    }
};

std::shared_ptr<Mesh> makeCube() {
    Builder b;
    // Each face gets four vertices of its own, 24 in all, because a corner shared by three faces
    // could hold only one normal.
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& nrm : normals) {
        // Two axes spanning the face.
        const glm::vec3 u = std::fabs(nrm.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        // u is never parallel to the normal, which would make this cross product zero. For (0, 0,
        // 1), u is (0, 1, 0) and v is (-1, 0, 0), so corner 0 lands at (0.5, -0.5, 0.5).
        const glm::vec3 v = glm::cross(nrm, u);
        const glm::vec3 c = nrm * 0.5f;
        uint32_t q[4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            q[i] = b.vertex(c + u * (0.5f * su[i]) + v * (0.5f * sv[i]), nrm, {(su[i] + 1) / 2, (sv[i] + 1) / 2});
        b.quad(q[0], q[1], q[2], q[3]);
    }
    return b.make("Cube");
}

// A ring-by-ring surface of revolution around y: each ring (y, radius, normal in
// the x-y profile plane) becomes `segments` + 1 vertices (the seam is doubled for uvs).
struct Ring {
    float y, radius;
    glm::vec2 profileNormal;  // (outward, up)
    float v;
};

void revolve(Builder& b, const std::vector<Ring>& rings, int segments) {
    std::vector<uint32_t> first;
    for (const Ring& r : rings) {
        first.push_back(static_cast<uint32_t>(b.p.size()));
        for (int s = 0; s <= segments; ++s) {
            // The last step returns to the starting point with u = 0 instead of 1. With 24
            // segments, step 6 is a quarter turn: direction (0, 0, 1), u = 0.75.
            const float a = 2 * kPi * s / segments;
            const glm::vec3 dir(std::cos(a), 0, std::sin(a));
            glm::vec3 nrm = dir * r.profileNormal.x + glm::vec3(0, r.profileNormal.y, 0);
            b.vertex(dir * r.radius + glm::vec3(0, r.y, 0), nrm, {1.0f - float(s) / segments, r.v});
        }
    }
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            // a and bb lie on ring i, c and d on the next one. Triangle a-bb-c has an edge on ring
            // i and a-c-d on ring i + 1, so each is tested against that ring's radius.
            const uint32_t a = first[i] + s, bb = first[i] + s + 1, c = first[i + 1] + s + 1, d = first[i + 1] + s;
            // Degenerate triangles at the poles are skipped.
            if (rings[i].radius > 0) b.triangle(a, bb, c);
            if (rings[i + 1].radius > 0) b.triangle(a, c, d);
        }
    }
}

void cap(Builder& b, float y, float radius, float ny, int segments) {
    // The cap does not reuse the side's rim vertices, since those carry outward normals and the
    // cap needs vertical ones.
    const uint32_t centre = b.vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    std::vector<uint32_t> rim;
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * s / segments;
        rim.push_back(b.vertex({std::cos(a) * radius, y, std::sin(a) * radius}, {0, ny, 0},
                               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
    }
    for (int s = 0; s < segments; ++s) b.triangle(centre, rim[s], rim[s + 1]);
}

std::shared_ptr<Mesh> makeSphere() {
    Builder b;
    const int rings = 16, segments = 24;
    std::vector<Ring> profile;
    for (int i = 0; i <= rings; ++i) {
        const float phi = -kPi / 2 + kPi * i / rings;  // from the bottom pole up
        const float c = std::cos(phi), s = std::sin(phi);
        // The pole radius is set to exactly 0, since the cosine of a rounded angle may miss it and
        // revolve() would then keep sliver triangles there.
        profile.push_back({0.5f * s, i == 0 || i == rings ? 0.0f : 0.5f * c, {c, s}, float(i) / rings});
    }
    revolve(b, profile, segments);
    return b.make("Sphere");
}

std::shared_ptr<Mesh> makeCylinder() {
    Builder b;
    const int segments = 24;
    revolve(b, {{-1, 0.5f, {1, 0}, 0}, {1, 0.5f, {1, 0}, 1}}, segments);
    cap(b, 1, 0.5f, 1, segments);
    cap(b, -1, 0.5f, -1, segments);
    return b.make("Cylinder");
}

std::shared_ptr<Mesh> makeCapsule() {
    Builder b;
    const int half = 8, segments = 24;
    std::vector<Ring> profile;
    // Bottom hemisphere centred at y = -0.5, then the top one at y = 0.5.
    for (int i = 0; i <= half; ++i) {
        const float phi = -kPi / 2 + (kPi / 2) * i / half;
        const float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({-0.5f + 0.5f * s, i == 0 ? 0.0f : 0.5f * c, {c, s}, (0.5f + 0.5f * s) / 2});
    }
    // The last bottom ring and the first top ring both have radius 0.5, at y -0.5 and 0.5; the
    // strip revolve() puts between them is the straight side. v equals (y + 1) / 2 throughout, so
    // that strip spans 0.25 to 0.75.
    for (int i = 0; i <= half; ++i) {
        const float phi = (kPi / 2) * i / half;
        const float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({0.5f + 0.5f * s, i == half ? 0.0f : 0.5f * c, {c, s}, (1.5f + 0.5f * s) / 2});
    }
    revolve(b, profile, segments);
    return b.make("Capsule");
}

std::shared_ptr<Mesh> makePlane() {
    Builder b;
    // The bending shader moves vertices, not the surface between them: a plane scaled
    // up as ground needs many rows, or the bent ground shows straight segments.
    constexpr int cells = kPlaneCells;
    // 10 / 64 = 0.15625 is exact in a float, so the last row and column land exactly on 5.
    constexpr float step = 10.0f / cells;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.vertex({-5.0f + x * step, 0, -5.0f + z * step}, {0, 1, 0}, {float(x) / cells, float(z) / cells});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // A row holds cells + 1 vertices, so a + cells + 1 is the same column one row on. The
            // first square is 0, 1, 66, 65.
            const uint32_t a = z * (cells + 1) + x;
            b.quad(a, a + 1, a + cells + 2, a + cells + 1);
        }
    return b.make("Plane");
}

std::shared_ptr<Mesh> makeQuad() {
    Builder b;
    const uint32_t a = b.vertex({-0.5f, -0.5f, 0}, {0, 0, -1}, {0, 0});
    const uint32_t c = b.vertex({0.5f, -0.5f, 0}, {0, 0, -1}, {1, 0});
    const uint32_t d = b.vertex({0.5f, 0.5f, 0}, {0, 0, -1}, {1, 1});
    const uint32_t e = b.vertex({-0.5f, 0.5f, 0}, {0, 0, -1}, {0, 1});
    b.quad(a, c, d, e);
    return b.make("Quad");
}

// Must keep the order of PrimitiveType: primitive(name) casts the position in this list to the
// enum.
constexpr std::array<std::string_view, 6> kPrimitiveNames = {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"};

}  // namespace

Mesh::Mesh(std::string name, std::vector<glm::vec3> positions, std::vector<glm::vec3> normals,
           std::vector<glm::vec2> uvs, std::vector<uint32_t> indices)
    : m_name(std::move(name)),
      m_positions(std::move(positions)),
      m_normals(std::move(normals)),
      m_uvs(std::move(uvs)),
      m_indices(std::move(indices)) {
    // Short lists are padded and longer ones cut, which keeps one normal and one uv per position.
    m_normals.resize(m_positions.size(), glm::vec3(0, 1, 0));
    m_uvs.resize(m_positions.size(), glm::vec2(0));
    if (!m_positions.empty()) {
        glm::vec3 lo = m_positions[0], hi = m_positions[0];
        for (const auto& p : m_positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        m_bounds = Bounds::fromMinMax(lo, hi);
    }
}

std::shared_ptr<const Mesh> Mesh::primitive(PrimitiveType type) {
    // Built once, read-only afterwards; the lock only guards the first build.
    static std::mutex lock;
    static std::shared_ptr<const Mesh> made[6];
    std::lock_guard guard(lock);
    // The enum value is the slot index, so a new shape needs a larger array as well as a case
    // below.
    auto& slot = made[static_cast<int>(type)];
    if (!slot) {
        std::shared_ptr<Mesh> m;
        switch (type) {
            case PrimitiveType::Cube: m = makeCube(); break;
            case PrimitiveType::Sphere: m = makeSphere(); break;
            case PrimitiveType::Cylinder: m = makeCylinder(); break;
            case PrimitiveType::Capsule: m = makeCapsule(); break;
            case PrimitiveType::Plane: m = makePlane(); break;
            case PrimitiveType::Quad: m = makeQuad(); break;
        }
        // With the name as its path, a primitive is saved as "Cube" and fromJson finds the shared
        // mesh again by that name.
        m->m_resourcePath = m->m_name;
        slot = std::move(m);
    }
    return slot;
}

std::shared_ptr<const Mesh> Mesh::primitive(std::string_view name) {
    for (size_t i = 0; i < kPrimitiveNames.size(); ++i)
        if (kPrimitiveNames[i] == name) return primitive(static_cast<PrimitiveType>(i));
    return nullptr;
}

namespace {

bool parseFloats(std::istringstream& in, float* out, int count) {
    // Numbers after the first count are left unread, so a fourth value on a v line is ignored.
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i])) return false;
    return true;
}

// Resolves a 1-based (or negative, relative) OBJ index against `count` entries.
bool resolveIndex(long value, size_t count, size_t& out) {
    // With 8 entries, 1 gives 0, 8 gives 7, -1 gives 7 and -8 gives 0; 0 and 9 are refused.
    if (value > 0 && static_cast<size_t>(value) <= count) {
        out = static_cast<size_t>(value - 1);
        return true;
    }
    if (value < 0 && static_cast<size_t>(-value) <= count) {
        out = count - static_cast<size_t>(-value);
        return true;
    }
    return false;
}

}  // namespace

Result<std::shared_ptr<const Mesh>> Mesh::parseObj(std::string_view text, const std::string& source,
                                                   std::string resourcePath) {
    std::vector<glm::vec3> filePos, fileNrm;
    std::vector<glm::vec2> fileUv;
    Builder b;
    bool anyMissingNormal = false;
    // OBJ indexes position, uv and normal separately, while a mesh has one index for all three.
    // Equal triples reuse a vertex; an absent part enters the key as none.
    std::map<std::tuple<size_t, size_t, size_t>, uint32_t> seen;  // (v, vt, vn) -> vertex
    const size_t none = SIZE_MAX;

    std::istringstream all{std::string(text)};
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        return Error{source + ":" + std::to_string(lineNo) + ": " + what + "; fix or re-export the mesh"};
    };
    while (std::getline(all, line)) {
        ++lineNo;
        // CRLF files leave the CR on the line, because loadObj opens them in binary.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind) || kind[0] == '#') continue;
        float f[3];
        if (kind == "v") {
            if (!parseFloats(in, f, 3)) return fail("a vertex needs three numbers");
            filePos.push_back({-f[0], f[1], f[2]});
        } else if (kind == "vn") {
            if (!parseFloats(in, f, 3)) return fail("a normal needs three numbers");
            fileNrm.push_back({-f[0], f[1], f[2]});
        } else if (kind == "vt") {
            if (!parseFloats(in, f, 2)) return fail("a texture coordinate needs two numbers");
            fileUv.push_back({f[0], f[1]});
        } else if (kind == "f") {
            std::vector<uint32_t> corners;
            std::string token;
            while (in >> token) {
                size_t vi = none, ti = none, ni = none;
                long parts[3] = {0, 0, 0};
                int part = 0;
                size_t start = 0;
                // Running to token.size() inclusive lets the end close the last part as a slash
                // would. "5//2" yields 5, 0, 2: the empty middle is not parsed and stays 0, which
                // means absent.
                for (size_t i = 0; i <= token.size() && part < 3; ++i) {
                    if (i == token.size() || token[i] == '/') {
                        if (i > start) {
                            auto [ptr, ec] = std::from_chars(token.data() + start, token.data() + i, parts[part]);
                            if (ec != std::errc() || ptr != token.data() + i) return fail("bad face index \"" + token + "\"");
                        }
                        ++part;
                        start = i + 1;
                    }
                }
                // The counts cover lines read so far, so -1 means the latest v line and a face
                // cannot refer to a later one. The position is required: a missing one is 0 and
                // refused.
                if (!resolveIndex(parts[0], filePos.size(), vi)) return fail("face index out of range \"" + token + "\"");
                if (parts[1] != 0 && !resolveIndex(parts[1], fileUv.size(), ti))
                    return fail("texture index out of range \"" + token + "\"");
                if (parts[2] != 0 && !resolveIndex(parts[2], fileNrm.size(), ni))
                    return fail("normal index out of range \"" + token + "\"");
                auto key = std::make_tuple(vi, ti, ni);
                auto it = seen.find(key);
                if (it == seen.end()) {
                    b.p.push_back(filePos[vi]);
                    b.uv.push_back(ti == none ? glm::vec2(0) : fileUv[ti]);
                    // The zero vector marks a normal to be filled in after all faces are read.
                    b.n.push_back(ni == none ? glm::vec3(0) : fileNrm[ni]);
                    if (ni == none) anyMissingNormal = true;
                    it = seen.emplace(key, static_cast<uint32_t>(b.p.size() - 1)).first;
                }
                corners.push_back(it->second);
            }
            // The fan starts at the first corner: five corners give 0 1 2, 0 2 3 and 0 3 4. Fewer
            // than three would give no triangle.
            if (corners.size() < 3) return fail("a face needs at least three corners");
            // Mirroring x only re-describes the same shape in our axes: the corner order
            // still runs counter-clockwise seen from the front.
            for (size_t i = 1; i + 1 < corners.size(); ++i) b.idx.insert(b.idx.end(), {corners[0], corners[i], corners[i + 1]});
        }
    }
    if (b.idx.empty()) return Error{source + ": no faces; an OBJ mesh needs \"f\" lines"};
    if (anyMissingNormal) {
        // Face normals accumulated on vertices that came without one.
        std::vector<glm::vec3> acc(b.p.size(), glm::vec3(0));
        for (size_t t = 0; t < b.idx.size(); t += 3) {
            const uint32_t a = b.idx[t], c1 = b.idx[t + 1], c2 = b.idx[t + 2];
            // The cross product's length is twice the triangle's area, so larger faces weigh more
            // in the sum.
            const glm::vec3 face = glm::cross(b.p[c2] - b.p[a], b.p[c1] - b.p[a]);
            acc[a] += face;
            acc[c1] += face;
            acc[c2] += face;
        }
        // Nonzero normals are kept. Where the faces cancel out or have no area, the sum is zero
        // and cannot be normalized, so up is used.
        for (size_t i = 0; i < b.p.size(); ++i)
            if (glm::dot(b.n[i], b.n[i]) == 0) b.n[i] = glm::dot(acc[i], acc[i]) > 0 ? glm::normalize(acc[i]) : glm::vec3(0, 1, 0);
    }
    std::string name = std::filesystem::path(source).stem().string();
    auto mesh = b.make(std::move(name));
    mesh->m_resourcePath = std::move(resourcePath);
    return std::shared_ptr<const Mesh>(std::move(mesh));
}

std::shared_ptr<const Mesh> Mesh::unresolved(std::string resourcePath) {
    auto m = std::make_shared<Mesh>();
    m->m_name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
    m->m_resourcePath = std::move(resourcePath);
    m->m_unresolved = true;
    return m;
}

Json FieldTraits<std::shared_ptr<const Mesh>>::toJson(const std::shared_ptr<const Mesh>& v, const FieldWriter&) {
    if (!v) return nullptr;
    if (v->resourcePath().empty()) return v->name();  // code-built: named only (cannot be re-read)
    return v->resourcePath();
}

Result<void> FieldTraits<std::shared_ptr<const Mesh>>::fromJson(const Json& j, std::shared_ptr<const Mesh>& v,
                                                                FieldReader&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return Error{"expected a mesh name (\"Cube\", \"Meshes/Rock\") or null"};
    const std::string name = j.get<std::string>();
    v = Mesh::primitive(name);
    // Primitive names win over resource paths. Any other string becomes a placeholder without
    // geometry, with no check here that the path exists.
    if (!v) v = Mesh::unresolved(name);
    return {};
}

Result<std::shared_ptr<const Mesh>> Mesh::loadObj(const std::filesystem::path& file, std::string resourcePath) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot open the mesh file; check the path"};
    std::ostringstream text;
    text << in.rdbuf();
    // The file path is passed as source, so parse errors and the mesh's name come from it.
    return parseObj(text.str(), file.string(), std::move(resourcePath));
}

}  // namespace sb

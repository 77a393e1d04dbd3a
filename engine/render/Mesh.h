#pragma once
// Triangle meshes: what a renderer draws and what bounds are computed from.
// A mesh is immutable shared data (std::shared_ptr<const Mesh>): the built-in
// primitives are made once per process and shared by every renderer; loaded meshes
// are shared through RenderResources.
//
// Conventions for the drawing code: positions in the object's local space (x right,
// y up, z forward); triangles are wound counter-clockwise as seen from the side the
// normal points to; uvs with (0, 0) at the bottom-left of a texture.
// Primitive sizes: Cube 1 x 1 x 1 centred; Sphere radius 0.5; Cylinder and Capsule
// height 2 along y, radius 0.5; Plane 10 x 10 in x-z facing +y, divided into
// kPlaneCells x kPlaneCells squares (so a plane scaled up as ground bends smoothly);
// Quad 1 x 1 in x-y facing -z (towards a camera that looks along +z).

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Result.h"
#include "engine/core/Bounds.h"

namespace sb {

enum class PrimitiveType { Cube, Sphere, Cylinder, Capsule, Plane, Quad };
inline constexpr int kPlaneCells = 64;  // squares along each side of the Plane primitive

class Mesh {
public:
    Mesh() = default;
    Mesh(std::string name, std::vector<glm::vec3> positions, std::vector<glm::vec3> normals,
         std::vector<glm::vec2> uvs, std::vector<uint32_t> indices);

    const std::string& name() const { return m_name; }
    const std::vector<glm::vec3>& positions() const { return m_positions; }
    const std::vector<glm::vec3>& normals() const { return m_normals; }  // one per position
    const std::vector<glm::vec2>& uvs() const { return m_uvs; }          // one per position
    const std::vector<uint32_t>& indices() const { return m_indices; }   // three per triangle
    size_t triangleCount() const { return m_indices.size() / 3; }
    // Local bounds of all positions (zero box at the origin for an empty mesh).
    const Bounds& bounds() const { return m_bounds; }

    // The shared built-in primitive (made on first use, never changes).
    static std::shared_ptr<const Mesh> primitive(PrimitiveType type);
    // "Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"; nullptr for other names.
    static std::shared_ptr<const Mesh> primitive(std::string_view name);

    // Wavefront OBJ text: v, vt, vn and f lines (polygons are fanned into triangles,
    // negative indices allowed); other lines are ignored. OBJ files are right-handed,
    // so x is mirrored; the faces keep facing the same way.
    // Normals missing in the file are computed from the faces.
    // `resourcePath` is what the mesh is saved as in component fields.
    static Result<std::shared_ptr<const Mesh>> parseObj(std::string_view text, const std::string& source,
                                                        std::string resourcePath = {});
    static Result<std::shared_ptr<const Mesh>> loadObj(const std::filesystem::path& file, std::string resourcePath = {});

    // A stand-in for a mesh known only by resource path (read from a prefab); the
    // renderer swaps it for the loaded mesh when it awakes.
    static std::shared_ptr<const Mesh> unresolved(std::string resourcePath);
    bool isUnresolved() const { return m_unresolved; }
    // The resource path or primitive name it was made from; empty for code-built meshes.
    const std::string& resourcePath() const { return m_resourcePath; }

private:
    std::string m_name;
    std::vector<glm::vec3> m_positions;
    std::vector<glm::vec3> m_normals;
    std::vector<glm::vec2> m_uvs;
    std::vector<uint32_t> m_indices;
    Bounds m_bounds;
    std::string m_resourcePath;
    bool m_unresolved = false;
};

// Mesh fields: a primitive name or resource path, or null. Copies share the mesh.
template <>
struct FieldTraits<std::shared_ptr<const Mesh>> {
    static Json toJson(const std::shared_ptr<const Mesh>& v, const FieldWriter&);
    static Result<void> fromJson(const Json& j, std::shared_ptr<const Mesh>& v, FieldReader& r);
    static void copy(const std::shared_ptr<const Mesh>& src, std::shared_ptr<const Mesh>& dst, const CloneMap&) {
        dst = src;
    }
};

}  // namespace sb

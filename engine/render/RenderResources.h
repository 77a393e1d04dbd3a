#pragma once
// The world's render assets: shaders by name, shared materials and meshes by
// resource path. Owned by the World as a subsystem (renderResources(world) adds one
// on first use); whoever holds a material or mesh shares it with this registry.
//
// Resource paths are relative to the resources folder, without extension:
//   material "Materials/Track"       -> <root>/Materials/Track.json (see Material.h)
//   shader   "Bendo/CurveShader"      -> <root>/Shaders/Bendo/CurveShader.json
//   mesh     "Meshes/Rock"            -> <root>/Meshes/Rock.obj
// Assets registered in code (add*) come first, then files; each is loaded once
// and the same instance is handed out afterwards. Main thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/core/Subsystem.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

namespace sb {

class World;

class RenderResources final : public Subsystem {
public:
    // Built-in shaders ("Standard", "Unlit/Color", "Unlit/Texture", "Particles/Unlit",
    // "UI/Default") are always there. An empty root means no files, only code assets.
    explicit RenderResources(std::filesystem::path root = {});

    const std::filesystem::path& root() const { return m_root; }
    void setRoot(std::filesystem::path root) { m_root = std::move(root); }

    // --- shaders ---
    void addShader(std::shared_ptr<const Shader> shader);
    // nullptr when no shader of that name is registered or found on disk.
    std::shared_ptr<const Shader> findShader(std::string_view name);

    // --- materials (shared: every caller gets the same instance) ---
    void addMaterial(std::string path, std::shared_ptr<Material> material);
    Result<std::shared_ptr<Material>> loadMaterial(std::string_view path);
    // Every material in the folder and its subfolders ("Materials"), registered and
    // on disk, ordered by resource path. Files that fail to load are logged and skipped.
    std::vector<std::shared_ptr<Material>> loadAllMaterials(std::string_view folder);

    // --- meshes ---
    void addMesh(std::string path, std::shared_ptr<const Mesh> mesh);
    // A primitive name ("Cube") or a resource path.
    Result<std::shared_ptr<const Mesh>> loadMesh(std::string_view path);

    // Replaces a stand-in read from a prefab by the shared material; other materials
    // (and a failed load, logged once per path) come back unchanged.
    std::shared_ptr<Material> resolve(const std::shared_ptr<Material>& material);
    std::shared_ptr<const Mesh> resolve(const std::shared_ptr<const Mesh>& mesh);

private:
    std::filesystem::path m_root;
    std::map<std::string, std::shared_ptr<const Shader>, std::less<>> m_shaders;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> m_materials;
    std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> m_meshes;
    std::map<std::string, bool, std::less<>> m_reported;  // paths whose failure was logged
};

// The world's RenderResources, added (with no resources folder) when there is none.
RenderResources& renderResources(World& world);

}  // namespace sb

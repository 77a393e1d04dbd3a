#include "engine/render/RenderResources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sb {

namespace {

// Resource paths come from content: they stay inside the resources folder.
Result<void> checkPath(std::string_view path) {
    if (path.empty()) return Error{"an empty resource path; name the asset, e.g. \"Materials/Track\""};
    if (path.front() == '/' || path.find('\\') != std::string_view::npos)
        return Error{"resource path \"" + std::string(path) + "\" must be relative with '/' separators"};
    size_t start = 0;
    // The bound is inclusive so that a trailing slash is caught: for "Materials/" the last pass
    // starts at 10, the path's size, and sees an empty part.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..")
            return Error{"resource path \"" + std::string(path) + "\" may not contain empty, \".\" or \"..\" parts"};
        start = end + 1;
    }
    return {};
}

Result<Json> readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot open the file"};
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value, which the next line
    // turns into an Error.
    Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) return Error{file.string() + ": not valid JSON; fix the file"};
    return j;
}

// Requires a '/' right after the folder name, so "Materials" matches "Materials/Track" but not
// "MaterialsOld/Track". An empty folder matches every path.
bool inFolder(std::string_view path, std::string_view folder) {
    if (folder.empty()) return true;
    return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

}  // namespace

RenderResources::RenderResources(std::filesystem::path root) : m_root(std::move(root)) {
    for (const char* name : {"Standard", "Unlit/Color", "Unlit/Texture", "Particles/Unlit", "UI/Default"})
        addShader(std::make_shared<const Shader>(name));
}

void RenderResources::addShader(std::shared_ptr<const Shader> shader) {
    // Takes the name before the pointer is moved into the map. A shader with an existing name
    // replaces the earlier one for later lookups; holders of the old one keep it.
    std::string name = shader->name();
    m_shaders[std::move(name)] = std::move(shader);
}

// Registered shaders win over files. A missing file gives nullptr silently, since callers may just
// be asking, while a file that exists but cannot be read or parsed is also logged.
std::shared_ptr<const Shader> RenderResources::findShader(std::string_view name) {
    if (auto it = m_shaders.find(name); it != m_shaders.end()) return it->second;
    if (m_root.empty() || !checkPath(name)) return nullptr;
    const auto file = m_root / "Shaders" / (std::string(name) + ".json");
    if (!std::filesystem::exists(file)) return nullptr;
    auto j = readJsonFile(file);
    if (!j) {
        Log::error(j.error().message);
        return nullptr;
    }
    auto shader = Shader::fromJson(std::string(name), j.value(), file.string());
    if (!shader) {
        Log::error(shader.error().message);
        return nullptr;
    }
    addShader(shader.value());
    return shader.value();
}

// Marks the material as resolved, so resolve() passes it through from now on. The material must
// not be null, and an existing entry at the same path is replaced.
void RenderResources::addMaterial(std::string path, std::shared_ptr<Material> material) {
    material->m_resourcePath = path;
    material->m_unresolved = false;
    // "Materials/Track" gives "Track". Without a slash, find_last_of returns npos, and adding 1
    // wraps to 0, so the whole path becomes the name.
    if (material->m_name.empty()) material->m_name = path.substr(path.find_last_of('/') + 1);
    m_materials[std::move(path)] = std::move(material);
}

// The registry is searched before the path is checked, so materials registered in code may use
// keys that checkPath would reject.
Result<std::shared_ptr<Material>> RenderResources::loadMaterial(std::string_view path) {
    if (auto it = m_materials.find(path); it != m_materials.end()) return it->second;
    if (auto ok = checkPath(path); !ok) return ok.error();
    if (m_root.empty())
        return Error{"material \"" + std::string(path) + "\" is not registered and no resources folder is set"};
    const auto file = m_root / (std::string(path) + ".json");
    auto j = readJsonFile(file);
    if (!j) return Error{j.error().message + "; material \"" + std::string(path) + "\" needs that file"};
    // Passing findShader lets a material's shader be loaded from its own file while the material
    // is being read.
    auto m = Material::fromJson(j.value(), file.string(), [this](std::string_view n) { return findShader(n); });
    if (!m) return m.error();
    addMaterial(std::string(path), m.value());
    return m.value();
}

// Collects paths from the registry and the disk first, then loads them in sorted order, so the
// result does not depend on the order in which the file system lists entries.
std::vector<std::shared_ptr<Material>> RenderResources::loadAllMaterials(std::string_view folder) {
    std::vector<std::string> paths;
    for (auto& [path, m] : m_materials)
        if (inFolder(path, folder)) paths.push_back(path);
    if (!m_root.empty() && checkPath(folder)) {
        const auto dir = m_root / std::string(folder);
        std::error_code ec;
        if (std::filesystem::is_directory(dir, ec)) {
            for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (!it->is_regular_file() || it->path().extension() != ".json") continue;
                auto rel = std::filesystem::relative(it->path(), m_root, ec);
                if (ec) continue;
                // Turns a file back into its registry key: <root>/Materials/Track.json becomes
                // "Materials/Track", with '/' separators on every platform.
                rel.replace_extension();
                std::string p = rel.generic_string();
                // Registered paths were collected above, so adding them again would return the
                // same material twice.
                if (!m_materials.contains(p)) paths.push_back(std::move(p));
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::shared_ptr<Material>> out;
    for (const auto& p : paths) {
        auto m = loadMaterial(p);
        if (m) out.push_back(m.value());
        else Log::error(m.error().message);
    }
    return out;
}

void RenderResources::addMesh(std::string path, std::shared_ptr<const Mesh> mesh) {
    m_meshes[std::move(path)] = std::move(mesh);
}

// Primitive names are tried first, so a mesh registered under such a name is not reached through
// here.
Result<std::shared_ptr<const Mesh>> RenderResources::loadMesh(std::string_view path) {
    if (auto p = Mesh::primitive(path)) return p;
    if (auto it = m_meshes.find(path); it != m_meshes.end()) return it->second;
    if (auto ok = checkPath(path); !ok) return ok.error();
    if (m_root.empty())
        return Error{"mesh \"" + std::string(path) + "\" is not registered and no resources folder is set"};
    auto mesh = Mesh::loadObj(m_root / (std::string(path) + ".obj"), std::string(path));
    if (!mesh) return mesh.error();
    addMesh(std::string(path), mesh.value());
    return mesh.value();
}

std::shared_ptr<const Mesh> RenderResources::resolve(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || !mesh->isUnresolved()) return mesh;
    auto loaded = loadMesh(mesh->resourcePath());
    if (loaded) return loaded.value();
    if (!m_reported[mesh->resourcePath()]) {
        m_reported[mesh->resourcePath()] = true;
        Log::error(loaded.error().message);
    }
    return mesh;
}

// Works like the mesh version, but the result is the shared, mutable instance: a change made
// through it shows for every holder.
std::shared_ptr<Material> RenderResources::resolve(const std::shared_ptr<Material>& material) {
    if (!material || !material->isUnresolved()) return material;
    auto loaded = loadMaterial(material->resourcePath());
    if (loaded) return loaded.value();
    if (!m_reported[material->resourcePath()]) {
        m_reported[material->resourcePath()] = true;
        Log::error(loaded.error().message);
    }
    return material;
}

RenderResources& renderResources(World& world) {
    return world.ensureSubsystem<RenderResources>();
}

}  // namespace sb

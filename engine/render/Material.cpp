/*
 * Builds, copies and edits materials and converts them to and from JSON. Construction and
 * setShader replace a null shader with one shared Standard shader, so parameter lookups and
 * writing use the pointer unchecked. Edits through the setters take a fresh number from a global
 * counter. In a component field a path loads as an unresolved placeholder, while an inline object
 * is parsed at once; writing prefers the path when there is one.
 */
#include "engine/render/Material.h"

#include <atomic>

namespace sb {

namespace {
std::shared_ptr<const Shader> standardShader() {
    static const std::shared_ptr<const Shader> standard = std::make_shared<const Shader>("Standard");
    return standard;
}
}  // namespace

uint64_t Material::nextVersion() {
    // Materials may be made by loaders off the main thread.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

Material::Material(std::shared_ptr<const Shader> shader, std::string name)
    : m_name(std::move(name)), m_shader(shader ? std::move(shader) : standardShader()) {}

// m_version is absent from this list, so its default initializer gives the copy a number of its
// own; the path and the unresolved flag likewise start at their defaults. The texture object is
// shared with the original.
Material::Material(const Material& other)
    : m_name(other.m_name),
      m_shader(other.m_shader),
      m_color(other.m_color),
      m_texture(other.m_texture),
      m_floats(other.m_floats) {}

void Material::setShader(std::shared_ptr<const Shader> shader) {
    m_shader = shader ? std::move(shader) : standardShader();
    m_version = nextVersion();
}

void Material::setFloat(std::string_view parameter, float value) {
    // The map's transparent comparison takes a string_view directly, so a std::string is built
    // only when a parameter is first set.
    auto it = m_floats.find(parameter);
    if (it == m_floats.end()) m_floats.emplace(std::string(parameter), value);
    else it->second = value;
    m_version = nextVersion();
}

float Material::getFloat(std::string_view parameter) const {
    auto it = m_floats.find(parameter);
    if (it != m_floats.end()) return it->second;
    return m_shader->floatDefault(parameter);
}

bool Material::hasFloat(std::string_view parameter) const {
    return m_floats.contains(parameter) || m_shader->hasFloat(parameter);
}

std::shared_ptr<Material> Material::unresolved(std::string resourcePath) {
    auto m = std::make_shared<Material>();
    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name; "Materials/Track"
    // gives "Track". The name must be cut before the path is moved away.
    m->m_name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
    m->m_resourcePath = std::move(resourcePath);
    m->m_unresolved = true;
    return m;
}

Result<std::shared_ptr<Material>> Material::fromJson(const Json& j, const std::string& source,
                                                     const ShaderLookup& shaderLookup) {
    if (!j.is_object()) return Error{source + ": a material is an object {\"shader\", \"color\", \"texture\", \"floats\"}"};
    std::shared_ptr<const Shader> shader;
    if (j.contains("shader")) {
        if (!j["shader"].is_string()) return Error{source + ": \"shader\" must be a shader name"};
        const std::string name = j["shader"].get<std::string>();
        if (shaderLookup) shader = shaderLookup(name);
        // A name the lookup cannot supply still gets a shader object, so toJson writes the same
        // name back.
        if (!shader) shader = std::make_shared<const Shader>(name);
    }
    auto m = std::make_shared<Material>(shader);
    if (j.contains("name") && j["name"].is_string()) m->m_name = j["name"].get<std::string>();
    if (j.contains("color")) {
        const Json& c = j["color"];
        if (!c.is_array() || c.size() != 4) return Error{source + ": \"color\" needs four numbers [r, g, b, a] in 0..1"};
        for (int i = 0; i < 4; ++i) {
            if (!c[i].is_number()) return Error{source + ": \"color\" needs four numbers [r, g, b, a] in 0..1"};
            m->m_color[i] = c[i].get<float>();
        }
    }
    if (j.contains("texture") && !j["texture"].is_null()) {
        if (!j["texture"].is_string()) return Error{source + ": \"texture\" must be a texture path or null"};
        m->m_texture = std::make_shared<Texture>(Texture{j["texture"].get<std::string>()});
    }
    if (j.contains("floats")) {
        const Json& f = j["floats"];
        if (!f.is_object()) return Error{source + ": \"floats\" must be an object of parameter names and numbers"};
        for (auto it = f.begin(); it != f.end(); ++it) {
            if (!it.value().is_number()) return Error{source + ": float parameter \"" + it.key() + "\" needs a number"};
            // Writing the map directly skips the version step; the material is not shared yet, and
            // its number from construction is already unique.
            m->m_floats[it.key()] = it.value().get<float>();
        }
    }
    return m;
}

Json Material::toJson() const {
    Json j = Json::object();
    if (!m_name.empty()) j["name"] = m_name;
    j["shader"] = m_shader->name();
    j["color"] = Json::array({m_color.r, m_color.g, m_color.b, m_color.a});
    j["texture"] = m_texture ? Json(m_texture->path) : Json(nullptr);
    Json f = Json::object();
    // Only values set on the material are written, not the shader's defaults.
    for (auto& [k, v] : m_floats) f[k] = v;
    j["floats"] = f;
    return j;
}

Json FieldTraits<std::shared_ptr<Material>>::toJson(const std::shared_ptr<Material>& v, const FieldWriter&) {
    if (!v) return nullptr;
    if (!v->resourcePath().empty()) return v->resourcePath();
    return v->toJson();
}

Result<void> FieldTraits<std::shared_ptr<Material>>::fromJson(const Json& j, std::shared_ptr<Material>& v,
                                                              FieldReader& r) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (j.is_string()) {
        v = Material::unresolved(j.get<std::string>());
        return {};
    }
    // No lookup is passed, so a named shader is created without defaults. v is replaced only after
    // a successful parse; an error leaves the old material in place.
    auto m = Material::fromJson(j, r.where);
    if (!m) return m.error();
    v = std::move(m.value());
    return {};
}

}  // namespace sb

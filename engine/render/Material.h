#pragma once
// A material: shader, colour, optional texture and float parameters by name.
//
// Ownership: materials are SHARED data, held as std::shared_ptr<Material>. Every
// renderer that uses the material loaded from "Materials/Track" holds the same
// object, so changing its shader or a parameter (the curved world switches shaders
// and bends "_Curve_Z" / "_Curve_X" every frame) changes all of them at once.
// RenderResources keeps the one instance per resource path. A renderer that wants a
// private copy asks MeshRenderer::material(), which clones on first use.
//
// In component fields a material is written as its resource path ("Materials/Track")
// or, for a material made in place, as an object {"shader", "color", "texture",
// "floats"}. A path read from a prefab is resolved when the renderer awakes.

#include <glm/glm.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"
#include "engine/core/Result.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace sb {

class Material {
public:
    // A material with the given shader (nullptr: a plain "Standard" shader).
    explicit Material(std::shared_ptr<const Shader> shader = nullptr, std::string name = {});
    // A copy with the same shader, colour, texture and parameters, and no resource path.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    // The resource path this material was loaded from ("Materials/Track"); empty otherwise.
    const std::string& resourcePath() const { return m_resourcePath; }

    const std::shared_ptr<const Shader>& shader() const { return m_shader; }
    // Switching shaders keeps the colour, texture and parameter values.
    void setShader(std::shared_ptr<const Shader> shader);

    const glm::vec4& color() const { return m_color; }
    void setColor(const glm::vec4& c) {
        m_color = c;
        m_version = nextVersion();
    }
    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    void setTexture(std::shared_ptr<Texture> t) {
        m_texture = std::move(t);
        m_version = nextVersion();
    }

    // Float parameters: a value set on the material wins, then the shader's default, then 0.
    void setFloat(std::string_view parameter, float value);
    float getFloat(std::string_view parameter) const;
    bool hasFloat(std::string_view parameter) const;  // set here or declared by the shader
    const std::map<std::string, float, std::less<>>& floats() const { return m_floats; }

    // A new value on every change, never the same for two materials (a counter shared
    // by all), so drawing code can tell "this material, unchanged since it was
    // uploaded" from anything else, even a new material at a freed one's address.
    uint64_t version() const { return m_version; }

    // JSON form used by material files and inline fields. `shaderLookup` maps a shader
    // name to a shader; an unknown name gets a shader of that name with no defaults.
    using ShaderLookup = std::function<std::shared_ptr<const Shader>(std::string_view)>;
    static Result<std::shared_ptr<Material>> fromJson(const Json& j, const std::string& source,
                                                      const ShaderLookup& shaderLookup = {});
    Json toJson() const;

    // A stand-in for a material known only by resource path (read from a prefab);
    // the renderer swaps it for the loaded material when it awakes.
    static std::shared_ptr<Material> unresolved(std::string resourcePath);
    bool isUnresolved() const { return m_unresolved; }

private:
    friend class RenderResources;
    static uint64_t nextVersion();
    std::string m_name;
    std::string m_resourcePath;
    bool m_unresolved = false;
    std::shared_ptr<const Shader> m_shader;
    glm::vec4 m_color{1.0f};
    std::shared_ptr<Texture> m_texture;
    std::map<std::string, float, std::less<>> m_floats;
    uint64_t m_version = nextVersion();
};

// Material fields: a resource path, an inline object, or null.
template <>
struct FieldTraits<std::shared_ptr<Material>> {
    static Json toJson(const std::shared_ptr<Material>& v, const FieldWriter&);
    static Result<void> fromJson(const Json& j, std::shared_ptr<Material>& v, FieldReader& r);
    static void copy(const std::shared_ptr<Material>& src, std::shared_ptr<Material>& dst, const CloneMap&) {
        dst = src;  // shared: copies use the same material
    }
};

}  // namespace sb

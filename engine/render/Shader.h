#pragma once
// A shader as the game sees it: a name ("Standard", "Bendo/CurveShader") and the
// float parameters it offers with their defaults. The drawing code maps the name to
// its own program; the game finds shaders by name through RenderResources.
// Shared immutable data (std::shared_ptr<const Shader>).

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/core/Reflection.h"

namespace sb {

class Shader {
public:
    explicit Shader(std::string name, std::map<std::string, float, std::less<>> floatDefaults = {})
        : m_name(std::move(name)), m_floatDefaults(std::move(floatDefaults)) {}

    const std::string& name() const { return m_name; }
    bool hasFloat(std::string_view parameter) const { return m_floatDefaults.contains(parameter); }
    // The default of a float parameter; 0 for one the shader does not declare.
    float floatDefault(std::string_view parameter) const;
    const std::map<std::string, float, std::less<>>& floatDefaults() const { return m_floatDefaults; }

    // {"floats": {"_Curve_Z": 0, ...}}; the name is given (it comes from the file's path).
    static Result<std::shared_ptr<const Shader>> fromJson(std::string name, const Json& j, const std::string& source);

private:
    std::string m_name;
    std::map<std::string, float, std::less<>> m_floatDefaults;
};

}  // namespace sb

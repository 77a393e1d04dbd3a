/*
 * Answers lookups of a shader's default float parameters and builds shaders from parsed JSON, in
 * which "floats" is optional.
 */
#include "engine/render/Shader.h"

namespace sb {

float Shader::floatDefault(std::string_view parameter) const {
    auto it = m_floatDefaults.find(parameter);
    // An unknown parameter reads as 0, the same as one whose default is 0.
    return it == m_floatDefaults.end() ? 0.0f : it->second;
}

Result<std::shared_ptr<const Shader>> Shader::fromJson(std::string name, const Json& j, const std::string& source) {
    if (!j.is_object()) return Error{source + ": a shader file holds an object {\"floats\": {...}}"};
    std::map<std::string, float, std::less<>> defaults;
    if (j.contains("floats")) {
        const Json& f = j["floats"];
        if (!f.is_object()) return Error{source + ": \"floats\" must be an object of parameter names and numbers"};
        for (auto it = f.begin(); it != f.end(); ++it) {
            // One bad entry rejects the whole file, so no shader is built with only part of its
            // defaults.
            if (!it.value().is_number()) return Error{source + ": float parameter \"" + it.key() + "\" needs a number"};
            defaults[it.key()] = it.value().get<float>();
        }
    }
    return std::make_shared<const Shader>(std::move(name), std::move(defaults));
}

}  // namespace sb

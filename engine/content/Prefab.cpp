#include "engine/content/Prefab.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace sb {

namespace {

// Byte offset to "line L, column C" (both from 1).
std::string lineColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

Result<Json> parseJson(std::string_view text, const std::string& source) {
    if (text.starts_with(kCompactPrefabMagic)) {
        text.remove_prefix(kCompactPrefabMagic.size());
        try {
            return Json::from_msgpack(text.begin(), text.end());
        } catch (const Json::exception&) {
            return Error{source + ": the compact prefab is damaged; rebuild the content with sunbun-content"};
        }
    }
    // Exceptions stay inside this function: the parser reports the position only that way.
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // e.byte is one past the offending character.
        return Error{source + ": JSON syntax error at " + lineColumn(text, e.byte > 0 ? e.byte - 1 : 0)};
    }
}

class Reader {
public:
    Reader(const std::string& source) : m_source(source) {}

    Result<std::unique_ptr<GameObject>> read(const Json& j) {
        if (!j.is_object()) return Error{m_source + ": a prefab is a JSON object with at least a \"name\""};
        auto name = nameOf(j, "");
        if (!name) return name.error();
        auto root = GameObject::makeTemplate(name.value());
        m_reader.root = root.get();
        if (auto ok = fill(*root, j, name.value()); !ok) return ok.error();
        for (auto& fix : m_reader.fixups)
            if (auto ok = fix(); !ok) return ok.error();
        return root;
    }

private:
    Error at(const std::string& path, const std::string& what) const { return Error{m_source + ": " + path + ": " + what}; }

    Result<std::string> nameOf(const Json& j, const std::string& parentPath) {
        auto it = j.find("name");
        if (it == j.end() || !it->is_string() || it->get<std::string>().empty())
            return at(parentPath.empty() ? std::string("(root)") : parentPath + "/?",
                      "\"name\" must be a non-empty string");
        const std::string name = it->get<std::string>();
        if (name.find('/') != std::string::npos)
            return at(parentPath.empty() ? name : parentPath + "/" + name, "an object name cannot hold \"/\"");
        return name;
    }

    Result<void> fill(GameObject& obj, const Json& j, const std::string& path) {
        static const char* keys[] = {"name", "tag", "layer", "active", "transform", "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return it.key() == k; }) == std::end(keys))
                return at(path, "unknown key \"" + it.key() +
                                    "\"; an object has name, tag, layer, active, transform, components, children");
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) return at(path, "\"tag\" must be a string");
            obj.setTag(it->get<std::string>());
        }
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 31)
                return at(path, "\"layer\" must be a whole number from 0 to 31");
            obj.setLayer(it->get<int>());
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) return at(path, "\"active\" must be true or false");
            obj.setActive(it->get<bool>());
        }
        if (auto it = j.find("transform"); it != j.end())
            if (auto ok = transform(obj, *it, path); !ok) return ok;
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) return at(path, "\"components\" must be a list");
            for (size_t i = 0; i < it->size(); ++i)
                if (auto ok = component(obj, (*it)[i], path, i); !ok) return ok;
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) return at(path, "\"children\" must be a list");
            for (const Json& c : *it) {
                if (!c.is_object()) return at(path, "each child must be an object with a \"name\"");
                auto name = nameOf(c, path);
                if (!name) return name.error();
                GameObject* child = obj.addTemplateChild(name.value());
                if (auto ok = fill(*child, c, path + "/" + name.value()); !ok) return ok;
            }
        }
        return {};
    }

    Result<void> vector3(const Json& j, glm::vec3& out, const std::string& path, const char* key) {
        FieldReader unused;
        if (auto ok = FieldTraits<glm::vec3>::fromJson(j, out, unused); !ok)
            return at(path, std::string("transform \"") + key + "\": " + ok.error().message);
        return {};
    }

    Result<void> transform(GameObject& obj, const Json& j, const std::string& path) {
        if (!j.is_object()) return at(path, "\"transform\" must be an object of position, rotation, scale");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "position" && it.key() != "rotation" && it.key() != "scale")
                return at(path, "unknown transform key \"" + it.key() + "\"; use position, rotation, scale");
        Transform& t = obj.transform();
        if (auto it = j.find("position"); it != j.end()) {
            glm::vec3 p;
            if (auto ok = vector3(*it, p, path, "position"); !ok) return ok;
            t.setLocalPosition(p);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            FieldReader unused;
            if (it->is_array() && it->size() == 4) {
                glm::quat q;
                if (auto ok = FieldTraits<glm::quat>::fromJson(*it, q, unused); !ok)
                    return at(path, "transform \"rotation\": " + ok.error().message);
                t.setLocalRotation(glm::normalize(q));
            } else {
                glm::vec3 e;
                if (auto ok = FieldTraits<glm::vec3>::fromJson(*it, e, unused); !ok)
                    return at(path, "transform \"rotation\": expected 3 Euler angles in degrees or a quaternion [x, y, z, w]");
                t.setLocalEulerAngles(e);
            }
        }
        if (auto it = j.find("scale"); it != j.end()) {
            glm::vec3 s;
            if (auto ok = vector3(*it, s, path, "scale"); !ok) return ok;
            t.setLocalScale(s);
        }
        return {};
    }

    Result<void> component(GameObject& obj, const Json& j, const std::string& path, size_t index) {
        const std::string slot = "component " + std::to_string(index);
        if (!j.is_object()) return at(path, slot + ": must be an object with a \"type\"");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                return at(path, slot + ": unknown key \"" + it.key() + "\"; a component has type, enabled, fields");
        auto typeIt = j.find("type");
        if (typeIt == j.end() || !typeIt->is_string()) return at(path, slot + ": \"type\" must be a component type name");
        const std::string typeName = typeIt->get<std::string>();
        const TypeInfo* type = TypeRegistry::find(typeName);
        if (!type)
            return at(path, "unknown component type \"" + typeName +
                                "\"; check the spelling, or link the library that defines it into this program");
        if (!type->create) return at(path, "component type \"" + typeName + "\" cannot be created (abstract)");
        Component* c = obj.addComponent(*type);
        if (auto it = j.find("enabled"); it != j.end()) {
            if (!it->is_boolean()) return at(path, typeName + ": \"enabled\" must be true or false");
            c->setEnabled(it->get<bool>());
        }
        auto fieldsIt = j.find("fields");
        if (fieldsIt == j.end()) return {};
        if (!fieldsIt->is_object()) return at(path, typeName + ": \"fields\" must be an object of field names to values");
        for (auto it = fieldsIt->begin(); it != fieldsIt->end(); ++it) {
            const FieldInfo* field = type->field(it.key());
            if (!field) {
                std::string known;
                for (const auto& f : type->fields) known += (known.empty() ? "" : ", ") + f.name;
                return at(path, typeName + ": unknown field \"" + it.key() + "\"" +
                                    (known.empty() ? "; this type has no fields" : "; its fields are " + known));
            }
            m_reader.where = m_source + ": " + path + ": " + typeName + "." + it.key();
            if (auto ok = field->fromJson(*c, it.value(), m_reader); !ok)
                return Error{m_reader.where + ": " + ok.error().message};
        }
        return {};
    }

    const std::string& m_source;
    FieldReader m_reader;
};

Json writeObject(const GameObject& obj, const FieldWriter& w) {
    Json j;
    j["name"] = obj.name();
    j["tag"] = obj.tag();
    j["layer"] = obj.layer();
    j["active"] = obj.activeSelf();
    const Transform& t = obj.transform();
    j["transform"] = Json{{"position", FieldTraits<glm::vec3>::toJson(t.localPosition(), w)},
                          {"rotation", FieldTraits<glm::quat>::toJson(t.localRotation(), w)},
                          {"scale", FieldTraits<glm::vec3>::toJson(t.localScale(), w)}};
    Json components = Json::array();
    for (size_t i = 0; i < obj.componentCount(); ++i) {
        const Component& c = *obj.componentAt(i);
        const TypeInfo& type = c.typeInfo();
        Json cj;
        cj["type"] = type.name;
        cj["enabled"] = c.enabled();
        Json fields = Json::object();
        for (const FieldInfo& f : type.fields) fields[f.name] = f.toJson(c, w);
        cj["fields"] = std::move(fields);
        components.push_back(std::move(cj));
    }
    j["components"] = std::move(components);
    Json children = Json::array();
    for (size_t i = 0; i < obj.childCount(); ++i) children.push_back(writeObject(*obj.child(i), w));
    j["children"] = std::move(children);
    return j;
}

}  // namespace

Result<std::unique_ptr<GameObject>> readPrefabJson(const Json& json, const std::string& source) {
    return Reader(source).read(json);
}

Result<std::unique_ptr<GameObject>> readPrefab(std::string_view text, const std::string& source) {
    auto j = parseJson(text, source);
    if (!j) return j.error();
    return readPrefabJson(j.value(), source);
}

Json writePrefab(const GameObject& root) {
    FieldWriter w;
    w.root = &root;
    return writeObject(root, w);
}

std::string writePrefabText(const GameObject& root) { return writePrefab(root).dump(2) + "\n"; }

Result<std::string> compactPrefab(std::string_view text, const std::string& source) {
    auto j = parseJson(text, source);
    if (!j) return j.error();
    std::string out(kCompactPrefabMagic);
    Json::to_msgpack(j.value(), nlohmann::detail::output_adapter<char>(out));
    return out;
}

Result<std::string> prefabName(std::string_view text, const std::string& source) {
    auto j = parseJson(text, source);
    if (!j) return j.error();
    if (!j->is_object() || !j->contains("name") || !(*j)["name"].is_string() || (*j)["name"].get<std::string>().empty())
        return Error{source + ": (root): \"name\" must be a non-empty string"};
    return (*j)["name"].get<std::string>();
}

}  // namespace sb

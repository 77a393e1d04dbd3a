/*
 * Turns prefab text into a tree of template objects and back. Input is JSON or a compact
 * MessagePack form; JsonNode and PackedNode give both the same interface, and Reader walks either
 * one from the root down, filling an object's own settings, then its components, then its
 * children. Reader's m_path follows the object being filled so that errors can name it, and its
 * FieldReader gathers fixups that run once the whole tree exists. The first error ends the read
 * and drops the partly built tree. Writing goes through writeObject and yields JSON.
 */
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

// Parses prefab text into JSON. Exceptions stay inside this function: the parser
// reports the position only that way.
Result<Json> parseText(std::string_view text, const std::string& source) {
    // parse_error derives from Json::exception, so its handler has to come first or the position
    // would be lost.
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // e.byte is one past the offending character.
        return Error{source + ": JSON syntax error at " + lineColumn(text, e.byte > 0 ? e.byte - 1 : 0)};
    } catch (const Json::exception&) {
        // A number too large for a double: the parser gives no position for it.
        return Error{source + ": a number too large to read; write it within the range of a double"};
    }
}

// Callers check first that the text starts with the magic; remove_prefix on a shorter text would
// be undefined. The index belongs to the caller, so it stays alive beside the returned Packed
// while the tree is read.
Result<Packed> parseCompact(std::string_view text, const std::string& source, Packed::Index& index) {
    text.remove_prefix(kCompactPrefabMagic.size());
    auto packed = Packed::parse(text, index);
    if (!packed) return Error{source + ": the compact prefab is damaged; rebuild the content with sunbun-content"};
    return packed;
}

// The two forms a prefab is read from, behind one interface, so that both give the
// same tree and the same errors: JSON values and compact (MessagePack) views.
class JsonNode {
public:
    // A default node stands for an absent key. The other methods dereference m_j without a check,
    // so ask found() first.
    JsonNode() = default;
    explicit JsonNode(const Json& j) : m_j(&j) {}
    bool found() const { return m_j != nullptr; }
    bool isMap() const { return m_j->is_object(); }
    bool isArray() const { return m_j->is_array(); }
    bool isString() const { return m_j->is_string(); }
    bool isBool() const { return m_j->is_boolean(); }
    bool isInteger() const { return m_j->is_number_integer(); }
    bool boolean() const { return m_j->get<bool>(); }
    long long integer() const { return m_j->get<long long>(); }
    std::string_view string() const { return m_j->get_ref<const std::string&>(); }
    size_t size() const { return m_j->size(); }
    JsonNode find(std::string_view key) const {
        auto it = m_j->find(key);
        return it == m_j->end() ? JsonNode() : JsonNode(*it);
    }
    // Calls f(key, value) for each member of a map, stopping at the first error.
    template <class F>
    Result<void> eachMember(F&& f) const {
        for (auto it = m_j->begin(); it != m_j->end(); ++it)
            if (auto ok = f(std::string_view(it.key()), JsonNode(it.value())); !ok) return ok;
        return {};
    }
    template <class F>
    Result<void> eachItem(F&& f) const {
        for (size_t i = 0; i < m_j->size(); ++i)
            if (auto ok = f(i, JsonNode((*m_j)[i])); !ok) return ok;
        return {};
    }
    template <class V>
    Result<void> read(V& out, FieldReader& r) const { return FieldTraits<V>::fromJson(*m_j, out, r); }
    Result<void> readField(const FieldInfo& f, Component& c, FieldReader& r) const { return f.fromJson(c, *m_j, r); }

private:
    const Json* m_j = nullptr;
};

// Holds a Packed by value where JsonNode holds a pointer; an absent key is a Packed whose found()
// is false. Reader is compiled for both classes, so a method it uses must exist in each.
class PackedNode {
public:
    PackedNode() = default;
    explicit PackedNode(const Packed& p) : m_p(p) {}
    bool found() const { return m_p.found(); }
    bool isMap() const { return m_p.isMap(); }
    bool isArray() const { return m_p.isArray(); }
    bool isString() const { return m_p.isString(); }
    bool isBool() const { return m_p.isBool(); }
    bool isInteger() const { return m_p.isInteger(); }
    bool boolean() const { return m_p.boolean(); }
    long long integer() const { return m_p.integer(); }
    std::string_view string() const { return m_p.string(); }
    size_t size() const { return m_p.size(); }
    PackedNode find(std::string_view key) const { return PackedNode(m_p.find(key)); }
    // Keys that are not strings read as an empty key, which no object or field has.
    template <class F>
    Result<void> eachMember(F&& f) const {
        // Members lie as key, value, key, value, and each element is reached by next() from the
        // one before. Keeping value outside the loop carries the position over: the second key is
        // the first value's next().
        Packed key, value;
        for (size_t i = 0; i < m_p.size(); ++i) {
            key = i == 0 ? m_p.first() : value.next();
            value = key.next();
            if (auto ok = f(key.isString() ? key.string() : std::string_view(), PackedNode(value)); !ok) return ok;
        }
        return {};
    }
    template <class F>
    Result<void> eachItem(F&& f) const {
        Packed item;
        for (size_t i = 0; i < m_p.size(); ++i) {
            item = i == 0 ? m_p.first() : item.next();
            if (auto ok = f(i, PackedNode(item)); !ok) return ok;
        }
        return {};
    }
    template <class V>
    Result<void> read(V& out, FieldReader& r) const { return FieldTraits<V>::fromPacked(m_p, out, r); }
    Result<void> readField(const FieldInfo& f, Component& c, FieldReader& r) const { return f.fromPacked(c, m_p, r); }

private:
    Packed m_p;
};

// Builds one template tree from a node of either kind. Use an instance for a single read: m_path
// and the fixups are not cleared afterwards, and nameOf takes an empty m_path to mean the root.
template <class Node>
class Reader {
public:
    Reader(const std::string& source) : m_source(source) {}

    Result<std::unique_ptr<GameObject>> read(const Node& j) {
        if (!j.isMap()) return Error{m_source + ": a prefab is a JSON object with at least a \"name\""};
        auto name = nameOf(j);
        if (!name) return name.error();
        auto root = GameObject::makeTemplate(std::string(name.value()));
        m_reader.root = root.get();
        m_path = root->name();
        if (auto ok = fill(*root, j); !ok) return ok.error();
        // References can name objects that come later: the root's components are read before its
        // children, so a field {"path": "Body"} on the root is read before Body exists. Running
        // the fixups with the tree complete makes the order of objects irrelevant.
        for (auto& fix : m_reader.fixups)
            if (auto ok = fix(); !ok) return ok.error();
        return root;
    }

private:
    Error at(const std::string& path, const std::string& what) const { return Error{m_source + ": " + path + ": " + what}; }

    // The name of the object `j`, a child of the object at m_path (the root when empty).
    Result<std::string_view> nameOf(const Node& j) {
        // The returned view points into the node's data, so the input must outlive its use. An
        // unnamed child is reported through its parent, as in "PLY_Rara/?", since it has no usable
        // name of its own.
        const std::string& parentPath = m_path;
        Node n = j.find("name");
        if (!n.found() || !n.isString() || n.string().empty())
            return at(parentPath.empty() ? std::string("(root)") : parentPath + "/?",
                      "\"name\" must be a non-empty string");
        const std::string_view name = n.string();
        // A slash separates the names in object paths, so a name holding one would make "A/B"
        // ambiguous.
        if (name.find('/') != std::string_view::npos)
            return at(parentPath.empty() ? std::string(name) : parentPath + "/" + std::string(name),
                      "an object name cannot hold \"/\"");
        return name;
    }

    // Registered types seen in this prefab: most prefabs use a few types many times.
    const TypeInfo* findType(std::string_view name) {
        for (const TypeInfo* t : m_types)
            if (t->name == name) return t;
        const TypeInfo* t = TypeRegistry::find(name);
        if (t) m_types.push_back(t);
        return t;
    }

    // Fills `obj`, whose path is m_path, from `j`.
    Result<void> fill(GameObject& obj, const Node& j) {
        const std::string& path = m_path;
        // keys and slots run in parallel: the value of keys[k] goes to *slots[k], so both must
        // change together. The slot for "name" is null because nameOf has already read it and the
        // object was created with it.
        static constexpr std::string_view keys[] = {"name", "tag", "layer", "active", "transform", "components", "children"};
        Node tag, layer, active, transformNode, components, children;
        // One pass over the members: check each key and keep its value.
        Node* slots[] = {nullptr, &tag, &layer, &active, &transformNode, &components, &children};
        auto ok = j.eachMember([&](std::string_view key, const Node& value) -> Result<void> {
            for (size_t k = 0; k < std::size(keys); ++k)
                if (key == keys[k]) {
                    if (slots[k]) *slots[k] = value;
                    return {};
                }
            return at(path, "unknown key \"" + std::string(key) +
                                "\"; an object has name, tag, layer, active, transform, components, children");
        });
        if (!ok) return ok;
        // Settings without a key keep what the new object started with. In JSON a key set to null
        // still counts as found, so "tag": null is an error rather than a way to ask for the
        // default.
        if (tag.found()) {
            if (!tag.isString()) return at(path, "\"tag\" must be a string");
            obj.setTag(std::string(tag.string()));
        }
        if (layer.found()) {
            // The range is checked on the long long, before the cast to int, so a huge value
            // cannot wrap into 0 to 31.
            if (!layer.isInteger() || layer.integer() < 0 || layer.integer() > 31)
                return at(path, "\"layer\" must be a whole number from 0 to 31");
            obj.setLayer(static_cast<int>(layer.integer()));
        }
        if (active.found()) {
            if (!active.isBool()) return at(path, "\"active\" must be true or false");
            obj.setActive(active.boolean());
        }
        if (transformNode.found())
            if (auto ok = transform(obj, transformNode); !ok) return ok;
        if (components.found()) {
            if (!components.isArray()) return at(path, "\"components\" must be a list");
            if (auto ok = components.eachItem([&](size_t i, const Node& c) { return component(obj, c, i); }); !ok)
                return ok;
        }
        if (children.found()) {
            if (!children.isArray()) return at(path, "\"children\" must be a list");
            return children.eachItem([&](size_t, const Node& c) -> Result<void> {
                if (!c.isMap()) return at(path, "each child must be an object with a \"name\"");
                auto name = nameOf(c);
                if (!name) return name.error();
                GameObject* child = obj.addTemplateChild(std::string(name.value()));
                // One path buffer serves the whole tree. From "PLY_Rara" (length 8) it grows to
                // "PLY_Rara/Body" for the child and is cut back to 8 before the next sibling. A
                // failure below has already built its message by then, with the longer path.
                const size_t parentLength = m_path.size();
                m_path.append("/").append(name.value());
                auto ok = fill(*child, c);
                m_path.resize(parentLength);
                return ok;
            });
        }
        return {};
    }

    Result<void> vector3(const Node& j, glm::vec3& out, const std::string& path, const char* key) {
        FieldReader unused;
        if (auto ok = j.read(out, unused); !ok)
            return at(path, std::string("transform \"") + key + "\": " + ok.error().message);
        return {};
    }

    Result<void> transform(GameObject& obj, const Node& j) {
        const std::string& path = m_path;
        if (!j.isMap()) return at(path, "\"transform\" must be an object of position, rotation, scale");
        Node position, rotation, scale;  // kept in the one pass that checks the keys
        auto keysOk = j.eachMember([&](std::string_view key, const Node& value) -> Result<void> {
            if (key == "position") position = value;
            else if (key == "rotation") rotation = value;
            else if (key == "scale") scale = value;
            else return at(path, "unknown transform key \"" + std::string(key) + "\"; use position, rotation, scale");
            return {};
        });
        if (!keysOk) return keysOk;
        Transform& t = obj.transform();
        if (const Node& n = position; n.found()) {
            glm::vec3 p;
            if (auto ok = vector3(n, p, path, "position"); !ok) return ok;
            t.setLocalPosition(p);
        }
        if (const Node& n = rotation; n.found()) {
            FieldReader unused;
            // Four items mean a quaternion; anything else is tried as three Euler angles. A
            // failure there gives a message naming both accepted forms, because the reader's own
            // would mention only one.
            if (n.isArray() && n.size() == 4) {
                glm::quat q;
                if (auto ok = n.read(q, unused); !ok) return at(path, "transform \"rotation\": " + ok.error().message);
                // Hand-written values need not have unit length: [0, 0, 0, 2] becomes [0, 0, 0,
                // 1].
                t.setLocalRotation(glm::normalize(q));
            } else {
                glm::vec3 e;
                if (auto ok = n.read(e, unused); !ok)
                    return at(path, "transform \"rotation\": expected 3 Euler angles in degrees or a quaternion [x, y, z, w]");
                t.setLocalEulerAngles(e);
            }
        }
        if (const Node& n = scale; n.found()) {
            glm::vec3 s;
            if (auto ok = vector3(n, s, path, "scale"); !ok) return ok;
            t.setLocalScale(s);
        }
        return {};
    }

    // Collects the keys first, then finds the type, creates the component and applies "enabled"
    // and "fields" to it. "fields" may therefore stand before "type" in the file.
    Result<void> component(GameObject& obj, const Node& j, size_t index) {
        const std::string& path = m_path;
        auto slot = [index] { return "component " + std::to_string(index); };  // spelled out only for errors
        if (!j.isMap()) return at(path, slot() + ": must be an object with a \"type\"");
        Node typeNode, enabled, fields;  // kept in the one pass that checks the keys
        auto keysOk = j.eachMember([&](std::string_view key, const Node& value) -> Result<void> {
            if (key == "type") typeNode = value;
            else if (key == "enabled") enabled = value;
            else if (key == "fields") fields = value;
            else return at(path, slot() + ": unknown key \"" + std::string(key) + "\"; a component has type, enabled, fields");
            return {};
        });
        if (!keysOk) return keysOk;
        if (!typeNode.found() || !typeNode.isString()) return at(path, slot() + ": \"type\" must be a component type name");
        const std::string_view typeName = typeNode.string();
        const TypeInfo* type = findType(typeName);
        if (!type)
            return at(path, "unknown component type \"" + std::string(typeName) +
                                "\"; check the spelling, or link the library that defines it into this program");
        // makeTypeInfo leaves create empty for a type that is abstract or has no default
        // constructor.
        if (!type->create) return at(path, "component type \"" + type->name + "\" cannot be created (abstract)");
        Component* c = obj.addComponent(*type);
        if (enabled.found()) {
            if (!enabled.isBool()) return at(path, type->name + ": \"enabled\" must be true or false");
            // Component::setEnabled stops after storing the flag while the component has not been
            // awoken, so no hook runs here.
            c->setEnabled(enabled.boolean());
        }
        if (!fields.found()) return {};
        if (!fields.isMap()) return at(path, type->name + ": \"fields\" must be an object of field names to values");
        // Field kinds keep the place for references resolved later: one buffer, its
        // start written once per component.
        std::string& where = m_reader.where;
        where.assign(m_source).append(": ").append(path).append(": ").append(type->name).append(".");
        // With source "a.json" the fixed part is, for example, "a.json: PLY_Rara: Spinner."; each
        // field cuts the buffer back to it and appends its own key, giving "a.json: PLY_Rara:
        // Spinner.speed".
        const size_t whereStart = where.size();
        return fields.eachMember([&](std::string_view key, const Node& value) -> Result<void> {
            const FieldInfo* field = type->field(key);
            if (!field) {
                std::string known;
                for (const auto& f : type->fields) known += (known.empty() ? "" : ", ") + f.name;
                return at(path, type->name + ": unknown field \"" + std::string(key) + "\"" +
                                    (known.empty() ? "; this type has no fields" : "; its fields are " + known));
            }
            where.resize(whereStart);
            where.append(key);
            // where already holds source, path, type and key, so the message is made from it
            // directly; at() would put the source and path in twice.
            if (auto ok = value.readField(*field, *c, m_reader); !ok) return Error{where + ": " + ok.error().message};
            return {};
        });
    }

    const std::string& m_source;
    FieldReader m_reader;
    std::string m_path;  // of the object being filled, for errors
    std::vector<const TypeInfo*> m_types;
};

// Writes one object and, by recursion, everything below it. Default values are written too, so the
// result does not depend on what a new object starts with.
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
    // Starts as an empty list because a default Json is null: an object without components would
    // be written as null, which fill() rejects. children and fields start out typed for the same
    // reason.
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
    return Reader<JsonNode>(source).read(JsonNode(json));
}

Result<std::unique_ptr<GameObject>> readPrefab(std::string_view text, const std::string& source) {
    // No JSON value starts with S, so the magic cannot be mistaken for JSON text.
    if (text.starts_with(kCompactPrefabMagic)) {
        // Read in place from the bytes: no JSON tree is built.
        Packed::Index index;
        auto packed = parseCompact(text, source, index);
        if (!packed) return packed.error();
        return Reader<PackedNode>(source).read(PackedNode(packed.value()));
    }
    auto j = parseText(text, source);
    if (!j) return j.error();
    return readPrefabJson(j.value(), source);
}

Json writePrefab(const GameObject& root) {
    FieldWriter w;
    w.root = &root;
    return writeObject(root, w);
}

std::string writePrefabText(const GameObject& root) { return writePrefab(root).dump(2) + "\n"; }

// Input that is already compact is checked and returned unchanged, so packing twice gives the same
// bytes. JSON text is checked for syntax only; unknown keys, types or fields come up when the
// result is read.
Result<std::string> compactPrefab(std::string_view text, const std::string& source) {
    if (text.starts_with(kCompactPrefabMagic)) {
        Packed::Index index;
        if (auto packed = parseCompact(text, source, index); !packed) return packed.error();
        return std::string(text);
    }
    auto j = parseText(text, source);
    if (!j) return j.error();
    std::string out(kCompactPrefabMagic);
    Json::to_msgpack(j.value(), nlohmann::detail::output_adapter<char>(out));
    return out;
}

// Creates no object and looks up no component type, so it works in a program that lacks those
// types. JSON text is still parsed as a whole, so a syntax error anywhere in it is reported.
Result<std::string> prefabName(std::string_view text, const std::string& source) {
    if (text.starts_with(kCompactPrefabMagic)) {
        Packed::Index index;
        auto packed = parseCompact(text, source, index);
        if (!packed) return packed.error();
        Packed name = packed->find("name");
        if (!name.isString() || name.string().empty())
            return Error{source + ": (root): \"name\" must be a non-empty string"};
        return std::string(name.string());
    }
    auto j = parseText(text, source);
    if (!j) return j.error();
    // The order of the tests matters: on a missing key the non-const operator[] would insert a
    // null, and get throws when asked for a string from another kind of value.
    if (!j->is_object() || !j->contains("name") || !(*j)["name"].is_string() || (*j)["name"].get<std::string>().empty())
        return Error{source + ": (root): \"name\" must be a non-empty string"};
    return (*j)["name"].get<std::string>();
}

}  // namespace sb

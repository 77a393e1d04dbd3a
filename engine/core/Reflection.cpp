#include "engine/core/Reflection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb {

GameObject* CloneMap::map(GameObject* original) const {
    if (!original) return nullptr;
    auto it = objects.find(original);
    return it == objects.end() ? original : it->second;
}

Component* CloneMap::map(Component* original) const {
    if (!original) return nullptr;
    auto it = components.find(original);
    return it == components.end() ? original : it->second;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

namespace {
struct Registry {
    std::mutex mutex;  // static initialisers of several libraries may register
    std::map<std::string, const TypeInfo*, std::less<>> byName;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

bool TypeRegistry::add(const TypeInfo& info) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.byName.emplace(info.name, &info);
    return true;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : r.byName) out.push_back(info);
    return out;
}

namespace {

// MessagePack as nlohmann::json writes it: nil, booleans, integers, float32/64,
// strings, arrays and maps (no bin or ext types in JSON).
uint64_t bigEndian(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The header of the value at p: kind, count (string bytes or items) and where the
// payload starts. Returns false for a format byte outside the set above or a header
// cut off by `end` (nullptr: the buffer was checked already).
bool header(const unsigned char* p, const unsigned char* end, Packed::Kind& kind, size_t& count, long long& integer,
            double& real, const unsigned char*& payload) {
    auto need = [&](size_t n) { return !end || static_cast<size_t>(end - p) >= n; };
    if (!need(1)) return false;
    const unsigned char b = *p;
    count = 0;
    integer = 0;
    using K = Packed::Kind;
    auto sized = [&](K k, int lengthBytes) {
        if (!need(1 + static_cast<size_t>(lengthBytes))) return false;
        kind = k;
        count = static_cast<size_t>(bigEndian(p + 1, lengthBytes));
        payload = p + 1 + lengthBytes;
        return true;
    };
    auto number = [&](int bytes, bool isSigned) {
        if (!need(1 + static_cast<size_t>(bytes))) return false;
        const uint64_t raw = bigEndian(p + 1, bytes);
        payload = p + 1 + bytes;
        if (isSigned) {
            const int shift = 64 - 8 * bytes;
            kind = K::Int;
            integer = static_cast<long long>(raw << shift) >> shift;
        } else if (raw > static_cast<uint64_t>(std::numeric_limits<long long>::max())) {
            kind = K::Float;  // beyond what our integer fields hold; still a number
            real = static_cast<double>(raw);
        } else {
            kind = K::Int;
            integer = static_cast<long long>(raw);
        }
        return true;
    };
    if (b <= 0x7f || b >= 0xe0) {
        kind = K::Int;
        integer = static_cast<signed char>(b);
        payload = p + 1;
        return true;
    }
    if (b >= 0x80 && b <= 0x8f) return kind = K::Map, count = b & 0x0f, payload = p + 1, true;
    if (b >= 0x90 && b <= 0x9f) return kind = K::Array, count = b & 0x0f, payload = p + 1, true;
    if (b >= 0xa0 && b <= 0xbf) return kind = K::String, count = b & 0x1f, payload = p + 1, true;
    switch (b) {
    case 0xc0: return kind = K::Null, payload = p + 1, true;
    case 0xc2: return kind = K::Bool, integer = 0, payload = p + 1, true;
    case 0xc3: return kind = K::Bool, integer = 1, payload = p + 1, true;
    case 0xca: {
        if (!need(5)) return false;
        const uint32_t raw = static_cast<uint32_t>(bigEndian(p + 1, 4));
        float f;
        std::memcpy(&f, &raw, 4);
        return kind = K::Float, real = f, payload = p + 5, true;
    }
    case 0xcb: {
        if (!need(9)) return false;
        const uint64_t raw = bigEndian(p + 1, 8);
        std::memcpy(&real, &raw, 8);
        return kind = K::Float, payload = p + 9, true;
    }
    case 0xcc: return number(1, false);
    case 0xcd: return number(2, false);
    case 0xce: return number(4, false);
    case 0xcf: return number(8, false);
    case 0xd0: return number(1, true);
    case 0xd1: return number(2, true);
    case 0xd2: return number(4, true);
    case 0xd3: return number(8, true);
    case 0xd9: return sized(K::String, 1);
    case 0xda: return sized(K::String, 2);
    case 0xdb: return sized(K::String, 4);
    case 0xdc: return sized(K::Array, 2);
    case 0xdd: return sized(K::Array, 4);
    case 0xde: return sized(K::Map, 2);
    case 0xdf: return sized(K::Map, 4);
    default: return false;
    }
}

// One past the value at p, or nullptr when it does not fit in [p, end) or nests too deep.
// With end == nullptr the bytes are trusted (checked by Packed::parse).
const unsigned char* skip(const unsigned char* p, const unsigned char* end, int depth) {
    Packed::Kind kind;
    size_t count;
    long long integer;
    double real;
    const unsigned char* payload;
    if (!header(p, end, kind, count, integer, real, payload)) return nullptr;
    switch (kind) {
    case Packed::Kind::String:
        if (end && static_cast<size_t>(end - payload) < count) return nullptr;
        return payload + count;
    case Packed::Kind::Array:
    case Packed::Kind::Map: {
        if (depth >= Packed::kMaxDepth) return nullptr;
        const size_t items = kind == Packed::Kind::Map ? count * 2 : count;
        // Every item takes at least one byte: a count beyond the bytes left is damage.
        if (end && static_cast<size_t>(end - payload) < items) return nullptr;
        for (size_t i = 0; i < items; ++i) {
            payload = skip(payload, end, depth + 1);
            if (!payload) return nullptr;
        }
        return payload;
    }
    default: return payload;
    }
}

}  // namespace

Result<Packed> Packed::parse(std::string_view bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    const unsigned char* after = skip(begin, end, 0);
    if (!after) return Error{"damaged MessagePack (cut off, an unknown format or nested too deep)"};
    if (after != end) return Error{"damaged MessagePack (bytes after the value)"};
    return at(begin);
}

Packed Packed::at(const unsigned char* p) {
    Packed v;
    v.m_data = p;
    header(p, nullptr, v.m_kind, v.m_count, v.m_int, v.m_float, v.m_payload);
    return v;
}

const unsigned char* Packed::end() const { return skip(m_data, nullptr, 0); }

Packed Packed::find(std::string_view key) const {
    if (m_kind != Kind::Map || m_count == 0) return {};
    Packed k = first();
    for (size_t i = 0; i < m_count; ++i) {
        Packed value = k.next();
        if (k.isString() && k.string() == key) return value;
        if (i + 1 < m_count) k = value.next();
    }
    return {};
}

Json Packed::toJson() const {
    if (!m_data) return nullptr;
    // Maps with keys other than strings have no JSON form: such a value matches no kind.
    return Json::from_msgpack(m_data, end(), true, false);
}

namespace detail {

Result<GameObject*> resolvePath(GameObject* root, const std::string& path, const std::string& where) {
    if (!root) return Error{where + ": reference \"" + path + "\" has no tree to resolve in"};
    if (path.empty()) return root;
    GameObject* o = root->find(path);
    if (!o) return Error{where + ": reference to \"" + path + "\", which is not in this tree"};
    return o;
}

Json pathOf(const GameObject* target, const FieldWriter& w) {
    if (w.absolutePaths) return Json{{"path", target->path()}};
    // Relative to the root; objects outside the tree are not written.
    std::vector<const std::string*> parts;
    const GameObject* o = target;
    while (o && o != w.root) {
        parts.push_back(&o->name());
        o = o->parent();
    }
    if (o != w.root) return nullptr;
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return Json{{"path", path}};
}

Component* componentOfType(GameObject* obj, std::string_view typeName) {
    for (size_t i = 0; i < obj->componentCount(); ++i)
        if (obj->componentAt(i)->typeInfo().name == typeName) return obj->componentAt(i);
    return nullptr;
}

std::string_view componentTypeName(const Component& c) { return c.typeInfo().name; }

}  // namespace detail
}  // namespace sb

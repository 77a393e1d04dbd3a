#include "engine/core/Reflection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb {

namespace {
template <class Pairs>
auto mapped(const Pairs& pairs, decltype(pairs.front().first) original) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), original, [](const auto& p, auto o) { return std::less<>{}(p.first, o); });
    return it != pairs.end() && it->first == original ? it->second : nullptr;
}
constexpr auto byOriginal = [](const auto& a, const auto& b) { return std::less<>{}(a.first, b.first); };
}  // namespace

void CloneMap::sort() {
    std::sort(objects.begin(), objects.end(), byOriginal);
    std::sort(components.begin(), components.end(), byOriginal);
}

GameObject* CloneMap::map(GameObject* original) const {
    if (!original) return nullptr;
    GameObject* copy = mapped(objects, original);
    return copy ? copy : original;
}

Component* CloneMap::map(Component* original) const {
    if (!original) return nullptr;
    Component* copy = mapped(components, original);
    return copy ? copy : original;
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

// MessagePack as nlohmann::json writes it: nil, booleans, integers, float32/64,
// strings, arrays and maps (no bin or ext types in JSON).
struct Packed::Parser {
    using Span = Index::Span;

    template <int N>
    static uint64_t bigEndian(const unsigned char* p) {
        uint64_t v = 0;
        for (int i = 0; i < N; ++i) v = (v << 8) | p[i];
        return v;
    }

    // Reads the header at p into v (kind, head, count or value). Checked: false for a
    // format outside the set above or a header cut off by `end`; unchecked, the bytes
    // were checked by parse and `end` is not looked at.
    template <bool Checked>
    [[gnu::always_inline]] static bool decode(const unsigned char* p, const unsigned char* end, Packed& v) {
        if (Checked && p >= end) return false;
        const unsigned char b = *p;
        // The short forms first: small integers, short maps, lists and strings.
        if (b <= 0x7f || b >= 0xe0) return v.m_kind = Kind::Int, v.m_int = static_cast<signed char>(b), v.m_head = 1, true;
        if (b <= 0x8f) return v.m_kind = Kind::Map, v.m_count = b & 0x0f, v.m_head = 1, true;
        if (b <= 0x9f) return v.m_kind = Kind::Array, v.m_count = b & 0x0f, v.m_head = 1, true;
        if (b <= 0xbf) return v.m_kind = Kind::String, v.m_count = b & 0x1f, v.m_head = 1, true;
        auto fits = [&](size_t n) { return !Checked || static_cast<size_t>(end - p) >= n; };
        auto sized = [&](Kind k, auto length) {
            constexpr int n = decltype(length)::value;
            if (!fits(1 + n)) return false;
            v.m_kind = k;
            v.m_count = static_cast<size_t>(bigEndian<n>(p + 1));
            v.m_head = 1 + n;
            return true;
        };
        auto whole = [&](auto bytes, bool isSigned) {
            constexpr int n = decltype(bytes)::value;
            if (!fits(1 + n)) return false;
            const uint64_t raw = bigEndian<n>(p + 1);
            v.m_head = 1 + n;
            if (isSigned) {
                constexpr int shift = 64 - 8 * n;
                v.m_kind = Kind::Int;
                v.m_int = static_cast<long long>(raw << shift) >> shift;
            } else if (raw > static_cast<uint64_t>(std::numeric_limits<long long>::max())) {
                v.m_kind = Kind::Float;  // beyond what our integer fields hold; still a number
                v.m_float = static_cast<double>(raw);
            } else {
                v.m_kind = Kind::Int;
                v.m_int = static_cast<long long>(raw);
            }
            return true;
        };
        using One = std::integral_constant<int, 1>;
        using Two = std::integral_constant<int, 2>;
        using Four = std::integral_constant<int, 4>;
        using Eight = std::integral_constant<int, 8>;
        switch (b) {
        case 0xc0: return v.m_kind = Kind::Null, v.m_int = 0, v.m_head = 1, true;
        case 0xc2: return v.m_kind = Kind::Bool, v.m_int = 0, v.m_head = 1, true;
        case 0xc3: return v.m_kind = Kind::Bool, v.m_int = 1, v.m_head = 1, true;
        case 0xca: {
            if (!fits(5)) return false;
            const uint32_t raw = static_cast<uint32_t>(bigEndian<4>(p + 1));
            float f;
            std::memcpy(&f, &raw, 4);
            return v.m_kind = Kind::Float, v.m_float = f, v.m_head = 5, true;
        }
        case 0xcb: {
            if (!fits(9)) return false;
            const uint64_t raw = bigEndian<8>(p + 1);
            std::memcpy(&v.m_float, &raw, 8);
            return v.m_kind = Kind::Float, v.m_head = 9, true;
        }
        case 0xcc: return whole(One{}, false);
        case 0xcd: return whole(Two{}, false);
        case 0xce: return whole(Four{}, false);
        case 0xcf: return whole(Eight{}, false);
        case 0xd0: return whole(One{}, true);
        case 0xd1: return whole(Two{}, true);
        case 0xd2: return whole(Four{}, true);
        case 0xd3: return whole(Eight{}, true);
        case 0xd9: return sized(Kind::String, One{});
        case 0xda: return sized(Kind::String, Two{});
        case 0xdb: return sized(Kind::String, Four{});
        case 0xdc: return sized(Kind::Array, Two{});
        case 0xdd: return sized(Kind::Array, Four{});
        case 0xde: return sized(Kind::Map, Two{});
        case 0xdf: return sized(Kind::Map, Four{});
        default: return false;
        }
    }

    // Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
    static bool validUtf8(const unsigned char* p, size_t n) {
        const unsigned char* end = p + n;
        while (p < end) {
            const unsigned char b = *p;
            if (b < 0x80) {
                ++p;
                continue;
            }
            int more;
            uint32_t cp;
            if (b >= 0xc2 && b <= 0xdf) more = 1, cp = b & 0x1f;
            else if (b >= 0xe0 && b <= 0xef) more = 2, cp = b & 0x0f;
            else if (b >= 0xf0 && b <= 0xf4) more = 3, cp = b & 0x07;
            else return false;
            if (end - p <= more) return false;
            for (int i = 1; i <= more; ++i) {
                if ((p[i] & 0xc0) != 0x80) return false;
                cp = (cp << 6) | (p[i] & 0x3f);
            }
            if ((more == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (more == 3 && (cp < 0x10000 || cp > 0x10ffff)))
                return false;
            p += more + 1;
        }
        return true;
    }

    // Checks the value at p and everything inside it against [p, end), numbering the
    // containers in the order they start and noting where each ends. One past the
    // value, or nullptr when it does not fit, nests too deep or holds an unknown format.
    // A loop with its own stack of open containers: one step per value.
    static const unsigned char* check(const unsigned char* p, const unsigned char* end, std::vector<Span>& spans) {
        struct Open {
            const unsigned char* start;
            size_t outerLeft;  // values still to read in the container around it
            size_t self;       // its number
        };
        Open open[kMaxDepth];
        int depth = 0;    // containers open
        size_t left = 1;  // values still to read at this depth: the root alone
        for (;;) {
            while (left == 0) {
                if (depth == 0) return p;
                const Open& o = open[--depth];
                // Lengths and numbers fit 32 bits: the buffer does, and a container takes a byte at least.
                spans[o.self] = {static_cast<uint32_t>(p - o.start), static_cast<uint32_t>(spans.size())};
                left = o.outerLeft;
            }
            --left;
            Packed v;
            if (!decode<true>(p, end, v)) return nullptr;
            const unsigned char* payload = p + v.m_head;
            switch (v.m_kind) {
            case Kind::String:
                // Text the JSON form could not hold (not UTF-8) is damage too.
                if (static_cast<size_t>(end - payload) < v.m_count || !validUtf8(payload, v.m_count)) return nullptr;
                p = payload + v.m_count;
                break;
            case Kind::Float:
                if (!std::isfinite(v.m_float)) return nullptr;  // JSON has no infinities or NaN
                p = payload;
                break;
            case Kind::Array:
            case Kind::Map: {
                if (depth >= kMaxDepth) return nullptr;
                const size_t items = v.m_kind == Kind::Map ? v.m_count * 2 : v.m_count;
                // Every item takes at least one byte: a count beyond the bytes left is damage.
                if (static_cast<size_t>(end - payload) < items) return nullptr;
                open[depth++] = {p, left, spans.size()};
                spans.push_back({});
                left = items;
                p = payload;
                break;
            }
            default: p = payload;
            }
        }
    }
};

Result<Packed> Packed::parse(std::string_view bytes, Index& index) {
    index.m_spans.clear();
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return Error{"damaged MessagePack (larger than 4 GiB)"};
    // About one container in every 16 bytes of a prefab: one allocation, mostly.
    index.m_spans.reserve(bytes.size() / 16 + 4);
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    const unsigned char* after = Parser::check(begin, end, index.m_spans);
    if (!after) return Error{"damaged MessagePack (cut off, an unknown format or nested too deep)"};
    if (after != end) return Error{"damaged MessagePack (bytes after the value)"};
    return at(begin, 0, index.m_spans.data());
}

Packed Packed::at(const unsigned char* p, uint32_t ordinal, const Index::Span* spans) {
    Packed v;
    v.m_data = p;
    v.m_spans = spans;
    v.m_ordinal = ordinal;
    Parser::decode<false>(p, nullptr, v);
    return v;
}

const unsigned char* Packed::end() const {
    switch (m_kind) {
    case Kind::Array:
    case Kind::Map: return m_data + m_spans[m_ordinal].bytes;
    case Kind::String: return m_data + m_head + m_count;
    default: return m_data + m_head;
    }
}

Packed Packed::next() const {
    const bool container = m_kind == Kind::Array || m_kind == Kind::Map;
    return at(end(), container ? m_spans[m_ordinal].after : m_ordinal, m_spans);
}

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

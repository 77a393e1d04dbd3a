#pragma once
// Component types and their serialisable fields and named operations.
//
// Each component type says once, in its static describe(), which fields it
// serialises and which operations can be called on it by name:
//
//     class Spinner : public sb::Component {
//         SB_COMPONENT(Spinner)
//     public:
//         static void describe(sb::TypeBuilder<Spinner>& t) {
//             t.field("speed", &Spinner::speed).field("target", &Spinner::target);
//             t.operation("SetSpeed", &Spinner::setSpeed);   // zero or one argument
//         }
//         float speed = 1;
//         sb::Ref<sb::GameObject> target;
//         void setSpeed(float s) { speed = s; }
//     };
//
// That one description serves instantiate (copying fields, re-pointing references
// into the copied tree), prefab loading and the state dump. Types register under
// their name on first use of the header's macro (see TypeRegistry).
// Field value kinds come from FieldTraits<V>; other modules add their own kinds
// (asset references) by specialising it.

#include <any>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"

namespace sb {

using Json = nlohmann::ordered_json;

class Component;
class GameObject;

// Maps originals to copies while a tree is instantiated. References to objects
// outside the copied tree keep their target. Filled while copying, then sorted once
// (sort()) before the first map(): flat lists, so a copy costs no allocation per object.
struct CloneMap {
    std::vector<std::pair<const GameObject*, GameObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> components;
    void sort();
    GameObject* map(GameObject* original) const;
    Component* map(Component* original) const;
};

// Context for writing references: paths are relative to `root`.
struct FieldWriter {
    const GameObject* root = nullptr;  // references outside it are written as null
    bool absolutePaths = false;        // state dump: scene paths instead of relative ones
};

// Context for reading: references are resolved after the whole tree exists.
struct FieldReader {
    GameObject* root = nullptr;
    std::string where;  // file and object path, for error messages
    std::vector<std::function<Result<void>()>> fixups;
};

// A view of one value of MessagePack bytes (the compact prefab form), read in place
// without building a JSON tree. Packed::parse checks the whole buffer once (bounds,
// nesting, known formats) and notes in an Index where each container ends, so views
// made from it never read past the bytes and step over a value of any size at once.
// The bytes and the index must outlive every view. Integers read as numbers too, as in
// JSON; an accessor of another kind than the view's reads as empty, zero or false.
class Packed {
public:
    enum class Kind : unsigned char { Null, Bool, Int, Float, String, Array, Map };
    static constexpr int kMaxDepth = 64;

    // The ends of the containers of one parsed buffer, numbered in the order they start.
    class Index {
    public:
        struct Span {
            uint32_t bytes;  // the container's length, header included
            uint32_t after;  // the number of the first container after it and its items
        };
        size_t containers() const { return m_spans.size(); }

    private:
        friend class Packed;
        std::vector<Span> m_spans;
    };

    // The root value of `bytes` (at most 4 GiB), or an error when they are not exactly
    // one well-formed value. Fills `index` anew.
    static Result<Packed> parse(std::string_view bytes, Index& index);

    Kind kind() const { return m_kind; }
    bool isMap() const { return m_kind == Kind::Map; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isString() const { return m_kind == Kind::String; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isInteger() const { return m_kind == Kind::Int; }
    bool isNumber() const { return m_kind == Kind::Int || m_kind == Kind::Float; }
    bool boolean() const { return m_kind == Kind::Bool && m_int != 0; }
    long long integer() const { return m_kind == Kind::Int ? m_int : 0; }
    double number() const {
        return m_kind == Kind::Float ? m_float : m_kind == Kind::Int ? static_cast<double>(m_int) : 0.0;
    }
    std::string_view string() const {
        if (m_kind != Kind::String) return {};
        return {reinterpret_cast<const char*>(m_data + m_head), m_count};
    }
    // Items of an array, pairs of a map (bytes of a string).
    size_t size() const { return m_kind >= Kind::String ? m_count : 0; }

    // The first item of a non-empty array (or first key of a non-empty map), and the
    // value after this one inside its container; the caller counts with size().
    Packed first() const { return at(m_data + m_head, m_ordinal + 1, m_spans); }
    Packed next() const;
    // A map's value under `key`, or a Null view with found() false.
    Packed find(std::string_view key) const;
    bool found() const { return m_data != nullptr; }

    Json toJson() const;  // for kinds that read only from JSON

private:
    struct Parser;  // decoding and checking, in Reflection.cpp
    static Packed at(const unsigned char* p, uint32_t ordinal, const Index::Span* spans);
    const unsigned char* end() const;

    const unsigned char* m_data = nullptr;  // first byte of this value
    const Index::Span* m_spans = nullptr;   // of the buffer this view is in
    union {
        size_t m_count = 0;  // strings, arrays, maps
        long long m_int;     // integers; 0 or 1 for booleans
        double m_float;
    };
    // A container's own number in the index; for any other value, the number of the
    // next container to start after it.
    uint32_t m_ordinal = 0;
    Kind m_kind = Kind::Null;
    unsigned char m_head = 0;  // bytes of the header before the payload (or before the next value)
};

// Value kinds. Specialise for new kinds: toJson, fromJson, copy, and optionally
// fromPacked (without it, compact prefabs read the kind through toJson()).
template <class V, class Enable = void>
struct FieldTraits;

namespace detail {
Result<GameObject*> resolvePath(GameObject* root, const std::string& path, const std::string& where);
Json pathOf(const GameObject* target, const FieldWriter& w);
Component* componentOfType(GameObject* obj, std::string_view typeName);
std::string_view componentTypeName(const Component& c);
template <class T>
constexpr bool isRef = false;
template <class T>
constexpr bool isRef<Ref<T>> = true;
// Whether a number read from a file fits V: a float that would become infinite or an
// integer that would wrap is refused rather than taken.
template <class V>
bool fitsNumber(double d) {
    if constexpr (std::is_floating_point_v<V>) {
        return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<V>::max());
    } else {
        return d >= static_cast<double>(std::numeric_limits<V>::lowest()) &&
               d < static_cast<double>(std::numeric_limits<V>::max()) + 1.0;
    }
}
}  // namespace detail

// A JSON number that V holds (no float turned infinite, no wrapped integer).
template <class V>
bool isNumberFor(const Json& j) {
    return j.is_number() && detail::fitsNumber<V>(j.get<double>());
}

template <class V>
    requires std::is_arithmetic_v<V>
struct FieldTraits<V> {
    static Json toJson(const V& v, const FieldWriter&) { return v; }
    static Result<void> fromJson(const Json& j, V& v, FieldReader&) {
        if constexpr (std::is_same_v<V, bool>) {
            if (!j.is_boolean()) return Error{"expected true or false"};
            v = j.get<bool>();
        } else {
            if (!j.is_number()) return Error{"expected a number"};
            if (!detail::fitsNumber<V>(j.get<double>())) return Error{"a number out of this field's range"};
            v = static_cast<V>(j.get<double>());
        }
        return {};
    }
    static Result<void> fromPacked(const Packed& p, V& v, FieldReader&) {
        if constexpr (std::is_same_v<V, bool>) {
            if (!p.isBool()) return Error{"expected true or false"};
            v = p.boolean();
        } else {
            if (!p.isNumber()) return Error{"expected a number"};
            if (!detail::fitsNumber<V>(p.number())) return Error{"a number out of this field's range"};
            v = static_cast<V>(p.number());
        }
        return {};
    }
    static void copy(const V& src, V& dst, const CloneMap&) { dst = src; }
};

template <class V>
    requires std::is_enum_v<V>
struct FieldTraits<V> {
    static Json toJson(const V& v, const FieldWriter&) { return static_cast<long long>(v); }
    static Result<void> fromJson(const Json& j, V& v, FieldReader&) {
        if (!j.is_number_integer()) return Error{"expected an integer (enumeration value)"};
        v = static_cast<V>(j.get<long long>());
        return {};
    }
    static Result<void> fromPacked(const Packed& p, V& v, FieldReader&) {
        if (!p.isInteger()) return Error{"expected an integer (enumeration value)"};
        v = static_cast<V>(p.integer());
        return {};
    }
    static void copy(const V& src, V& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldTraits<std::string> {
    static Json toJson(const std::string& v, const FieldWriter&) { return v; }
    static Result<void> fromJson(const Json& j, std::string& v, FieldReader&) {
        if (!j.is_string()) return Error{"expected a string"};
        v = j.get<std::string>();
        return {};
    }
    static Result<void> fromPacked(const Packed& p, std::string& v, FieldReader&) {
        if (!p.isString()) return Error{"expected a string"};
        v = p.string();
        return {};
    }
    static void copy(const std::string& src, std::string& dst, const CloneMap&) { dst = src; }
};

// glm vectors and quaternions as arrays of numbers ([x, y, z], quaternions [x, y, z, w]).
template <class V>
    requires(std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> || std::is_same_v<V, glm::vec4> ||
             std::is_same_v<V, glm::quat>)
struct FieldTraits<V> {
    static constexpr int N = std::is_same_v<V, glm::quat> ? 4 : V::length();
    static Json toJson(const V& v, const FieldWriter&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static Result<void> fromJson(const Json& j, V& v, FieldReader&) {
        if (!j.is_array() || j.size() != static_cast<size_t>(N)) return Error{"expected " + std::to_string(N) + " numbers"};
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number() || !detail::fitsNumber<float>(j[i].get<double>()))
                return Error{"expected " + std::to_string(N) + " numbers within a float's range"};
            v[i] = j[i].get<float>();
        }
        return {};
    }
    static Result<void> fromPacked(const Packed& p, V& v, FieldReader&) {
        if (!p.isArray() || p.size() != static_cast<size_t>(N)) return Error{"expected " + std::to_string(N) + " numbers"};
        Packed item;
        for (int i = 0; i < N; ++i) {
            item = i == 0 ? p.first() : item.next();
            if (!item.isNumber() || !detail::fitsNumber<float>(item.number()))
                return Error{"expected " + std::to_string(N) + " numbers within a float's range"};
            v[i] = static_cast<float>(item.number());
        }
        return {};
    }
    static void copy(const V& src, V& dst, const CloneMap&) { dst = src; }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static Json toJson(const std::vector<E>& v, const FieldWriter& w) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldTraits<E>::toJson(e, w));
        return a;
    }
    static Result<void> fromJson(const Json& j, std::vector<E>& v, FieldReader& r) {
        if (!j.is_array()) return Error{"expected a list"};
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (auto ok = FieldTraits<E>::fromJson(j[i], v[i], r); !ok)
                return Error{"item " + std::to_string(i) + ": " + ok.error().message};
        }
        return {};
    }
    static Result<void> fromPacked(const Packed& p, std::vector<E>& v, FieldReader& r);
    static void copy(const std::vector<E>& src, std::vector<E>& dst, const CloneMap& m) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldTraits<E>::copy(src[i], dst[i], m);
    }
};

// std::vector<bool> hands out proxies, not bool&: read and write through a bool.
template <>
struct FieldTraits<std::vector<bool>> {
    static Json toJson(const std::vector<bool>& v, const FieldWriter&) {
        Json a = Json::array();
        for (bool b : v) a.push_back(b);
        return a;
    }
    static Result<void> fromJson(const Json& j, std::vector<bool>& v, FieldReader&) {
        if (!j.is_array()) return Error{"expected a list"};
        std::vector<bool> out;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_boolean()) return Error{"item " + std::to_string(i) + ": expected true or false"};
            out.push_back(j[i].get<bool>());
        }
        v = std::move(out);
        return {};
    }
    static Result<void> fromPacked(const Packed& p, std::vector<bool>& v, FieldReader&) {
        if (!p.isArray()) return Error{"expected a list"};
        std::vector<bool> out;
        Packed item;
        for (size_t i = 0; i < p.size(); ++i) {
            item = i == 0 ? p.first() : item.next();
            if (!item.isBool()) return Error{"item " + std::to_string(i) + ": expected true or false"};
            out.push_back(item.boolean());
        }
        v = std::move(out);
        return {};
    }
    static void copy(const std::vector<bool>& src, std::vector<bool>& dst, const CloneMap&) { dst = src; }
};

// References to objects of the same tree: {"path": "Child/Sub"} ("" is the root),
// components {"path": "...", "component": "TypeName"}; null when empty.
template <class T>
struct FieldTraits<Ref<T>> {
    static Json toJson(const Ref<T>& v, const FieldWriter& w);
    static Result<void> fromJson(const Json& j, Ref<T>& v, FieldReader& r);
    static Result<void> fromPacked(const Packed& p, Ref<T>& v, FieldReader& r);
    // Queues the resolution of `path` (and `component`) for when the whole tree exists.
    static Result<void> refer(std::string path, std::string component, Ref<T>& v, FieldReader& r);
    static void copy(const Ref<T>& src, Ref<T>& dst, const CloneMap& m) {
        T* target = src.get();
        if constexpr (std::is_base_of_v<GameObject, T>) dst = static_cast<T*>(m.map(static_cast<GameObject*>(target)));
        else dst = static_cast<T*>(m.map(static_cast<Component*>(target)));
    }
};

namespace detail {
template <class V>
concept ReadsPacked = requires(const Packed& p, V& v, FieldReader& r) { FieldTraits<V>::fromPacked(p, v, r); };
// A field value from the compact form: directly where the kind can, else through its JSON.
template <class V>
Result<void> fromPacked(const Packed& p, V& v, FieldReader& r) {
    if constexpr (ReadsPacked<V>) return FieldTraits<V>::fromPacked(p, v, r);
    else return FieldTraits<V>::fromJson(p.toJson(), v, r);
}
}  // namespace detail

template <class E>
Result<void> FieldTraits<std::vector<E>>::fromPacked(const Packed& p, std::vector<E>& v, FieldReader& r) {
    if (!p.isArray()) return Error{"expected a list"};
    v.clear();
    v.resize(p.size());
    Packed item;
    for (size_t i = 0; i < p.size(); ++i) {
        item = i == 0 ? p.first() : item.next();
        if (auto ok = detail::fromPacked<E>(item, v[i], r); !ok)
            return Error{"item " + std::to_string(i) + ": " + ok.error().message};
    }
    return {};
}

struct FieldInfo {
    std::string name;
    std::function<Json(const Component&, const FieldWriter&)> toJson;
    std::function<Result<void>(Component&, const Json&, FieldReader&)> fromJson;
    std::function<Result<void>(Component&, const Packed&, FieldReader&)> fromPacked;
    std::function<void(const Component&, Component&, const CloneMap&)> copy;
};

// An operation callable by name with at most one argument.
struct OperationInfo {
    std::string name;
    std::type_index argType = typeid(void);  // typeid(void): takes no argument
    // Returns an error when the argument does not fit.
    std::function<Result<void>(Component&, const std::any&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Which per-frame hooks the type overrides; the World only calls those.
    bool hasUpdate = false, hasFixedUpdate = false, hasLateUpdate = false;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
};

namespace detail {
// Converts a call-by-name argument to A: exact type, or between numeric kinds.
template <class A>
Result<A> anyTo(const std::any& a) {
    using D = std::decay_t<A>;
    if (a.type() == typeid(D)) return std::any_cast<D>(a);
    if constexpr (std::is_arithmetic_v<D>) {
        if (a.type() == typeid(int)) return static_cast<D>(std::any_cast<int>(a));
        if (a.type() == typeid(float)) return static_cast<D>(std::any_cast<float>(a));
        if (a.type() == typeid(double)) return static_cast<D>(std::any_cast<double>(a));
        if (a.type() == typeid(bool)) return static_cast<D>(std::any_cast<bool>(a));
        if (a.type() == typeid(long)) return static_cast<D>(std::any_cast<long>(a));
    }
    if constexpr (std::is_same_v<D, std::string>) {
        if (a.type() == typeid(const char*)) return std::string(std::any_cast<const char*>(a));
        if (a.type() == typeid(std::string_view)) return std::string(std::any_cast<std::string_view>(a));
    }
    if constexpr (std::is_pointer_v<D>) {
        if (!a.has_value()) return D(nullptr);
    }
    return Error{std::string("argument of another type than expected (got ") + (a.has_value() ? a.type().name() : "none") + ")"};
}
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    // A serialised field; C may be T or one of its bases.
    template <class V, class C>
    TypeBuilder& field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.toJson = [member](const Component& c, const FieldWriter& w) {
            return FieldTraits<V>::toJson(static_cast<const T&>(c).*member, w);
        };
        f.fromJson = [member](Component& c, const Json& j, FieldReader& r) {
            return FieldTraits<V>::fromJson(j, static_cast<T&>(c).*member, r);
        };
        f.fromPacked = [member](Component& c, const Packed& p, FieldReader& r) {
            return detail::fromPacked<V>(p, static_cast<T&>(c).*member, r);
        };
        f.copy = [member](const Component& src, Component& dst, const CloneMap& m) {
            FieldTraits<V>::copy(static_cast<const T&>(src).*member, static_cast<T&>(dst).*member, m);
        };
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    // An operation callable by name: a member function with zero or one argument.
    template <class C, class R>
    TypeBuilder& operation(std::string name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        OperationInfo op{std::move(name), typeid(void), [fn](Component& c, const std::any&) -> Result<void> {
                             (static_cast<T&>(c).*fn)();
                             return {};
                         }};
        add(std::move(op));
        return *this;
    }
    template <class C, class R, class A>
    TypeBuilder& operation(std::string name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        OperationInfo op{std::move(name), typeid(std::decay_t<A>), [fn](Component& c, const std::any& a) -> Result<void> {
                             auto arg = detail::anyTo<A>(a);
                             if (!arg) return arg.error();
                             (static_cast<T&>(c).*fn)(std::move(arg.value()));
                             return {};
                         }};
        add(std::move(op));
        return *this;
    }

private:
    void add(OperationInfo op) {
        // A derived type's operation replaces the base's of the same name.
        for (auto& existing : m_info.operations)
            if (existing.name == op.name) {
                existing = std::move(op);
                return;
            }
        m_info.operations.push_back(std::move(op));
    }
    TypeInfo& m_info;
};

// Component types by name, for prefabs. Filled as types are first described.
class TypeRegistry {
public:
    static bool add(const TypeInfo& info);        // the first registration of a name wins
    static const TypeInfo* find(std::string_view name);
    static std::vector<const TypeInfo*> all();
};

namespace detail {
template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::describe(b); };

// Builds the TypeInfo of T once.
template <class T>
TypeInfo makeTypeInfo(std::string_view name);
}  // namespace detail

template <class T>
const TypeInfo& typeOf() {
    static const TypeInfo info = detail::makeTypeInfo<T>(T::kTypeName);
    return info;
}

}  // namespace sb

// Declares a component type: its name and its TypeInfo. Put it first in the class body.
#define SB_COMPONENT(Type)                                                                  \
public:                                                                                     \
    static constexpr std::string_view kTypeName = #Type;                                    \
    const ::sb::TypeInfo& typeInfo() const override { return ::sb::typeOf<Type>(); }        \
    inline static const bool sbRegistered_ = ::sb::TypeRegistry::add(::sb::typeOf<Type>()); \
                                                                                            \
private:

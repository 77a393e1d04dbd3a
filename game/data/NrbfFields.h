#pragma once
// The local save file's form of a record (MS-NRBF), driven by the same field list as
// its JSON text (JsonFields.h), so the file cannot hold a copy of the fields that
// drifts from the record. SaveManager writes and reads the progress record with it;
// any record with `fields()` and a `saveClass` (its class name in the file) can
// take part, and so can every record it nests.
//
// Members map to the shapes the format's own runtime gives such classes:
//   int32 Int32, int64 Int64, float Single, double Double, bool Boolean, an
//   enumeration its integer type, a string a string record in place;
//   a fixed array (`.fixed()`) a bare array of primitives, strings or classes;
//   any other vector the generic list class (items array, count, version counter);
//   a nested record, by value or by handle, a class of its `saveClass`; a null
//   handle null.
// A member is named by its JSON key unless the field list says `.savedAs(name)`.
//
// Reading is strict about the graph: every member must be present and of its kind,
// else the whole file is damaged and the error names the member. Where the JSON
// reading is tolerant this is too: a null member keeps what the record's constructor
// gives (an empty handle where the field says `.nullableInSave()`), and a fixed
// array is padded or trimmed to its length. The recursion follows the record types,
// not the references, so a reference cycle in a hostile file cannot loop.

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/Result.h"
#include "game/data/JsonFields.h"
#include "game/data/Nrbf.h"

namespace game {

template <class T>
concept SaveRecord = JsonRecord<T> && requires {
    { T::saveClass } -> std::convertible_to<std::string_view>;
};

namespace nrbf_detail {

using json_detail::IsShared;
using json_detail::IsVector;

inline constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
inline constexpr std::string_view kSystemLibrary =
    ", mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

template <class V>
inline constexpr bool kIsPrimitive = std::is_same_v<V, bool> || std::is_same_v<V, std::int32_t> ||
                                     std::is_same_v<V, std::int64_t> || std::is_same_v<V, float> ||
                                     std::is_same_v<V, double> || std::is_enum_v<V>;

template <class V>
constexpr nrbf::PrimitiveType primitiveType() {
    using P = nrbf::PrimitiveType;
    if constexpr (std::is_enum_v<V>) {
        return primitiveType<std::underlying_type_t<V>>();
    } else if constexpr (std::is_same_v<V, bool>) {
        return P::Boolean;
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
        return P::Int32;
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
        return P::Int64;
    } else if constexpr (std::is_same_v<V, float>) {
        return P::Single;
    } else if constexpr (std::is_same_v<V, double>) {
        return P::Double;
    } else {
        static_assert(sizeof(V) == 0, "no save-file primitive for this type");
    }
}

// The runtime's name of a primitive or string type, as a list's element type.
template <class V>
constexpr std::string_view systemTypeName() {
    using P = nrbf::PrimitiveType;
    if constexpr (std::is_same_v<V, std::string>) {
        return "System.String";
    } else {
        constexpr P p = primitiveType<V>();
        if constexpr (p == P::Boolean) return "System.Boolean";
        if constexpr (p == P::Int32) return "System.Int32";
        if constexpr (p == P::Int64) return "System.Int64";
        if constexpr (p == P::Single) return "System.Single";
        if constexpr (p == P::Double) return "System.Double";
    }
}

template <class V>
nrbf::Primitive primitiveValue(V value) {
    if constexpr (std::is_enum_v<V>)
        return primitiveValue(static_cast<std::underlying_type_t<V>>(value));
    else
        return nrbf::Primitive(value);
}

// ---- record -> nodes -----------------------------------------------------------

class NodeWriter {
public:
    explicit NodeWriter(std::string_view library) : m_library(library) {}

    template <SaveRecord R>
    std::unique_ptr<nrbf::Node> record(const R& r) const {
        auto node = std::make_unique<nrbf::Node>();
        node->kind = nrbf::Node::Kind::Class;
        node->typeName = R::saveClass;
        std::apply(
            [&](const auto&... f) {
                (node->members.push_back(member(f.saveName(), r.*(f.member), f.fixedLength)), ...);
            },
            R::fields());
        return node;
    }

private:
    template <class V>
    nrbf::Member member(const char* name, const V& value, bool fixed) const {
        nrbf::Member m;
        m.name = name;
        if constexpr (kIsPrimitive<V>) {
            m.type = nrbf::BinaryType::Primitive;
            m.primitive = primitiveType<V>();
            m.value = primitiveValue(value);
        } else if constexpr (std::is_same_v<V, std::string>) {
            m.type = nrbf::BinaryType::String;
            m.text = value;
        } else if constexpr (IsShared<V>::value) {
            declare<typename V::element_type>(m, fixed);
            if (value) m.object = object(*value, fixed);
        } else {
            declare<V>(m, fixed);
            m.object = object(value, fixed);
        }
        return m;
    }

    // The member's declared type for an object-shaped value (vector or record).
    template <class V>
    void declare(nrbf::Member& m, bool fixed) const {
        if constexpr (IsVector<V>::value) {
            if (fixed)
                declareArray<typename V::value_type>(m);
            else {
                m.type = nrbf::BinaryType::SystemClass;
                m.typeName = listTypeName<typename V::value_type>();
            }
        } else if constexpr (SaveRecord<V>) {
            m.type = nrbf::BinaryType::Class;
            m.typeName = V::saveClass;
        } else {
            static_assert(sizeof(V) == 0, "no save-file form for this field type; give the record a saveClass");
        }
    }

    template <class E>
    void declareArray(nrbf::Member& m) const {
        if constexpr (kIsPrimitive<E>) {
            m.type = nrbf::BinaryType::PrimitiveArray;
            m.primitive = primitiveType<E>();
        } else if constexpr (std::is_same_v<E, std::string>) {
            m.type = nrbf::BinaryType::StringArray;
        } else {
            static_assert(SaveRecord<E>, "arrays hold primitives, strings or records with a saveClass");
            m.type = nrbf::BinaryType::Class;
            m.typeName = std::string(E::saveClass) + "[]";
        }
    }

    template <class E>
    std::string listTypeName() const {
        std::string name(kListPrefix);
        if constexpr (SaveRecord<E>) {
            name += E::saveClass;
            name += ", ";
            name += m_library;
        } else {
            name += systemTypeName<E>();
            name += kSystemLibrary;
        }
        return name + "]]";
    }

    template <class V>
    std::unique_ptr<nrbf::Node> object(const V& value, bool fixed) const {
        if constexpr (IsVector<V>::value) {
            if (fixed) return array(value);
            // The list's items array has room for exactly its count.
            using E = typename V::value_type;
            auto list = std::make_unique<nrbf::Node>();
            list->kind = nrbf::Node::Kind::SystemClass;
            list->typeName = listTypeName<E>();
            nrbf::Member items;
            items.name = "_items";
            declareArray<E>(items);
            items.object = array(value);
            list->members.push_back(std::move(items));
            list->members.push_back(member("_size", static_cast<std::int32_t>(value.size()), false));
            list->members.push_back(member("_version", std::int32_t{0}, false));
            return list;
        } else {
            return record(value);
        }
    }

    template <class E, class A>
    std::unique_ptr<nrbf::Node> array(const std::vector<E, A>& values) const {
        auto node = std::make_unique<nrbf::Node>();
        if constexpr (kIsPrimitive<E>) {
            node->kind = nrbf::Node::Kind::PrimitiveArray;
            node->primitive = primitiveType<E>();
            for (const E value : values) node->elements.push_back(primitiveValue(value));
        } else if constexpr (std::is_same_v<E, std::string>) {
            node->kind = nrbf::Node::Kind::StringArray;
            node->strings.assign(values.begin(), values.end());
        } else {
            node->kind = nrbf::Node::Kind::ClassArray;
            node->typeName = E::saveClass;
            for (const E& value : values) node->items.push_back(record(value));
        }
        return node;
    }

    std::string_view m_library;
};

// ---- graph -> record -----------------------------------------------------------

class GraphReader {
public:
    explicit GraphReader(const nrbf::Graph& graph) : m_graph(graph) {}
    std::string error;  // the first failure, naming the member

    template <SaveRecord R>
    bool record(const nrbf::Object& o, R& out) {
        bool ok = true;
        std::apply([&](const auto&... f) { ((ok = ok && field(o, out, f)), ...); }, R::fields());
        return ok;
    }

private:
    template <class R, class F>
    bool field(const nrbf::Object& o, R& out, const F& f) {
        const std::string where = o.typeName + "." + f.saveName();
        const nrbf::Value* v = o.member(f.saveName());
        if (!v) return fail(o.typeName + " has no member " + f.saveName());
        auto& target = out.*(f.member);
        using V = std::remove_cvref_t<decltype(target)>;
        if constexpr (IsShared<V>::value) {
            if (std::holds_alternative<nrbf::Null>(*v)) {
                if (f.emptyWhenNull) target = nullptr;
                return true;
            }
            // A fresh object: the old one may be shared with another record.
            auto fresh = std::make_shared<typename V::element_type>();
            if (!value(*v, *fresh, where)) return false;
            target = std::move(fresh);
            return true;
        } else if constexpr (IsVector<V>::value) {
            if (!value(*v, target, where, f.fixedLength)) return false;
            if (f.fixedLength) target.resize((defaultRecord<R>().*(f.member)).size());
            return true;
        } else {
            return value(*v, target, where);
        }
    }

    // One value into `out`; a null keeps what `out` holds.
    template <class V>
    bool value(const nrbf::Value& v, V& out, const std::string& where, bool fixed = false) {
        if constexpr (std::is_enum_v<V>) {
            std::underlying_type_t<V> raw{};
            if (!value(v, raw, where)) return false;
            out = static_cast<V>(raw);
            return true;
        } else if constexpr (std::is_same_v<V, bool>) {
            if (const bool* b = std::get_if<bool>(&v)) {
                out = *b;
                return true;
            }
            return fail(where + " is not a Boolean");
        } else if constexpr (std::is_integral_v<V>) {
            return integer(v, out, where);
        } else if constexpr (std::is_floating_point_v<V>) {
            if (const double* d = std::get_if<double>(&v)) {
                out = static_cast<V>(*d);
                return true;
            }
            return fail(where + " is not a number");
        } else if constexpr (std::is_same_v<V, std::string>) {
            return text(v, out, where);
        } else if constexpr (IsVector<V>::value) {
            if (std::holds_alternative<nrbf::Null>(v)) return true;
            return fixed ? array(v, out, where) : list(v, out, where);
        } else {
            static_assert(SaveRecord<V>, "no save-file form for this field type");
            const nrbf::Object* o = nullptr;
            if (!object(v, nrbf::Object::Kind::Class, V::saveClass, false, o, where)) return false;
            return !o || record(*o, out);
        }
    }

    template <class I>
    bool integer(const nrbf::Value& v, I& out, const std::string& where) {
        using Limits = std::numeric_limits<I>;
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            if (*i >= Limits::min() && *i <= Limits::max()) {
                out = static_cast<I>(*i);
                return true;
            }
        } else if (const auto* u = std::get_if<std::uint64_t>(&v)) {
            if (*u <= static_cast<std::uint64_t>(Limits::max())) {
                out = static_cast<I>(*u);
                return true;
            }
        }
        return fail(where + (sizeof(I) == 4 ? " is not an Int32" : " is not an Int64"));
    }

    bool text(const nrbf::Value& v, std::string& out, const std::string& where) {
        if (std::holds_alternative<nrbf::Null>(v)) return true;
        if (const auto* s = std::get_if<std::string>(&v)) {
            out = *s;
            return true;
        }
        // A string written once and referred to again.
        const nrbf::Object* o = nullptr;
        if (!object(v, nrbf::Object::Kind::String, "", false, o, where)) return false;
        out = std::get<std::string>(o->values.front());
        return true;
    }

    template <class E, class A>
    bool array(const nrbf::Value& v, std::vector<E, A>& out, const std::string& where) {
        const nrbf::Object* a = nullptr;
        if (!object(v, nrbf::Object::Kind::Array, "", false, a, where)) return false;
        if constexpr (SaveRecord<E>) {
            if (a->typeName != E::saveClass)
                return fail(where + " holds " + a->typeName + ", not " + std::string(E::saveClass));
        }
        return elements(*a, a->values.size(), out, where);
    }

    template <class E, class A>
    bool list(const nrbf::Value& v, std::vector<E, A>& out, const std::string& where) {
        const nrbf::Object* l = nullptr;
        if (!object(v, nrbf::Object::Kind::Class, kListPrefix, true, l, where)) return false;
        std::int32_t count = 0;
        const nrbf::Value* size = l->member("_size");
        const nrbf::Value* itemsValue = l->member("_items");
        if (!size || !itemsValue) return fail(where + " is not a list");
        if (!integer(*size, count, where + "._size")) return false;
        const nrbf::Object* items = nullptr;
        if (!std::holds_alternative<nrbf::Null>(*itemsValue) &&
            !object(*itemsValue, nrbf::Object::Kind::Array, "", false, items, where + "._items"))
            return false;
        const size_t capacity = items ? items->values.size() : 0;
        if (count < 0 || static_cast<size_t>(count) > capacity)
            return fail(where + " counts " + std::to_string(count) + " items in room for " + std::to_string(capacity));
        if (count == 0) {
            out.clear();
            return true;
        }
        return elements(*items, static_cast<size_t>(count), out, where);
    }

    template <class E, class A>
    bool elements(const nrbf::Object& a, size_t count, std::vector<E, A>& out, const std::string& where) {
        std::vector<E, A> result(count);
        for (size_t i = 0; i < count; ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            if constexpr (SaveRecord<E>) {
                if (std::holds_alternative<nrbf::Null>(a.values[i])) return fail(at + " is null");
            }
            if constexpr (std::is_same_v<E, bool>) {
                bool element = false;  // a list of flags hands out proxies, not references
                if (!value(a.values[i], element, at)) return false;
                result[i] = element;
            } else {
                if (!value(a.values[i], result[i], at)) return false;
            }
        }
        out = std::move(result);
        return true;
    }

    // The object a value refers to: nullptr for null, else an object of `kind` whose
    // class name is `typeName` (or starts with it), checked for classes only.
    bool object(const nrbf::Value& v, nrbf::Object::Kind kind, std::string_view typeName, bool prefix,
                const nrbf::Object*& out, const std::string& where) {
        out = nullptr;
        if (std::holds_alternative<nrbf::Null>(v)) return true;
        const auto* ref = std::get_if<nrbf::Ref>(&v);
        if (!ref) return fail(where + " is not an object");
        const nrbf::Object* target = m_graph.find(ref->id);
        if (!target || target->kind != kind) return fail(where + " refers to an object of the wrong kind");
        if (kind == nrbf::Object::Kind::Class) {
            const bool match = prefix ? target->typeName.starts_with(typeName) : target->typeName == typeName;
            if (!match) return fail(where + " is a " + target->typeName + ", not a " + std::string(typeName));
        }
        out = target;
        return true;
    }

    bool fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }

    const nrbf::Graph& m_graph;
};

}  // namespace nrbf_detail

// The record as a whole save-file stream; `library` names the assembly of the
// record classes.
template <SaveRecord R>
std::string toNrbf(const R& record, std::string_view library) {
    return nrbf::write(*nrbf_detail::NodeWriter(library).record(record), library);
}

// Reads a stream whose root is an R. Damaged bytes or a graph that is not an R's are
// an error naming the member; a root of another class is none.
template <SaveRecord R>
sb::Result<std::optional<R>> fromNrbf(std::string_view bytes) {
    auto graph = nrbf::read(bytes);
    if (!graph) return graph.error();
    const nrbf::Object* root = graph->root();
    if (root->kind != nrbf::Object::Kind::Class || root->typeName != R::saveClass) return std::optional<R>{};
    R record{};
    nrbf_detail::GraphReader reader(*graph);
    if (!reader.record(*root, record)) return sb::Error{reader.error};
    return std::optional<R>(std::move(record));
}

}  // namespace game

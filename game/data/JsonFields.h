#pragma once
// The JSON text form of the game's records: one field list per record serves both
// writing and reading, so key order and spelling cannot drift apart.
//
// A record opts in with a static `fields()` that lists its members in field order:
//     static constexpr auto fields() {
//         return std::tuple{game::field("point", &SunbunItem::point), ...};
//     }
// The same list drives the local save file (NrbfFields.h); an entry carries the few
// facts the other forms need: `.fixed()`, `.savedAs(name)`, `.nullableInSave()`.
// Conventions of the text form (stored settings, server requests and replies rely on
// them byte for byte):
//   - keys in field order, every field written, compact, no outer wrapper;
//   - enumerations as their integer values; a float as the shortest text that reads
//     back as the same float (100 prints as 100.0, 0.1f as 0.1);
//   - a null handle to a list or record is written as a fresh one ([] or the fresh
//     record's object), so the text never holds null.
// On reading:
//   - each key present sets its field; an absent key (or a null value) keeps the
//     value the record's parameterless constructor gives; keys the record does not
//     have are ignored; a nested record or list handle is never left empty;
//   - a fixed array (`.fixed()` in the field list) keeps the length the constructor
//     gives: a shorter one is padded with fresh elements, a longer one trimmed;
//   - integers accept 100 and 100.0 (not 100.5) within their type's range; floats
//     accept any number a float can hold;
//   - malformed text or a value of the wrong type is an error that names the key.
// Nothing here logs: the caller decides what a failure means and logs it once.

#include <charconv>
#include <concepts>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"

namespace game {

using ordered_json = nlohmann::ordered_json;

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
struct IsShared : std::false_type {};
template <class E>
struct IsShared<std::shared_ptr<E>> : std::true_type {};

}  // namespace json_detail

// One entry of a record's field list: the JSON key, the member, and what the other
// forms of the record (the local save file) need to know about it.
template <class Record, class Member>
struct Field {
    const char* name;
    Member Record::*member;
    const char* saveAs = nullptr;  // the member's name in the save file, when it is not the key
    bool fixedLength = false;      // an array of the length the parameterless constructor gives
    bool emptyWhenNull = false;    // a handle that the save file may carry as null

    // Marks an array whose length is part of the record: reading pads it with fresh
    // elements or trims it to that length, so code may index it without checks. The
    // save file holds such an array as a bare array, every other vector as a list.
    constexpr Field fixed() const
        requires json_detail::IsVector<Member>::value
    {
        Field f = *this;
        f.fixedLength = true;
        return f;
    }
    // Names the member in the save file where that name differs from the JSON key.
    constexpr Field savedAs(const char* saveName) const {
        Field f = *this;
        f.saveAs = saveName;
        return f;
    }
    // A handle that reads back empty from a save file that holds null for it (JSON
    // reading still never leaves a handle empty).
    constexpr Field nullableInSave() const
        requires json_detail::IsShared<Member>::value
    {
        Field f = *this;
        f.emptyWhenNull = true;
        return f;
    }
    constexpr const char* saveName() const { return saveAs ? saveAs : name; }
};

template <class Record, class Member>
constexpr Field<Record, Member> field(const char* name, Member Record::*member) {
    return {name, member};
}

template <class T>
concept JsonRecord = requires { T::fields(); };

// What the parameterless constructor gives, made once per record type: the lengths of
// fixed arrays are read from it.
template <class R>
const R& defaultRecord() {
    static const R record{};
    return record;
}

namespace json_detail {

// The shortest decimal text that reads back as the same float, held as a double so
// the JSON writer prints that text rather than the float's binary expansion.
inline double floatForText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return value;
    double widened = value;
    std::from_chars(buffer, end, widened);
    return widened;
}

inline const char* typeName(const ordered_json& j) { return j.type_name(); }

template <class V>
ordered_json write(const V& value);

template <JsonRecord R>
ordered_json writeRecord(const R& record) {
    ordered_json object = ordered_json::object();
    std::apply([&](const auto&... f) { ((object[f.name] = write(record.*(f.member))), ...); },
               R::fields());
    return object;
}

template <class V>
ordered_json write(const V& value) {
    if constexpr (std::is_same_v<V, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<V>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_same_v<V, float>) {
        return floatForText(value);
    } else if constexpr (std::is_same_v<V, double>) {
        return value;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return value;
    } else if constexpr (IsVector<V>::value) {
        ordered_json array = ordered_json::array();
        for (const auto& element : value) {
            using E = typename V::value_type;
            array.push_back(write(static_cast<const E&>(element)));
        }
        return array;
    } else if constexpr (IsShared<V>::value) {
        using E = typename V::element_type;
        return value ? write(*value) : write(E{});
    } else if constexpr (JsonRecord<V>) {
        return writeRecord(value);
    } else {
        static_assert(sizeof(V) == 0, "no JSON form for this field type");
    }
}

// Where a value sits in the record ("UserCharacter[2].Level"), as a chain of steps
// on the stack: the text is made only for an error, so reading allocates nothing for
// the keys of a good record.
struct KeyPath {
    const KeyPath* parent = nullptr;  // none: the record itself
    const char* field = nullptr;      // a member's key; none: an element of the parent
    size_t index = 0;                 // the element's position

    bool isRecord() const { return parent == nullptr; }
    KeyPath member(const char* key) const { return {this, key, 0}; }
    KeyPath element(size_t i) const { return {this, nullptr, i}; }
    std::string text() const {
        if (!parent) return {};
        std::string before = parent->text();
        if (field) return before.empty() ? std::string(field) : before + "." + field;
        return before + "[" + std::to_string(index) + "]";
    }
};

// Reading: returns an empty string on success, else the message naming `path`.
template <class V>
std::string read(const ordered_json& j, V& out, const KeyPath& path);

inline std::string wrongType(const KeyPath& path, const char* expected, const ordered_json& j) {
    return "key \"" + path.text() + "\" must be " + expected + " but is " + typeName(j) +
           "; fix the value or leave the key out";
}
inline std::string outOfRange(const KeyPath& path) { return "key \"" + path.text() + "\" is out of range"; }

template <class I>
std::string readInteger(const ordered_json& j, I& out, const KeyPath& path) {
    using Limits = std::numeric_limits<I>;
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max())) return outOfRange(path);
        out = static_cast<I>(v);
        return {};
    }
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(Limits::min()) || v > static_cast<std::int64_t>(Limits::max()))
            return outOfRange(path);
        out = static_cast<I>(v);
        return {};
    }
    if (j.is_number_float()) {
        double v = j.get<double>();
        // 100.0 is the integer 100; 100.5 is not an integer at all.
        if (!std::isfinite(v) || v != std::trunc(v)) return wrongType(path, "a whole number", j);
        // max + 1 is exact in a double for every integer width, max itself may not be.
        if (v < static_cast<double>(Limits::min()) || v >= static_cast<double>(Limits::max()) + 1.0)
            return outOfRange(path);
        out = static_cast<I>(v);
        return {};
    }
    return wrongType(path, "an integer", j);
}

template <JsonRecord R>
std::string readRecord(const ordered_json& j, R& record, const KeyPath& path) {
    if (!j.is_object()) {
        if (path.isRecord()) return std::string("the text must be a JSON object but is ") + typeName(j);
        return wrongType(path, "an object", j);
    }
    std::string error;
    std::apply(
        [&](const auto&... f) {
            auto one = [&](const auto& fd) {
                if (!error.empty()) return;
                auto it = j.find(fd.name);
                if (it == j.end() || it->is_null()) return;  // absent: keep the default
                auto& value = record.*(fd.member);
                error = read(*it, value, path.member(fd.name));
                if constexpr (IsVector<std::remove_cvref_t<decltype(value)>>::value) {
                    if (error.empty() && fd.fixedLength) value.resize((defaultRecord<R>().*(fd.member)).size());
                }
            };
            (one(f), ...);
        },
        R::fields());
    return error;
}

template <class V>
std::string read(const ordered_json& j, V& out, const KeyPath& path) {
    if constexpr (std::is_same_v<V, bool>) {
        if (!j.is_boolean()) return wrongType(path, "true or false", j);
        out = j.get<bool>();
        return {};
    } else if constexpr (std::is_enum_v<V>) {
        std::underlying_type_t<V> raw{};
        std::string error = readInteger(j, raw, path);
        if (error.empty()) out = static_cast<V>(raw);
        return error;
    } else if constexpr (std::is_integral_v<V>) {
        return readInteger(j, out, path);
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!j.is_number()) return wrongType(path, "a number", j);
        const double v = j.get<double>();
        if (std::fabs(v) > static_cast<double>(std::numeric_limits<V>::max())) return outOfRange(path);
        out = static_cast<V>(v);
        return {};
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (!j.is_string()) return wrongType(path, "a string", j);
        out = j.get<std::string>();
        return {};
    } else if constexpr (IsVector<V>::value) {
        if (!j.is_array()) return wrongType(path, "an array", j);
        using E = typename V::value_type;
        V result;
        result.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            E element{};
            if (!j[i].is_null()) {
                std::string error = read(j[i], element, path.element(i));
                if (!error.empty()) return error;
            }
            result.push_back(std::move(element));
        }
        out = std::move(result);
        return {};
    } else if constexpr (IsShared<V>::value) {
        // A fresh object: the old one may be shared with another record.
        using E = typename V::element_type;
        auto fresh = std::make_shared<E>();
        std::string error = read(j, *fresh, path);
        if (error.empty()) out = std::move(fresh);
        return error;
    } else if constexpr (JsonRecord<V>) {
        return readRecord(j, out, path);
    } else {
        static_assert(sizeof(V) == 0, "no JSON form for this field type");
    }
}

std::string dumpCompact(const ordered_json& j);

}  // namespace json_detail

// The record as a JSON value (for embedding in a larger reply).
template <JsonRecord R>
ordered_json toJsonValue(const R& record) {
    return json_detail::writeRecord(record);
}

// The record's compact JSON text.
template <JsonRecord R>
std::string toJson(const R& record) {
    return json_detail::dumpCompact(json_detail::writeRecord(record));
}

// Reads a record from an already parsed value; absent keys keep R{}'s defaults.
template <JsonRecord R>
sb::Result<R> fromJsonValue(const ordered_json& j, std::string_view recordName) {
    R record{};
    std::string error = json_detail::readRecord(j, record, json_detail::KeyPath{});
    if (!error.empty()) return sb::Error{std::string(recordName) + ": " + error};
    return record;
}

// Parses `text` as the JSON form of R. Malformed text or a wrongly typed value is an
// error naming the record and key; it never throws.
template <JsonRecord R>
sb::Result<R> fromJson(std::string_view text, std::string_view recordName = "record") {
    ordered_json j = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded())
        return sb::Error{std::string(recordName) + ": the text is not valid JSON; send the record's JSON object"};
    return fromJsonValue<R>(j, recordName);
}

}  // namespace game

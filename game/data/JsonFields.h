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

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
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

// Records nest a few levels; outside text may nest thousands, which the JSON tree
// copies recursively (a deep value before another key), deep enough to exhaust a
// thread's stack. Reading refuses such text.
inline constexpr size_t kMaxJsonNesting = 256;

namespace json_detail {
// How deeply the text's arrays and objects nest (brackets inside strings not counted).
inline size_t nestingDepth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}
}  // namespace json_detail

// Parses `text` as the JSON form of R. Malformed text, text nesting deeper than
// kMaxJsonNesting or a wrongly typed value is an error naming the record (and key);
// it never throws.
template <JsonRecord R>
sb::Result<R> fromJson(std::string_view text, std::string_view recordName = "record") {
    if (json_detail::nestingDepth(text) > kMaxJsonNesting) {
        return sb::Error{std::string(recordName) + ": the text nests arrays or objects deeper than " +
                         std::to_string(kMaxJsonNesting) + " levels; send the record's JSON object"};
    }
    ordered_json j = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded())
        return sb::Error{std::string(recordName) + ": the text is not valid JSON; send the record's JSON object"};
    return fromJsonValue<R>(j, recordName);
}

namespace json_detail {

// Reading straight from the parser's events into the record, driven by the same field
// lists and the same rules as `read` above, with no JSON tree in between. A frame is a
// container being filled: a record's object or a list's array. Any event these rules
// refuse ends the pass; the caller then reads the text the tree way, so errors (and
// the rare texts this pass leaves to it, such as a key given twice) come out alike.
struct SaxScalar {
    enum Kind { Null, Bool, Int, Unsigned, Float, String } kind = Null;
    bool b = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    const std::string* s = nullptr;
};

class SaxFrames;

struct SaxFrame {
    virtual ~SaxFrame() = default;
    virtual bool key(const std::string&) { return false; }
    virtual bool scalar(const SaxScalar& v) = 0;
    // A container value for the next slot: pushes its frame (or asks to skip it).
    virtual bool open(bool object, SaxFrames& frames) = 0;
    virtual void close() {}
};

class SaxFrames {
public:
    static constexpr size_t kDepth = 16;     // far deeper than any record nests
    static constexpr size_t kFrameBytes = 48;

    template <class F, class... A>
    bool push(A&&... args) {
        static_assert(sizeof(F) <= kFrameBytes && alignof(F) <= alignof(std::max_align_t));
        if (m_top == kDepth) return false;
        m_frames[m_top] = new (m_storage[m_top].bytes) F(std::forward<A>(args)...);
        ++m_top;
        return true;
    }
    void pop() {
        --m_top;
        m_frames[m_top]->close();
        m_frames[m_top]->~SaxFrame();
    }
    SaxFrame* top() const { return m_top ? m_frames[m_top - 1] : nullptr; }
    size_t size() const { return m_top; }
    ~SaxFrames() {
        while (m_top) {
            --m_top;
            m_frames[m_top]->~SaxFrame();
        }
    }
    size_t skipping = 0;  // depth inside a value whose key the record does not have

private:
    struct alignas(std::max_align_t) Slot {
        unsigned char bytes[kFrameBytes];
    };
    Slot m_storage[kDepth];
    SaxFrame* m_frames[kDepth] = {};
    size_t m_top = 0;
};

template <class I>
bool saxInteger(I& out, const SaxScalar& v) {
    using Limits = std::numeric_limits<I>;
    if (v.kind == SaxScalar::Unsigned) {
        if (v.u > static_cast<std::uint64_t>(Limits::max())) return false;
        out = static_cast<I>(v.u);
        return true;
    }
    if (v.kind == SaxScalar::Int) {
        if (v.i < static_cast<std::int64_t>(Limits::min()) || v.i > static_cast<std::int64_t>(Limits::max()))
            return false;
        out = static_cast<I>(v.i);
        return true;
    }
    if (v.kind == SaxScalar::Float) {
        if (!std::isfinite(v.d) || v.d != std::trunc(v.d)) return false;
        if (v.d < static_cast<double>(Limits::min()) || v.d >= static_cast<double>(Limits::max()) + 1.0) return false;
        out = static_cast<I>(v.d);
        return true;
    }
    return false;
}

// A scalar value into a slot of type V (never null: the frames handle null).
template <class V>
bool saxScalar(V& out, const SaxScalar& v) {
    if constexpr (std::is_same_v<V, bool>) {
        if (v.kind != SaxScalar::Bool) return false;
        out = v.b;
        return true;
    } else if constexpr (std::is_enum_v<V>) {
        std::underlying_type_t<V> raw{};
        if (!saxInteger(raw, v)) return false;
        out = static_cast<V>(raw);
        return true;
    } else if constexpr (std::is_integral_v<V>) {
        return saxInteger(out, v);
    } else if constexpr (std::is_floating_point_v<V>) {
        double d = 0;
        if (v.kind == SaxScalar::Float) {
            d = v.d;
        } else if (v.kind == SaxScalar::Int) {
            d = static_cast<double>(v.i);
        } else if (v.kind == SaxScalar::Unsigned) {
            d = static_cast<double>(v.u);
        } else {
            return false;
        }
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<V>::max())) return false;
        out = static_cast<V>(d);
        return true;
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (v.kind != SaxScalar::String) return false;
        out = *v.s;
        return true;
    } else {
        return false;  // a list or record given a scalar
    }
}

template <class V>
bool saxOpen(V& out, bool object, SaxFrames& frames, size_t fixedLength);

template <class V>
struct SaxList final : SaxFrame {
    using E = typename V::value_type;
    V& out;
    size_t fixedLength;  // SIZE_MAX: the list keeps the length it was given
    SaxList(V& o, size_t fixed) : out(o), fixedLength(fixed) { out.clear(); }
    bool scalar(const SaxScalar& v) override {
        E element{};
        if (v.kind != SaxScalar::Null && !saxScalar(element, v)) return false;
        out.push_back(std::move(element));
        return true;
    }
    bool open(bool object, SaxFrames& frames) override {
        if constexpr (std::is_same_v<E, bool>) {
            return false;
        } else {
            out.emplace_back();
            return saxOpen(out.back(), object, frames, SIZE_MAX);
        }
    }
    void close() override {
        if (fixedLength != SIZE_MAX) out.resize(fixedLength);
    }
};

template <JsonRecord R>
struct SaxRecord final : SaxFrame {
    static constexpr size_t kFields = std::tuple_size_v<decltype(R::fields())>;
    static_assert(kFields <= 64, "a record of more than 64 fields needs a wider key mask");
    R& record;
    int current = -1;      // field of the next value; -1: a key the record does not have
    std::uint64_t seen = 0;
    explicit SaxRecord(R& r) : record(r) {}

    // Calls fn(field) for field number `index` of the list.
    template <class Fn>
    static bool withField(int index, Fn&& fn) {
        return std::apply(
            [&](const auto&... f) {
                int at = 0;
                bool result = false;
                ((at++ == index ? (result = fn(f), true) : false) || ...);
                return result;
            },
            R::fields());
    }
    bool key(const std::string& name) override {
        current = -1;
        std::apply(
            [&](const auto&... f) {
                int at = 0;
                ((name == f.name ? (current = at, true) : (++at, false)) || ...);
            },
            R::fields());
        if (current < 0) return true;
        const std::uint64_t bit = std::uint64_t{1} << current;
        if (seen & bit) return false;  // a key given twice: the tree keeps the last, left to it
        seen |= bit;
        return true;
    }
    bool scalar(const SaxScalar& v) override {
        if (current < 0 || v.kind == SaxScalar::Null) return true;  // unknown key, or keep the default
        return withField(current, [&](const auto& f) { return saxScalar(record.*(f.member), v); });
    }
    bool open(bool object, SaxFrames& frames) override {
        if (current < 0) {
            frames.skipping = 1;
            return true;
        }
        return withField(current, [&](const auto& f) {
            auto& value = record.*(f.member);
            size_t fixed = SIZE_MAX;
            if constexpr (IsVector<std::remove_cvref_t<decltype(value)>>::value) {
                if (f.fixedLength) fixed = (defaultRecord<R>().*(f.member)).size();
            }
            return saxOpen(value, object, frames, fixed);
        });
    }
};

template <class V>
bool saxOpen(V& out, bool object, SaxFrames& frames, size_t fixedLength) {
    if constexpr (IsVector<V>::value) {
        return !object && frames.push<SaxList<V>>(out, fixedLength);
    } else if constexpr (IsShared<V>::value) {
        using E = typename V::element_type;
        out = std::make_shared<E>();  // a fresh object: the old one may be shared
        return saxOpen(*out, object, frames, fixedLength);
    } else if constexpr (JsonRecord<V>) {
        return object && frames.push<SaxRecord<V>>(out);
    } else {
        return false;  // a scalar slot given a container
    }
}

template <JsonRecord R>
class SaxReader {
public:
    using string_t = ordered_json::string_t;
    explicit SaxReader(R& record) : m_record(record) {}

    bool null() { return value({}); }
    bool boolean(bool b) {
        SaxScalar v;
        v.kind = SaxScalar::Bool;
        v.b = b;
        return value(v);
    }
    bool number_integer(std::int64_t i) {
        SaxScalar v;
        v.kind = SaxScalar::Int;
        v.i = i;
        return value(v);
    }
    bool number_unsigned(std::uint64_t u) {
        SaxScalar v;
        v.kind = SaxScalar::Unsigned;
        v.u = u;
        return value(v);
    }
    bool number_float(double d, const string_t&) {
        SaxScalar v;
        v.kind = SaxScalar::Float;
        v.d = d;
        return value(v);
    }
    bool string(string_t& s) {
        SaxScalar v;
        v.kind = SaxScalar::String;
        v.s = &s;
        return value(v);
    }
    bool binary(ordered_json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        if (m_frames.skipping) return true;
        return m_frames.top()->key(name);
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }
    bool finished() const { return m_started && m_frames.size() == 0; }

private:
    bool value(const SaxScalar& v) {
        if (m_frames.skipping) return true;
        SaxFrame* top = m_frames.top();
        return top && top->scalar(v);
    }
    bool open(bool object) {
        if (m_frames.skipping) {
            ++m_frames.skipping;
            return true;
        }
        if (!m_started) {
            m_started = true;
            return object && m_frames.push<SaxRecord<R>>(m_record);
        }
        SaxFrame* top = m_frames.top();
        return top && top->open(object, m_frames);
    }
    bool close() {
        if (m_frames.skipping) {
            --m_frames.skipping;
            return true;
        }
        m_frames.pop();
        return true;
    }

    R& m_record;
    SaxFrames m_frames;
    bool m_started = false;
};

// A strict reader of JSON as records are written: strings of ASCII with the short
// escapes, numbers, the three literals, objects and arrays. It gives a handler the
// events the full parser would give for the same text. Whatever lies outside that
// subset, valid JSON or not (a \u escape, bytes beyond ASCII, a byte-order mark, an
// integer past 64 bits, a float that overflows or underflows, nesting deeper than 256),
// stops it with false, and the text goes to the full parser.
template <class Handler>
class CompactJsonReader {
public:
    CompactJsonReader(std::string_view text, Handler& handler)
        : m_p(text.data()), m_end(text.data() + text.size()), m_handler(handler) {}

    bool run() {
        skipSpace();
        if (!value(0)) return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    static constexpr int kMaxDepth = 256;  // kMaxJsonNesting
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    bool literal(std::string_view word) {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word) return false;
        m_p += word.size();
        return true;
    }
    bool text() {  // at the opening quote; into m_text
        ++m_p;
        m_text.clear();
        const char* run = m_p;
        while (m_p != m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                m_text.append(run, m_p);
                ++m_p;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c == '\\') {
                m_text.append(run, m_p);
                if (++m_p == m_end) return false;
                switch (*m_p) {
                    case '"': m_text += '"'; break;
                    case '\\': m_text += '\\'; break;
                    case '/': m_text += '/'; break;
                    case 'b': m_text += '\b'; break;
                    case 'f': m_text += '\f'; break;
                    case 'n': m_text += '\n'; break;
                    case 'r': m_text += '\r'; break;
                    case 't': m_text += '\t'; break;
                    default: return false;
                }
                run = ++m_p;
                continue;
            }
            ++m_p;
        }
        return false;
    }
    bool number() {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative) ++m_p;
        if (m_p == m_end) return false;
        if (*m_p == '0') {
            ++m_p;
        } else if (digit(*m_p)) {
            while (m_p != m_end && digit(*m_p)) ++m_p;
        } else {
            return false;
        }
        bool isFloat = false;
        if (m_p != m_end && *m_p == '.') {
            if (++m_p == m_end || !digit(*m_p)) return false;
            while (m_p != m_end && digit(*m_p)) ++m_p;
            isFloat = true;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p == m_end || !digit(*m_p)) return false;
            while (m_p != m_end && digit(*m_p)) ++m_p;
            isFloat = true;
        }
        if (isFloat) {
            double d = 0;
            auto [at, ec] = std::from_chars(start, m_p, d);
            if (ec != std::errc{} || at != m_p || !std::isfinite(d)) return false;
            return m_handler.number_float(d, m_text);
        }
        if (negative) {
            std::int64_t i = 0;
            auto [at, ec] = std::from_chars(start, m_p, i);
            return ec == std::errc{} && at == m_p && m_handler.number_integer(i);
        }
        std::uint64_t u = 0;
        auto [at, ec] = std::from_chars(start, m_p, u);
        return ec == std::errc{} && at == m_p && m_handler.number_unsigned(u);
    }
    bool value(int depth) {
        if (m_p == m_end) return false;
        switch (*m_p) {
            case '{': {
                if (depth >= kMaxDepth || !m_handler.start_object(static_cast<std::size_t>(-1))) return false;
                ++m_p;
                skipSpace();
                if (m_p != m_end && *m_p == '}') {
                    ++m_p;
                    return m_handler.end_object();
                }
                for (;;) {
                    skipSpace();
                    if (m_p == m_end || *m_p != '"' || !text() || !m_handler.key(m_text)) return false;
                    skipSpace();
                    if (m_p == m_end || *m_p != ':') return false;
                    ++m_p;
                    skipSpace();
                    if (!value(depth + 1)) return false;
                    skipSpace();
                    if (m_p == m_end) return false;
                    if (*m_p == ',') {
                        ++m_p;
                        continue;
                    }
                    if (*m_p != '}') return false;
                    ++m_p;
                    return m_handler.end_object();
                }
            }
            case '[': {
                if (depth >= kMaxDepth || !m_handler.start_array(static_cast<std::size_t>(-1))) return false;
                ++m_p;
                skipSpace();
                if (m_p != m_end && *m_p == ']') {
                    ++m_p;
                    return m_handler.end_array();
                }
                for (;;) {
                    skipSpace();
                    if (!value(depth + 1)) return false;
                    skipSpace();
                    if (m_p == m_end) return false;
                    if (*m_p == ',') {
                        ++m_p;
                        continue;
                    }
                    if (*m_p != ']') return false;
                    ++m_p;
                    return m_handler.end_array();
                }
            }
            case '"': return text() && m_handler.string(m_text);
            case 't': return literal("true") && m_handler.boolean(true);
            case 'f': return literal("false") && m_handler.boolean(false);
            case 'n': return literal("null") && m_handler.null();
            default: return number();
        }
    }

    const char* m_p;
    const char* m_end;
    Handler& m_handler;
    std::string m_text;  // the last string or key read
};

// The one pass alone: true when it read the record; false when it leaves the text to
// the tree reading (malformed, wrongly typed, a key twice, outside the compact
// reader's subset), `record` then undefined.
template <JsonRecord R>
bool readStreamed(std::string_view text, R& record) {
    SaxReader<R> reader(record);
    return CompactJsonReader<SaxReader<R>>(text, reader).run() && reader.finished();
}


}  // namespace json_detail


// The same as fromJson, in one pass over the text without building a JSON tree:
// for the hot paths that read outside records (the server's checks of posted
// records). Every text gives the record, or the error, that fromJson gives.
template <JsonRecord R>
sb::Result<R> fromJsonStreamed(std::string_view text, std::string_view recordName = "record") {
    R record{};
    if (json_detail::readStreamed(text, record)) return record;
    return fromJson<R>(text, recordName);
}

}  // namespace game

/*
 * Turns a tree of Node values into a .NET binary serialisation stream and parses such a stream
 * back into a Graph of objects keyed by id. StreamWriter emits the root first and queues each
 * object that is referred to, so nested objects follow as later records and are linked by id.
 * StreamReader walks the records from the front, recursing where a record sits inside another, and
 * leaves references as ids that are checked once the end record is reached. Its parsing methods
 * return false on failure, and the first message recorded becomes the error that read() returns.
 * Class layouts are stored under the id of the record that declared them, so later records of the
 * same class carry only that id and their values.
 */
#include "game/data/Nrbf.h"

#include <cassert>
#include <cstring>
#include <deque>
#include <limits>
#include <set>
#include <unordered_map>

namespace game::nrbf {

namespace {

// Record types of the format.
enum Record : std::uint8_t {
    // These numbers are the leading byte of each record in the stream, used by both the writer and
    // the reader, so changing one breaks data that has already been written.
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

// ---- writing -------------------------------------------------------------------

class ByteWriter {
public:
    void u8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    // Shifting the low byte out first gives little-endian output whatever the byte order of the
    // host: 258 becomes 02 01 00 00.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // memcpy takes the bit pattern of the float unchanged; a cast to an integer would convert the
    // number instead and lose the fraction.
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    // LengthPrefixedString: the UTF-8 byte count in 7-bit groups, then the bytes.
    void text(std::string_view s) {
        assert(s.size() <= static_cast<size_t>(std::numeric_limits<std::int32_t>::max()));
        std::uint32_t n = static_cast<std::uint32_t>(s.size());
        // Each pass emits the low seven bits and sets the top bit to say that more follow. For 300
        // the first byte is 44 with the top bit set, AC, and the remaining 2 goes out as the last
        // byte, giving AC 02. A length of 0 skips the loop and still writes one zero byte.
        while (n >= 0x80) {
            u8(static_cast<std::uint8_t>((n & 0x7F) | 0x80));
            n >>= 7;
        }
        u8(static_cast<std::uint8_t>(n));
        m_out.append(s);
    }
    // Moves the buffer out, so the writer is finished once this has been called.
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Writes one stream from one root and is used for a single run(), since the ids, the table of
// known classes and the output buffer all carry state. Ids come from one counter shared by
// objects, strings and the library, which keeps them distinct. The queue holds plain pointers, so
// the node tree has to stay alive and unchanged until run() returns.
class StreamWriter {
public:
    explicit StreamWriter(std::string_view library) : m_library(library) {}

    std::string run(const Node& root) {
        // The root takes id 1 and the library id 2, so the first nested object or string gets 3.
        // The header needs the root id before the root has been written, which is why it is
        // reserved here.
        const std::int32_t rootId = m_nextId++;
        m_libraryId = m_nextId++;
        m_out.u8(SerializedStreamHeader);
        m_out.i32(rootId);
        m_out.i32(-1);  // header id
        m_out.i32(1);   // major version
        m_out.i32(0);   // minor version
        m_out.u8(BinaryLibrary);
        m_out.i32(m_libraryId);
        m_out.text(m_library);

        // Writing a node can append to the queue, so the loop runs until nothing new turns up.
        // Objects come out breadth first and a deep tree costs no call depth here. The nodes must
        // not form a cycle, because each reference queues its target again and the queue would
        // never empty.
        writeNode(root, rootId);
        while (!m_pending.empty()) {
            // The pair is copied before the pop, because writeNode() may push to the queue and the
            // popped entry no longer exists.
            auto [node, id] = m_pending.front();
            m_pending.pop_front();
            writeNode(*node, id);
        }
        m_out.u8(MessageEnd);
        return m_out.take();
    }

private:
    void primitive(PrimitiveType type, const Primitive& value) {
        // Two conversions are kept because a single one would lose data: an Int64 above 2^53 does
        // not survive a trip through double, while a Single or Double sent through an integer
        // would drop its fraction.
        auto asDouble = [](const Primitive& v) { return std::visit([](auto x) { return static_cast<double>(x); }, v); };
        auto asInt = [](const Primitive& v) { return std::visit([](auto x) { return static_cast<std::int64_t>(x); }, v); };
        switch (type) {
            case PrimitiveType::Boolean: m_out.u8(asInt(value) != 0 ? 1 : 0); break;
            case PrimitiveType::Int32: m_out.i32(static_cast<std::int32_t>(asInt(value))); break;
            case PrimitiveType::Int64: m_out.u64(static_cast<std::uint64_t>(asInt(value))); break;
            case PrimitiveType::Single: m_out.f32(static_cast<float>(asDouble(value))); break;
            case PrimitiveType::Double: m_out.f64(asDouble(value)); break;
            default: assert(false && "the writer handles Boolean, Int32, Int64, Single and Double"); break;
        }
    }

    // Writes only the id; the object itself follows later from the queue, so the reader meets the
    // reference before its target. Each call hands out a new id, so a node reached by two paths is
    // written twice. A null pointer becomes a null record and uses up no id.
    void reference(const Node* node) {
        if (!node) {
            m_out.u8(ObjectNull);
            return;
        }
        const std::int32_t id = m_nextId++;
        m_out.u8(MemberReference);
        m_out.i32(id);
        m_pending.emplace_back(node, id);
    }

    // A string in place: its own record with an id of its own.
    void string(std::string_view s) {
        m_out.u8(BinaryObjectString);
        m_out.i32(m_nextId++);
        m_out.text(s);
    }

    void writeNode(const Node& node, std::int32_t id) {
        switch (node.kind) {
            case Node::Kind::Class:
            case Node::Kind::SystemClass: writeClass(node, id); break;
            case Node::Kind::PrimitiveArray:
                // Elements follow as bare values with no record byte of their own, so the type
                // byte is what lets the reader know their width. Three Int32 values take 1 + 4 + 4
                // + 1 + 12 = 22 bytes.
                m_out.u8(ArraySinglePrimitive);
                m_out.i32(id);
                m_out.i32(static_cast<std::int32_t>(node.elements.size()));
                m_out.u8(static_cast<std::uint8_t>(node.primitive));
                for (const auto& e : node.elements) primitive(node.primitive, e);
                break;
            case Node::Kind::StringArray:
                m_out.u8(ArraySingleString);
                m_out.i32(id);
                m_out.i32(static_cast<std::int32_t>(node.strings.size()));
                for (const auto& s : node.strings) string(s);
                break;
            case Node::Kind::ClassArray:
                m_out.u8(BinaryArray);
                m_out.i32(id);
                m_out.u8(0);  // single dimension, zero based
                m_out.i32(1);
                m_out.i32(static_cast<std::int32_t>(node.items.size()));
                // The element type is followed by the class name and the library id, the same
                // extra data that a Class member has in writeClass(). Null items are written as
                // one null record each, so the record count equals the array length.
                m_out.u8(static_cast<std::uint8_t>(BinaryType::Class));
                m_out.text(node.typeName);
                m_out.i32(m_libraryId);
                for (const auto& item : node.items) reference(item.get());
                break;
        }
    }

    // The first node of a class writes the full layout and later ones only refer to it by id.
    // Nodes that share a type name must therefore have the same members, with the same types, in
    // the same order, because the reader decodes the later ones by the first layout.
    void writeClass(const Node& node, std::int32_t id) {
        const bool system = node.kind == Node::Kind::SystemClass;
        auto known = m_metadata.find(node.typeName);
        if (known != m_metadata.end()) {
            m_out.u8(ClassWithId);
            m_out.i32(id);
            m_out.i32(known->second);
        } else {
            m_metadata.emplace(node.typeName, id);
            m_out.u8(system ? SystemClassWithMembersAndTypes : ClassWithMembersAndTypes);
            m_out.i32(id);
            m_out.text(node.typeName);
            m_out.i32(static_cast<std::int32_t>(node.members.size()));
            // Three separate passes are needed: the format holds all names, then all type bytes,
            // then the extra type data, rather than one group per member. The reader's
            // classWithTypes() reads them in this same order.
            for (const auto& m : node.members) m_out.text(m.name);
            for (const auto& m : node.members) m_out.u8(static_cast<std::uint8_t>(m.type));
            for (const auto& m : node.members) {
                switch (m.type) {
                    case BinaryType::Primitive:
                    case BinaryType::PrimitiveArray: m_out.u8(static_cast<std::uint8_t>(m.primitive)); break;
                    case BinaryType::SystemClass: m_out.text(m.typeName); break;
                    case BinaryType::Class:
                        m_out.text(m.typeName);
                        m_out.i32(m_libraryId);
                        break;
                    // String, object and other array types carry no extra data, so nothing may be
                    // written for them here or the reader would lose its place.
                    default: break;
                }
            }
            if (!system) m_out.i32(m_libraryId);
        }
        // Values follow in declaration order. Primitives go out without a record byte because the
        // layout already gives their type, strings are written in place as a record, and
        // everything else becomes a reference or a null.
        for (const auto& m : node.members) {
            if (m.type == BinaryType::Primitive)
                primitive(m.primitive, m.value);
            else if (m.type == BinaryType::String)
                string(m.text);
            else
                reference(m.object.get());
        }
    }

    ByteWriter m_out;
    std::string m_library;
    std::int32_t m_nextId = 1;
    std::int32_t m_libraryId = 0;
    std::unordered_map<std::string, std::int32_t> m_metadata;  // class name -> id of its first record
    // Objects whose id has already been written in a reference but whose record is still to come.
    std::deque<std::pair<const Node*, std::int32_t>> m_pending;
};

// ---- reading -------------------------------------------------------------------

struct ClassMeta {
    // The layout of a class as its first record declared it. The vectors run in parallel: index i
    // in names, types and primitives describes the same member, and primitives holds Null as a
    // filler where the member is not a primitive.
    std::string name;
    std::string library;
    std::vector<std::string> names;
    std::vector<BinaryType> types;
    std::vector<PrimitiveType> primitives;  // for Primitive members
};

// Parses one stream in one run(). The low-level readers advance m_pos only after checking the
// bytes left, and the methods above them stop at the first false. Records inside members and
// elements recurse through valueRecord() and objectRecord(), with depth passed along to limit the
// call stack. Objects land in m_graph under their ids.
class StreamReader {
public:
    explicit StreamReader(std::string_view bytes) : m_bytes(bytes) {}

    sb::Result<Graph> run() {
        // The graph is handed over only when the whole stream has parsed, so a caller never gets a
        // half-filled one.
        if (!parse()) return sb::Error{m_error};
        return std::move(m_graph);
    }

private:
    bool fail(std::string what) {
        // Keeps the first message, which is closest to the cause. The position is the start of the
        // current top-level record, not the exact byte, because only parse() moves m_recordStart.
        // Returning false lets callers write "return fail(...)".
        if (m_error.empty()) m_error = what + " at byte " + std::to_string(m_recordStart);
        return false;
    }
    size_t remaining() const { return m_bytes.size() - m_pos; }

    bool bytes(size_t n, const char*& out) {
        // Compared against the bytes left rather than as m_pos + n, which could wrap for a huge n.
        // It also keeps m_pos at or below the size, on which remaining() depends.
        if (n > remaining()) return fail("the data ends inside a record");
        out = m_bytes.data() + m_pos;
        m_pos += n;
        return true;
    }
    bool u8(std::uint8_t& v) {
        const char* p = nullptr;
        if (!bytes(1, p)) return false;
        v = static_cast<std::uint8_t>(*p);
        return true;
    }
    bool le(size_t n, std::uint64_t& v) {
        const char* p = nullptr;
        if (!bytes(n, p)) return false;
        v = 0;
        for (size_t i = 0; i < n; ++i) v |= std::uint64_t(static_cast<std::uint8_t>(p[i])) << (8 * i);
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint64_t raw;
        if (!le(4, raw)) return false;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return true;
    }
    // Reads a length that must lie between 0 and limit. The sign is tested first because a
    // negative value cast to size_t would become huge.
    bool count(std::int32_t& v, size_t limit, const char* what) {
        if (!i32(v)) return false;
        if (v < 0 || static_cast<size_t>(v) > limit) return fail(std::string("impossible ") + what + " " + std::to_string(v));
        return true;
    }
    bool text(std::string& out) {
        std::uint32_t n = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b;
            if (!u8(b)) return false;
            // A fifth byte has room for only three more bits, so any higher bit, including the one
            // that says more bytes follow, is refused. This ends the loop after at most five bytes
            // and caps the length at 2^31 - 1.
            if (shift == 28 && (b & 0xF8) != 0) return fail("string length out of range");
            n |= std::uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        const char* p = nullptr;
        if (!bytes(n, p)) return false;
        out.assign(p, n);
        return true;
    }
    // Must run before the id is used to index m_graph.objects, since that indexing creates an
    // entry and the id would then look used.
    bool newId(std::int32_t id) {
        if (id <= 0) return fail("object id " + std::to_string(id) + " is not positive");
        if (m_graph.objects.count(id)) return fail("object id " + std::to_string(id) + " is used twice");
        return true;
    }
    bool primitiveType(PrimitiveType& out) {
        std::uint8_t raw;
        if (!u8(raw)) return false;
        if (raw < 1 || raw > 16 || raw == 4) return fail("unknown primitive type " + std::to_string(raw));
        out = static_cast<PrimitiveType>(raw);
        return true;
    }

    // Reads a bare value and widens it: signed integers become int64, unsigned ones uint64, and
    // Single becomes double, so users of the graph handle few cases. DateTime and TimeSpan stay as
    // their raw 64 bits, and Decimal stays as text, which keeps its digits exact.
    bool primitive(PrimitiveType type, Value& out) {
        std::uint64_t raw;
        switch (type) {
            case PrimitiveType::Boolean:
                if (!le(1, raw)) return false;
                if (raw > 1) return fail("a Boolean holds " + std::to_string(raw));
                out = raw == 1;
                return true;
            case PrimitiveType::Byte: if (!le(1, raw)) return false; out = std::uint64_t(raw); return true;
            // The narrow cast restores the sign before widening: a raw 255 becomes -1, whereas a
            // direct cast to int64 would give 255.
            case PrimitiveType::SByte: if (!le(1, raw)) return false; out = std::int64_t(std::int8_t(raw)); return true;
            case PrimitiveType::Int16: if (!le(2, raw)) return false; out = std::int64_t(std::int16_t(raw)); return true;
            case PrimitiveType::UInt16: if (!le(2, raw)) return false; out = std::uint64_t(raw); return true;
            case PrimitiveType::Int32: if (!le(4, raw)) return false; out = std::int64_t(std::int32_t(raw)); return true;
            case PrimitiveType::UInt32: if (!le(4, raw)) return false; out = std::uint64_t(raw); return true;
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: if (!le(8, raw)) return false; out = std::int64_t(raw); return true;
            case PrimitiveType::UInt64: if (!le(8, raw)) return false; out = std::uint64_t(raw); return true;
            case PrimitiveType::Single: {
                if (!le(4, raw)) return false;
                std::uint32_t bits = static_cast<std::uint32_t>(raw);
                float f;
                std::memcpy(&f, &bits, 4);
                out = static_cast<double>(f);
                return true;
            }
            case PrimitiveType::Double: {
                if (!le(8, raw)) return false;
                double d;
                std::memcpy(&d, &raw, 8);
                out = d;
                return true;
            }
            case PrimitiveType::Char: {  // one UTF-8 encoded character
                std::uint8_t lead;
                if (!u8(lead)) return false;
                // The lead byte tells how many bytes follow: E2 shifted right by four is 14, so
                // two more are read. 4 marks a byte that cannot start a character, such as 80.
                size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 4;
                if (extra == 4) return fail("a Char is not UTF-8");
                const char* p = nullptr;
                if (!bytes(extra, p)) return false;
                out = std::string(1, static_cast<char>(lead)) + std::string(p, extra);
                return true;
            }
            case PrimitiveType::Decimal: {
                std::string s;
                if (!text(s)) return false;
                out = std::move(s);
                return true;
            }
            default: return fail("primitive type " + std::to_string(int(type)) + " cannot hold a value");
        }
    }

    // Smallest encoded size of one element, so a length can be checked against the bytes.
    static size_t minimumSize(PrimitiveType type) {
        // The default of 1 covers the one-byte types as well as Char, which takes one to four
        // bytes, and Decimal, which has at least its length byte.
        switch (type) {
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16: return 2;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single: return 4;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: return 8;
            default: return 1;
        }
    }

    bool library() {
        std::int32_t id;
        std::string name;
        if (!i32(id) || !text(name)) return false;
        if (id <= 0) return fail("library id " + std::to_string(id) + " is not positive");
        if (!m_libraries.emplace(id, std::move(name)).second) return fail("library id " + std::to_string(id) + " is used twice");
        return true;
    }
    // The library must have been declared earlier in the stream, so declarations are read wherever
    // they may appear: between top-level records and ahead of nested ones.
    bool libraryRef(std::string& name) {
        std::int32_t id;
        if (!i32(id)) return false;
        auto it = m_libraries.find(id);
        if (it == m_libraries.end()) return fail("library " + std::to_string(id) + " was not declared before use");
        name = it->second;
        return true;
    }

    // A value in a member or element position that is written as a record. `nullRun`
    // (arrays only) receives the count of a multiple-null record.
    bool valueRecord(int depth, Value& out, size_t* nullRun) {
        if (depth > kMaxNesting) return fail("objects nest too deeply");
        std::uint8_t type;
        if (!u8(type)) return false;
        while (type == BinaryLibrary) {  // a library may precede the record that first uses it
            if (!library() || !u8(type)) return false;
        }
        switch (type) {
            case MemberReference: {
                std::int32_t id;
                if (!i32(id)) return false;
                if (id <= 0) return fail("reference to id " + std::to_string(id));
                // The target may come later in the stream, so it cannot be looked up yet; parse()
                // checks all collected ids at the end.
                m_refs.insert(id);
                out = Ref{id};
                return true;
            }
            // nullRun is left alone, so elements() still sees 0 and adds this as one value.
            case ObjectNull: out = Null{}; return true;
            case ObjectNullMultiple256:
            case ObjectNullMultiple: {
                if (!nullRun) return fail("a run of nulls outside an array");
                std::uint64_t n;
                if (!le(type == ObjectNullMultiple256 ? 1 : 4, n)) return false;
                // A run of zero has to be refused, because elements() takes 0 to mean a single
                // ordinary value and would add one null.
                if (n == 0 || n > kMaxArrayLength) return fail("impossible run of " + std::to_string(n) + " nulls");
                *nullRun = static_cast<size_t>(n);
                out = Null{};
                return true;
            }
            case MemberPrimitiveTyped: {
                PrimitiveType p;
                return primitiveType(p) && primitive(p, out);
            }
            default: {
                std::int32_t id = 0;
                if (!objectRecord(type, depth, id)) return false;
                // The string also stays in the graph under its own id, so a later reference to it
                // still resolves; the member gets a copy.
                if (type == BinaryObjectString)
                    out = m_graph.objects[id].values.front();  // a string in place reads as the string
                else
                    out = Ref{id};
                return true;
            }
        }
    }

    // Every member and element read counts against one budget, so a small file cannot
    // claim a huge graph through runs of nulls or many empty-looking arrays.
    bool spend(size_t n) {
        // Written as a subtraction so that a large n cannot wrap the sum. It does not go below
        // zero, since m_values grows only after this test passes.
        if (n > kMaxValues - m_values) return fail("more values than any save holds");
        m_values += n;
        return true;
    }

    // Fills an array whose elements are records. The full length is charged before memory is
    // reserved, so runs of nulls cost nothing further. With length 5, a string, a run of 3 and a
    // reference take the size to 1, 4 and 5, and the loop ends; a run of 5 after the string would
    // fail, as only 4 places are left.
    bool elements(int depth, size_t length, std::vector<Value>& out) {
        if (!spend(length)) return false;
        out.reserve(length);
        while (out.size() < length) {
            Value v;
            size_t run = 0;
            if (!valueRecord(depth + 1, v, &run)) return false;
            if (run > 0) {
                if (run > length - out.size()) return fail("a run of nulls overflows its array");
                out.insert(out.end(), run, Null{});
            } else {
                out.push_back(std::move(v));
            }
        }
        return true;
    }

    // Reads the values in layout order. Bare primitives have no record byte, so the layout decides
    // which reader to call, and a wrong choice would shift everything after it. Passing nullptr
    // for the run makes a multiple-null record an error here.
    bool classValues(const ClassMeta& meta, int depth, Object& obj) {
        obj.kind = Object::Kind::Class;
        obj.typeName = meta.name;
        obj.library = meta.library;
        obj.memberNames = meta.names;
        if (!spend(meta.names.size())) return false;
        obj.values.resize(meta.names.size());
        for (size_t i = 0; i < meta.names.size(); ++i) {
            bool ok = meta.types[i] == BinaryType::Primitive ? primitive(meta.primitives[i], obj.values[i])
                                                             : valueRecord(depth + 1, obj.values[i], nullptr);
            if (!ok) return false;
        }
        return true;
    }

    bool classWithTypes(bool system, int depth, std::int32_t& id) {
        ClassMeta meta;
        std::int32_t n;
        if (!i32(id) || !newId(id) || !text(meta.name)) return false;
        // Each member name takes at least its length byte, so a count above the bytes left cannot
        // be true; checking this stops a false count from sizing the vectors.
        if (!count(n, std::min(kMaxMembers, remaining()), "member count")) return false;
        meta.names.resize(n);
        meta.types.resize(n);
        meta.primitives.resize(n, PrimitiveType::Null);
        for (auto& name : meta.names)
            if (!text(name)) return false;
        for (auto& t : meta.types) {
            std::uint8_t raw;
            if (!u8(raw)) return false;
            if (raw > 7) return fail("unknown member type " + std::to_string(raw));
            t = static_cast<BinaryType>(raw);
        }
        for (std::int32_t i = 0; i < n; ++i) {
            // Names and element types in this section are read to move past them and then dropped,
            // since each nested record states its own type. The library id is still checked.
            std::string ignored;
            switch (meta.types[i]) {
                case BinaryType::Primitive:
                    if (!primitiveType(meta.primitives[i])) return false;
                    break;
                case BinaryType::PrimitiveArray: {
                    PrimitiveType p;
                    if (!primitiveType(p)) return false;
                    break;
                }
                case BinaryType::SystemClass:
                    if (!text(ignored)) return false;
                    break;
                case BinaryType::Class:
                    if (!text(ignored) || !libraryRef(ignored)) return false;
                    break;
                default: break;
            }
        }
        if (!system && !libraryRef(meta.library)) return false;
        Object obj;
        m_graph.objects[id];  // reserve the id before nested records can claim it
        // Stored before the values are read, so that a nested object of the same class, such as
        // the next node of a linked list, can already refer to this layout.
        m_metas.emplace(id, meta);
        if (!classValues(meta, depth, obj)) return false;
        m_graph.objects[id] = std::move(obj);
        return true;
    }

    bool objectRecord(std::uint8_t type, int depth, std::int32_t& id) {
        if (depth > kMaxNesting) return fail("objects nest too deeply");
        switch (type) {
            case ClassWithMembersAndTypes: return classWithTypes(false, depth, id);
            case SystemClassWithMembersAndTypes: return classWithTypes(true, depth, id);
            case ClassWithId: {
                std::int32_t metaId;
                if (!i32(id) || !newId(id) || !i32(metaId)) return false;
                // Only records that spelled out the member types are in this table, so the id must
                // name one of those and not another ClassWithId record.
                auto it = m_metas.find(metaId);
                if (it == m_metas.end()) return fail("class metadata " + std::to_string(metaId) + " is unknown");
                Object obj;
                m_graph.objects[id];
                const ClassMeta meta = it->second;  // copy: nested records may grow the table
                if (!classValues(meta, depth, obj)) return false;
                m_graph.objects[id] = std::move(obj);
                return true;
            }
            case BinaryObjectString: {
                Object obj;
                obj.kind = Object::Kind::String;
                std::string s;
                if (!i32(id) || !newId(id) || !text(s)) return false;
                obj.values.emplace_back(std::move(s));
                // No placeholder is needed as with classes, because no nested record is read
                // between the id check and this store.
                m_graph.objects[id] = std::move(obj);
                return true;
            }
            case ArraySinglePrimitive: {
                std::int32_t length;
                PrimitiveType p;
                if (!i32(id) || !newId(id) || !count(length, kMaxArrayLength, "array length") || !primitiveType(p))
                    return false;
                if (p == PrimitiveType::Null || p == PrimitiveType::String) return fail("a primitive array of strings or nulls");
                // Tested before the vector is sized: ten Int32 values need 40 bytes, and if fewer
                // are left the length is wrong and nothing is allocated.
                if (static_cast<size_t>(length) * minimumSize(p) > remaining()) return fail("the data ends inside an array");
                if (!spend(length)) return false;
                Object obj;
                obj.kind = Object::Kind::Array;
                obj.values.resize(length);
                for (auto& v : obj.values)
                    if (!primitive(p, v)) return false;
                m_graph.objects[id] = std::move(obj);
                return true;
            }
            case ArraySingleObject:
            case ArraySingleString: {
                std::int32_t length;
                if (!i32(id) || !newId(id) || !count(length, kMaxArrayLength, "array length")) return false;
                Object obj;
                obj.kind = Object::Kind::Array;
                m_graph.objects[id];
                if (!elements(depth, length, obj.values)) return false;
                m_graph.objects[id] = std::move(obj);
                return true;
            }
            case BinaryArray: return binaryArray(depth, id);
            // Without member types there is no telling a bare primitive from a record, so the
            // values could not be read.
            case SystemClassWithMembers:
            case ClassWithMembers: return fail("classes without member types are not supported");
            default: return fail("unexpected record type " + std::to_string(type));
        }
    }

    // Reads the general array form and flattens it: a 2 by 3 array becomes six values in stream
    // order. The rank, the separate lengths and the lower bounds are not kept in the Object.
    bool binaryArray(int depth, std::int32_t& id) {
        std::uint8_t shape;
        std::int32_t rank;
        if (!i32(id) || !newId(id) || !u8(shape)) return false;
        if (shape > 5) return fail("unknown array shape " + std::to_string(shape));
        if (!count(rank, 32, "array rank")) return false;
        size_t total = 1;
        for (std::int32_t r = 0; r < rank; ++r) {
            std::int32_t len;
            if (!count(len, kMaxArrayLength, "array length")) return false;
            total *= static_cast<size_t>(len);
            // Checked after each factor, so the product entering the next multiplication is
            // already within the limit.
            if (total > kMaxArrayLength) return fail("array too large");
        }
        if (shape >= 3) {  // offset shapes carry lower bounds
            for (std::int32_t r = 0; r < rank; ++r) {
                std::int32_t bound;
                if (!i32(bound)) return false;
            }
        }
        std::uint8_t rawType;
        if (!u8(rawType)) return false;
        if (rawType > 7) return fail("unknown element type " + std::to_string(rawType));
        auto type = static_cast<BinaryType>(rawType);
        Object obj;
        obj.kind = Object::Kind::Array;
        PrimitiveType p = PrimitiveType::Null;
        std::string ignored;
        switch (type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                if (!primitiveType(p)) return false;
                break;
            case BinaryType::SystemClass:
                if (!text(obj.typeName)) return false;
                break;
            case BinaryType::Class:
                if (!text(obj.typeName) || !libraryRef(obj.library)) return false;
                break;
            default: break;
        }
        m_graph.objects[id];
        // Primitive elements are bare values whose total size can be checked up front; all other
        // element types are records and may include runs of nulls, which is why they go through
        // elements().
        if (type == BinaryType::Primitive) {
            if (total * minimumSize(p) > remaining()) return fail("the data ends inside an array");
            if (!spend(total)) return false;
            obj.values.resize(total);
            for (auto& v : obj.values)
                if (!primitive(p, v)) return false;
        } else {
            if (!elements(depth, total, obj.values)) return false;
        }
        m_graph.objects[id] = std::move(obj);
        return true;
    }

    // Checks the header, then reads top-level records until the end record. Each one starts at
    // depth 0 and is stored by objectRecord() itself, so the id it returns is not needed here.
    bool parse() {
        m_recordStart = 0;
        std::uint8_t type;
        if (!u8(type)) return false;
        if (type != SerializedStreamHeader) return fail("not a serialisation stream (no header record)");
        std::int32_t headerId, major, minor;
        if (!i32(m_graph.rootId) || !i32(headerId) || !i32(major) || !i32(minor)) return false;
        if (major != 1 || minor != 0) return fail("unsupported format version");
        for (;;) {
            m_recordStart = m_pos;
            if (!u8(type)) return false;
            if (type == MessageEnd) break;
            if (type == BinaryLibrary) {
                if (!library()) return false;
                continue;
            }
            std::int32_t id;
            // These records only mean something as the value of a member or element, and at this
            // level there is nothing to receive them. A second header is refused too.
            if (type == MemberReference || type == ObjectNull || type == ObjectNullMultiple ||
                type == ObjectNullMultiple256 || type == MemberPrimitiveTyped || type == SerializedStreamHeader)
                return fail("record type " + std::to_string(type) + " outside an object");
            if (!objectRecord(type, 0, id)) return false;
        }
        m_recordStart = m_pos;
        if (m_pos != m_bytes.size()) return fail("data after the end record");
        // Only now has every object been read, so forward references can be judged. The set is in
        // ascending order, so the smallest missing id is the one reported.
        for (std::int32_t ref : m_refs)
            if (!m_graph.objects.count(ref)) return fail("reference to missing object " + std::to_string(ref));
        if (!m_graph.objects.count(m_graph.rootId)) return fail("the root object " + std::to_string(m_graph.rootId) + " is missing");
        return true;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    size_t m_recordStart = 0;
    std::string m_error;
    Graph m_graph;
    std::unordered_map<std::int32_t, ClassMeta> m_metas;  // by id of the record that declared them
    std::unordered_map<std::int32_t, std::string> m_libraries;
    std::set<std::int32_t> m_refs;
    size_t m_values = 0;
};

}  // namespace

// Returns nullptr when the object is not a class or has no such member, which differs from a
// member that is present and holds Null. The pointer refers into this object, so it lasts only
// while the values are left unchanged.
const Value* Object::member(std::string_view name) const {
    if (kind != Kind::Class) return nullptr;
    for (size_t i = 0; i < memberNames.size() && i < values.size(); ++i)
        if (memberNames[i] == name) return &values[i];
    return nullptr;
}

// Gives nullptr for an unknown id and does not add an entry. Ids from references in a graph
// returned by read() are known to be present.
const Object* Graph::find(std::int32_t id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

std::string write(const Node& root, std::string_view library) { return StreamWriter(library).run(root); }

sb::Result<Graph> read(std::string_view bytes) { return StreamReader(bytes).run(); }

}  // namespace game::nrbf

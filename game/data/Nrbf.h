#pragma once
// A small writer and a strict reader of the MS-NRBF binary object-serialisation
// format, enough for the game's local save file: classes with typed members,
// strings, single-dimension arrays of primitives, strings and classes, references,
// nulls.
//
// Writing: build a tree of `nrbf::Node`s and call `write`. Nested objects are written
// the usual way: a member holds a MemberReference and the object's own record follows
// later in the stream (breadth first); the second object of a class reuses the first
// one's metadata (ClassWithId).
// Reading: `read` parses any stream of the supported records into an object graph
// (`nrbf::Graph`), checking every length, count and id against the bytes present; a
// damaged stream is an error value, never an over-read or a crash.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Result.h"

namespace game::nrbf {

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// ---- writing -------------------------------------------------------------------

using Primitive = std::variant<bool, std::int32_t, std::int64_t, float, double>;

struct Node;

// One member of a class: its declared type and its value.
struct Member {
    std::string name;
    BinaryType type = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::Int32;  // Primitive and PrimitiveArray members
    std::string typeName;                            // SystemClass and Class members
    Primitive value;                                 // Primitive members
    std::string text;                                // String members, written in place
    std::unique_ptr<Node> object;                    // every other member; empty = null
};

struct Node {
    enum class Kind { Class, SystemClass, PrimitiveArray, StringArray, ClassArray };
    Kind kind = Kind::Class;
    std::string typeName;  // class name; for ClassArray the element class
    std::vector<Member> members;                  // Class, SystemClass
    PrimitiveType primitive = PrimitiveType::Int32;
    std::vector<Primitive> elements;              // PrimitiveArray
    std::vector<std::string> strings;             // StringArray
    std::vector<std::unique_ptr<Node>> items;     // ClassArray; empty pointer = null
};

// The whole stream: header, the library, root and everything it reaches, MessageEnd.
// `library` names the assembly of the user classes.
std::string write(const Node& root, std::string_view library);

// ---- reading -------------------------------------------------------------------

struct Null {};
struct Ref {
    std::int32_t id;
};
// A member or element as read: a primitive, a string (a string record written in
// place reads as its text), a reference to an object of the graph, or null.
using Value = std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, Ref>;

struct Object {
    enum class Kind { Class, Array, String };
    Kind kind = Kind::Class;
    std::string typeName;  // class name, or for arrays the element class ("" otherwise)
    std::string library;   // library of a user class ("" for system classes)
    std::vector<std::string> memberNames;
    std::vector<Value> values;  // members in declared order, array elements, or the one string

    // The member's value, or nullptr when the class has no such member.
    const Value* member(std::string_view name) const;
};

struct Graph {
    std::int32_t rootId = 0;
    std::map<std::int32_t, Object> objects;  // every class, array and string record by id

    const Object* find(std::int32_t id) const;
    const Object* root() const { return find(rootId); }
};

// Limits that keep a hostile file from costing more than a real save ever would.
inline constexpr size_t kMaxArrayLength = 1 << 16;
inline constexpr size_t kMaxMembers = 1024;
inline constexpr size_t kMaxValues = 1 << 18;  // members and elements of the whole graph
inline constexpr int kMaxNesting = 64;

sb::Result<Graph> read(std::string_view bytes);

}  // namespace game::nrbf

// The MS-NRBF writer and reader: exact bytes of small streams worked out by hand from
// the record layouts, the object graph read back, and hostile streams refused.

#include "game/data/Nrbf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/data/NrbfBytes.h"

namespace game::nrbf {
namespace {

using game::nrbf_test::Bytes;

// Tests write and read from both ends. The write tests build a Node tree, using intMember for
// plain Int32 members, and compare the whole output with hand-spelled bytes; the round trip feeds
// such output to read and walks the resulting graph. The read tests start from spelled streams
// instead: one mixes less common record forms, and a table lists streams that must fail with a
// message. Nodes own their children, so these are moved into place, while the graph links objects
// by Ref ids that find resolves.
Member intMember(const char* name, std::int32_t v) {
    Member m;
    m.name = name;
    m.type = BinaryType::Primitive;
    m.primitive = PrimitiveType::Int32;
    m.value = v;
    return m;
}

TEST(NrbfWrite, TinyClassHasTheExactRecordLayout) {
    Node root;
    root.typeName = "A";
    root.members.push_back(intMember("x", 5));

    Bytes expected;
    expected.header().library();
    // Names and types come first, then library id 2, then the value 5 as a bare Int32 with no tag.
    expected.u8(5).i32(1).text("A").i32(1).text("x").u8(0).u8(8).i32(2).i32(5);
    expected.u8(11);
    EXPECT_EQ(write(root, "L"), expected.s);
}

TEST(NrbfWrite, NestedObjectsAreReferencedThenWrittenAfterTheirOwner) {
    Node root;
    root.typeName = "A";
    Member v;
    v.name = "v";
    v.type = BinaryType::PrimitiveArray;
    v.primitive = PrimitiveType::Int32;
    v.object = std::make_unique<Node>();
    v.object->kind = Node::Kind::PrimitiveArray;
    v.object->elements = {std::int32_t{7}, std::int32_t{9}};
    root.members.push_back(std::move(v));
    Member none;
    none.name = "n";
    none.type = BinaryType::Class;
    none.typeName = "B";
    root.members.push_back(std::move(none));

    Bytes expected;
    expected.header().library();
    // After the two names come both type bytes, 7 and 4, and only then their extra information: 8
    // for the array's Int32 elements, and B with library 2 for the class. The last 2 is the
    // library of A itself.
    expected.u8(5).i32(1).text("A").i32(2).text("v").text("n").u8(7).u8(4).u8(8).text("B").i32(2).i32(2);
    expected.u8(9).i32(3);  // v: reference to the array written below
    expected.u8(10);        // n: null
    expected.u8(15).i32(3).i32(2).u8(8).i32(7).i32(9);
    expected.u8(11);
    EXPECT_EQ(write(root, "L"), expected.s);
}

TEST(NrbfRoundTrip, GraphReadsBackWithSharedMetadataAndLongNames) {
    const std::string longName(200, 'q');  // needs a two-byte length prefix
    Node root;
    root.typeName = longName;
    Member items;
    items.name = "items";
    items.type = BinaryType::Class;
    items.typeName = "E[]";
    items.object = std::make_unique<Node>();
    items.object->kind = Node::Kind::ClassArray;
    items.object->typeName = "E";
    for (std::int32_t i = 0; i < 3; ++i) {
        auto e = std::make_unique<Node>();
        e->typeName = "E";
        e->members.push_back(intMember("k", i * 10));
        Member f;
        f.name = "f";
        f.primitive = PrimitiveType::Single;
        f.value = 1.5f;
        e->members.push_back(std::move(f));
        items.object->items.push_back(std::move(e));
    }
    items.object->items.push_back(nullptr);
    root.members.push_back(std::move(items));

    const std::string bytes = write(root, "Lib");
    // 200 is 0xC8: its low seven bits, 0x48, go first with the high bit set to say that more
    // follows, giving C8; the remaining 1 gives 01.
    EXPECT_NE(bytes.find(std::string("\xC8\x01", 2) + longName), std::string::npos);
    auto graph = read(bytes);
    ASSERT_TRUE(graph.ok()) << graph.error().message;

    const Object* r = graph->root();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->typeName, longName);
    EXPECT_EQ(r->library, "Lib");
    const auto* ref = std::get_if<Ref>(r->member("items"));
    ASSERT_NE(ref, nullptr);
    const Object* array = graph->find(ref->id);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->kind, Object::Kind::Array);
    EXPECT_EQ(array->typeName, "E");
    ASSERT_EQ(array->values.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<Null>(array->values[3]));
    for (std::int32_t i = 0; i < 3; ++i) {
        const Object* e = graph->find(std::get<Ref>(array->values[i]).id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->typeName, "E");
        // The graph widens numbers: the Int32 reads back as int64_t and the Single as double. 1.5
        // is exact in both widths, so comparing with == holds.
        EXPECT_EQ(std::get<std::int64_t>(*e->member("k")), i * 10);
        EXPECT_EQ(std::get<double>(*e->member("f")), 1.5);
    }
    // Only the first E carries its member names; the others point at its metadata.
    size_t namesOfK = 0;
    // The pattern is a length byte 1 followed by the name k. The letter matters: k is not a hex
    // digit, so the escape ends before it, whereas searching for f this way would turn the literal
    // into the single byte 0x1F.
    for (size_t at = bytes.find("\x01k"); at != std::string::npos; at = bytes.find("\x01k", at + 1)) ++namesOfK;
    EXPECT_EQ(namesOfK, 1u);
}

TEST(NrbfRead, AcceptsNullRunsInlineRecordsAndLateLibraries) {
    Bytes b;
    b.header();
    b.u8(16).i32(1).i32(5);      // object array of five
    b.u8(13).u8(2);              // two nulls
    b.u8(12).i32(7).text("L");   // a library just before the inline class that uses it
    // Object 3 is written right in slot 2 of the array, yet the graph shows that slot as a Ref;
    // the string after it becomes the slot's text itself.
    b.u8(5).i32(3).text("C").i32(1).text("x").u8(0).u8(8).i32(7).i32(42);
    b.u8(6).i32(4).text("hi");   // an inline string
    b.u8(9).i32(3);              // a second reference to the class
    b.u8(11);
    auto graph = read(b.s);
    ASSERT_TRUE(graph.ok()) << graph.error().message;
    const Object* array = graph->root();
    // The run fills slots 0 and 1, the library record takes none, and the class, string and
    // reference fill 2, 3 and 4.
    ASSERT_EQ(array->values.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Null>(array->values[1]));
    EXPECT_EQ(std::get<Ref>(array->values[2]).id, 3);
    EXPECT_EQ(std::get<std::string>(array->values[3]), "hi");
    EXPECT_EQ(std::get<Ref>(array->values[4]).id, 3);
    EXPECT_EQ(graph->find(3)->library, "L");
}

TEST(NrbfRead, RefusesDamagedStreams) {
    auto tinyClass = [](Bytes& b, std::int32_t id, std::int32_t lib) {
        b.u8(5).i32(id).text("A").i32(1).text("x").u8(0).u8(8).i32(lib).i32(1);
    };
    std::vector<std::pair<const char*, std::string>> cases;
    {
        Bytes b;
        b.header().library();
        tinyClass(b, 1, 2);
        b.u8(11);
        ASSERT_TRUE(read(b.s).ok()) << read(b.s).error().message;  // the intact stream the cases break
    }
    cases.push_back({"empty", ""});
    cases.push_back({"no header", Bytes().library().u8(11).s});
    {
        Bytes b;
        b.header().library();
        tinyClass(b, 1, 2);
        cases.push_back({"no end record", b.s});
        b.u8(11).u8(0);
        cases.push_back({"bytes after the end", b.s});
    }
    {
        Bytes b;
        b.header().library();
        tinyClass(b, 1, 9);
        cases.push_back({"undeclared library", b.u8(11).s});
    }
    {
        Bytes b;
        b.header(4).library();
        tinyClass(b, 1, 2);
        cases.push_back({"missing root", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().library();
        tinyClass(b, 1, 2);
        tinyClass(b, 1, 2);
        cases.push_back({"duplicate id", b.u8(11).s});
    }
    {
        Bytes b;
        // Claims 2147483647 values but brings four bytes for them.
        b.header().u8(15).i32(1).i32(0x7FFFFFFF).u8(8).i32(0);
        cases.push_back({"huge primitive array", b.u8(11).s});
    }
    {
        Bytes b;
        // A run of nulls costs a few bytes whatever its length, so the claimed count cannot be
        // judged by the bytes that remain.
        b.header().u8(16).i32(1).i32(0x7FFFFFFF).u8(14).i32(0x7FFFFFFF);
        cases.push_back({"huge run of nulls", b.u8(11).s});
    }
    {
        Bytes b;  // each array is small on disk but claims the largest length
        b.header();
        // Each run fills its array exactly, so no single array is at odds with its own length; it
        // is the total over the five that must be refused.
        for (int i = 1; i <= 5; ++i) b.u8(16).i32(i).i32(static_cast<std::int32_t>(kMaxArrayLength)).u8(14).i32(static_cast<std::int32_t>(kMaxArrayLength));
        cases.push_back({"more values than the budget", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().u8(16).i32(1).i32(2).u8(13).u8(3);
        cases.push_back({"null run past the array end", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().u8(16).i32(1).i32(1).u8(9).i32(5);
        cases.push_back({"reference to a missing object", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().u8(1).i32(1).i32(8).i32(0);
        cases.push_back({"unknown class metadata", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().library().u8(5).i32(1).text("A").i32(1).text("b").u8(0).u8(1).i32(2).u8(2);
        cases.push_back({"boolean that is neither 0 nor 1", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().library().u8(5).i32(1).text("A").i32(0x40000000);
        cases.push_back({"member count beyond the data", b.s});
    }
    {
        Bytes b;
        // The fifth group starts at bit 28, where a 31-bit length leaves room for 0x07 at most;
        // 0x7F sets bits up to 34.
        b.header().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x7F);
        cases.push_back({"string length beyond 31 bits", b.u8(11).s});
    }
    {
        Bytes b;
        b.header().u8(9).i32(1);
        cases.push_back({"reference outside an object", b.u8(11).s});
    }
    {
        Bytes b;
        b.header();
        // Every array has one slot, filled by the next record, so the depth grows by one each
        // time; fresh ids keep the duplicate rule out of it.
        for (int i = 0; i < 5000; ++i) b.u8(16).i32(i + 1).i32(1);  // arrays nested inline
        cases.push_back({"nesting too deep", b.s});
    }
    for (const auto& [name, bytes] : cases) {
        auto r = read(bytes);
        EXPECT_FALSE(r.ok()) << name;
        // error() is asked for only after a failed read; the checks are EXPECT, so one failing
        // case does not hide the others.
        if (!r.ok()) {
            EXPECT_FALSE(r.error().message.empty()) << name;
        }
    }
}

}  // namespace
}  // namespace game::nrbf

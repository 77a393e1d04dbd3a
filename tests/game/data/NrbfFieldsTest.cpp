// The save-file form driven by the field lists: each member type's exact record
// layout worked out by hand from the format, read back, and the reading rules a
// field list sets (renamed members, nulls, fixed arrays, damaged graphs).

#include "game/data/NrbfFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/data/GameEnums.h"

#include "tests/game/data/NrbfBytes.h"

namespace game {
namespace {

using game::nrbf_test::Bytes;

// Checks toNrbf and fromNrbf against small records whose fields() lists say which members are
// saved and how. One table pairs member shapes with streams spelled by streamOfOne; written and
// readBack hide the record type behind plain functions, so one loop can compare both directions
// with those bytes. A second test sends one large record through a full write and read, where
// lengths and nulls change on the way. The last feeds fromNrbf streams that do not fit the record
// and looks for the member's name in the error.
const std::string kIntList =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

// A record of one member "v" of type T, class "R" in library "L".
template <class T>
struct One {
    T v{};
    static constexpr std::string_view saveClass = "R";
    static constexpr auto fields() { return std::tuple{field("v", &One::v)}; }
};
// fixed() changes the saved shape: the member refers straight to an array record, where the same
// vector in One is saved as a list object wrapped around its array. The two elements made here set
// the length that survives a read, so the cases below use two values each.
template <class T>
struct OneFixed {
    std::vector<T> v = std::vector<T>(2);
    static constexpr std::string_view saveClass = "R";
    static constexpr auto fields() { return std::tuple{field("v", &OneFixed::v).fixed()}; }
};
struct Inner {
    std::int32_t k = 0;
    static constexpr std::string_view saveClass = "R+Inner";
    static constexpr auto fields() { return std::tuple{field("k", &Inner::k)}; }
};
// savedAs changes the name in the stream alone: the case below writes the backing-field name, yet
// its JSON still says v.
struct Renamed {
    std::int32_t v = 0;
    static constexpr std::string_view saveClass = "R";
    static constexpr auto fields() { return std::tuple{field("v", &Renamed::v).savedAs("<v>k__BackingField")}; }
};

// The stream of one class "R" whose single member is named `name`, declared with
// `types` (binary type, then its extra information) and holding `value`; `after` are
// the records of the objects the value refers to.
std::string streamOfOne(const std::string& name, const Bytes& types, const Bytes& value, const Bytes& after = {}) {
    // Ids 1 and 2 go to the root and the library, so the records in `value` and `after` number
    // their own objects from 3.
    Bytes b;
    b.u8(0).i32(1).i32(-1).i32(1).i32(0);  // header: root 1
    b.u8(12).i32(2).text("L");             // library 2
    // Object id, class name, member count 1, then the member name. Types, library id and value
    // must follow in that order, since a primitive value is written without a type of its own.
    b.u8(5).i32(1).text("R").i32(1).text(name);
    b.s += types.s;
    b.i32(2);  // the class's library
    b.s += value.s;
    b.s += after.s;
    b.u8(11);
    return b.s;
}

// Captures the record by copy, so the function outlives the caller's object; a shared_ptr member
// still points at the same target.
template <class R>
std::function<std::string()> written(R record) {
    return [record] { return toNrbf(record, "L"); };
}
// Folds the three outcomes of a read into one text: a failure with its message, "none" for a
// stream whose root is another class, or the record as JSON. The table can then compare plain
// strings.
template <class R>
std::function<std::string(std::string_view)> readBack() {
    return [](std::string_view bytes) {
        auto r = fromNrbf<R>(bytes);
        if (!r.ok()) return "error: " + r.error().message;
        if (!r.value()) return std::string("none");
        return toJson(*r.value());
    };
}

TEST(NrbfFields, EachMemberTypeHasTheRuntimesLayoutAndReadsBack) {
    struct Case {
        const char* what;
        std::function<std::string()> write;
        std::function<std::string(std::string_view)> read;
        std::string bytes;
        std::string json;  // what reading the bytes gives
    };
    // The byte writer takes integers only, so the float's bit pattern is copied into one: 1.5f is
    // 0x3FC00000, spelled as 00 00 C0 3F.
    auto f32 = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    };
    auto f64 = [](double d) {
        std::int64_t bits;
        std::memcpy(&bits, &d, 8);
        return bits;
    };
    // This case needs the most records. The member refers to object 3, a list with _items, _size
    // and _version; _items refers to array 4, _size is 1 and _version is 0. Array 4 holds the 7.
    // kIntList appears twice, as the member's declared type and as the class name of object 3.
    One<std::vector<std::int32_t>> list;
    list.v = {7};
    OneFixed<std::int32_t> ints;
    ints.v = {7, 9};
    OneFixed<bool> flags;
    flags.v = {true, false};
    // Array 3 holds its strings as records with ids of their own, 4 and 5, instead of bare values.
    OneFixed<std::string> texts;
    texts.v = {"a", "b"};
    One<Inner> nested;
    nested.v.k = 3;
    // A null handle still declares its class and library in the member types; just the value
    // becomes the single null byte 10.
    One<std::shared_ptr<Inner>> none;
    none.v = nullptr;
    // The enumeration row has the same type bytes as int32, because CardType::Other is saved as
    // the plain number 2.
    const Case cases[] = {
        {"int32", written(One<std::int32_t>{5}), readBack<One<std::int32_t>>(),
         streamOfOne("v", Bytes().u8(0).u8(8), Bytes().i32(5)), R"({"v":5})"},
        {"int64", written(One<std::int64_t>{-2}), readBack<One<std::int64_t>>(),
         streamOfOne("v", Bytes().u8(0).u8(9), Bytes().i64(-2)), R"({"v":-2})"},
        {"float", written(One<float>{1.5f}), readBack<One<float>>(),
         streamOfOne("v", Bytes().u8(0).u8(11), Bytes().i32(f32(1.5f))), R"({"v":1.5})"},
        {"double", written(One<double>{0.25}), readBack<One<double>>(),
         streamOfOne("v", Bytes().u8(0).u8(6), Bytes().i64(f64(0.25))), R"({"v":0.25})"},
        {"bool", written(One<bool>{true}), readBack<One<bool>>(),
         streamOfOne("v", Bytes().u8(0).u8(1), Bytes().u8(1)), R"({"v":true})"},
        {"enumeration", written(One<CardType>{CardType::Other}), readBack<One<CardType>>(),
         streamOfOne("v", Bytes().u8(0).u8(8), Bytes().i32(2)), R"({"v":2})"},
        {"string, in place", written(One<std::string>{"hi"}), readBack<One<std::string>>(),
         streamOfOne("v", Bytes().u8(1), Bytes().u8(6).i32(3).text("hi")), R"({"v":"hi"})"},
        {"renamed member", written(Renamed{4}), readBack<Renamed>(),
         streamOfOne("<v>k__BackingField", Bytes().u8(0).u8(8), Bytes().i32(4)), R"({"v":4})"},
        {"fixed int32 array", written(ints), readBack<OneFixed<std::int32_t>>(),
         streamOfOne("v", Bytes().u8(7).u8(8), Bytes().u8(9).i32(3), Bytes().u8(15).i32(3).i32(2).u8(8).i32(7).i32(9)),
         R"({"v":[7,9]})"},
        {"fixed bool array", written(flags), readBack<OneFixed<bool>>(),
         streamOfOne("v", Bytes().u8(7).u8(1), Bytes().u8(9).i32(3), Bytes().u8(15).i32(3).i32(2).u8(1).u8(1).u8(0)),
         R"({"v":[true,false]})"},
        {"fixed string array", written(texts), readBack<OneFixed<std::string>>(),
         streamOfOne("v", Bytes().u8(6), Bytes().u8(9).i32(3),
                     Bytes().u8(17).i32(3).i32(2).u8(6).i32(4).text("a").u8(6).i32(5).text("b")),
         R"({"v":["a","b"]})"},
        {"list of int32", written(list), readBack<One<std::vector<std::int32_t>>>(),
         streamOfOne("v", Bytes().u8(3).text(kIntList), Bytes().u8(9).i32(3),
                     Bytes()
                         .u8(4).i32(3).text(kIntList).i32(3).text("_items").text("_size").text("_version")
                         .u8(7).u8(0).u8(0).u8(8).u8(8).u8(8)
                         .u8(9).i32(4).i32(1).i32(0)
                         .u8(15).i32(4).i32(1).u8(8).i32(7)),
         R"({"v":[7]})"},
        {"nested record", written(nested), readBack<One<Inner>>(),
         streamOfOne("v", Bytes().u8(4).text("R+Inner").i32(2), Bytes().u8(9).i32(3),
                     Bytes().u8(5).i32(3).text("R+Inner").i32(1).text("k").u8(0).u8(8).i32(2).i32(3)),
         R"({"v":{"k":3}})"},
        {"null handle", written(none), readBack<One<std::shared_ptr<Inner>>>(),
         streamOfOne("v", Bytes().u8(4).text("R+Inner").i32(2), Bytes().u8(10)),
         R"({"v":{"k":0}})"},  // null keeps the constructor's value, here a fresh record
    };
    // Reading uses the hand-spelled bytes, not the writer's output, so a mistake made alike in
    // both directions cannot cancel out.
    for (const Case& c : cases) {
        EXPECT_EQ(c.write(), c.bytes) << c.what;
        EXPECT_EQ(c.read(c.bytes), c.json) << c.what;
    }
}

// A record with every shape at once, its fixed arrays given other lengths than the
// constructor's.
struct Everything {
    std::int32_t n = 0;
    std::string name;
    // The constructor's lengths, 2 here and 3 for flags, are what these fixed members come back
    // with, whatever was assigned before saving.
    std::vector<std::int32_t> pair = std::vector<std::int32_t>(2, 0);
    std::vector<bool> flags = std::vector<bool>(3, false);
    std::vector<std::string> words;
    std::vector<Inner> inners;
    std::vector<Inner> fixedInners = std::vector<Inner>(2);
    std::shared_ptr<std::vector<std::int32_t>> shared = std::make_shared<std::vector<std::int32_t>>(1, 0);
    // kept and dropped start out alike, both pointing at a record; nullableInSave on dropped is
    // the one difference in their field entries.
    std::shared_ptr<Inner> kept = std::make_shared<Inner>();
    std::shared_ptr<Inner> dropped = std::make_shared<Inner>();

    static constexpr std::string_view saveClass = "Everything";
    static constexpr auto fields() {
        return std::tuple{field("n", &Everything::n),
                          field("name", &Everything::name),
                          field("pair", &Everything::pair).fixed(),
                          field("flags", &Everything::flags).fixed(),
                          field("words", &Everything::words),
                          field("inners", &Everything::inners),
                          field("fixedInners", &Everything::fixedInners).fixed(),
                          field("shared", &Everything::shared),
                          field("kept", &Everything::kept),
                          field("dropped", &Everything::dropped).nullableInSave()};
    }
};

TEST(NrbfFields, AWholeRecordReadsBackAndFixedArraysKeepTheirLength) {
    Everything e;
    e.n = -9;
    e.name = "Bunny \xC3\xA9";
    e.pair = {1, 2, 3};         // one too many
    e.flags = {true};           // two too few
    e.words = {"x", "", "yz"};
    e.inners = {{1}, {2}, {3}};
    e.fixedInners = {{5}};      // one too few
    e.shared = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{4, 5, 6});
    e.kept = nullptr;
    e.dropped = nullptr;

    auto back = fromNrbf<Everything>(toNrbf(e, "L"));
    ASSERT_TRUE(back.ok()) << back.error().message;
    ASSERT_TRUE(back.value().has_value());
    const Everything& r = *back.value();
    EXPECT_EQ(r.n, -9);
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(r.pair, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(r.flags, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(r.words, e.words);
    ASSERT_EQ(r.inners.size(), 3u);
    EXPECT_EQ(r.inners[2].k, 3);
    ASSERT_EQ(r.fixedInners.size(), 2u);
    EXPECT_EQ(r.fixedInners[0].k, 5);
    // The saved list had one entry, so the second is the constructor's Inner with k at 0.
    EXPECT_EQ(r.fixedInners[1].k, 0);
    ASSERT_NE(r.shared, nullptr);
    EXPECT_EQ(*r.shared, (std::vector<std::int32_t>{4, 5, 6}));
    ASSERT_NE(r.kept, nullptr) << "a null handle reads back as a fresh record";
    EXPECT_EQ(r.dropped, nullptr) << "unless the field list lets it stay empty";

    EXPECT_FALSE(fromNrbf<Inner>(toNrbf(e, "L")).value().has_value()) << "another root class is none";
}

TEST(NrbfFields, AGraphThatIsNotTheRecordsIsAnErrorNamingTheMember) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* mentions;
    } cases[] = {
        {"member missing", streamOfOne("w", Bytes().u8(0).u8(8), Bytes().i32(5)), "R has no member v"},
        {"wrong primitive", streamOfOne("v", Bytes().u8(0).u8(1), Bytes().u8(1)), "R.v is not an Int32"},
        {"beyond int32", streamOfOne("v", Bytes().u8(0).u8(9), Bytes().i64(1LL << 40)), "R.v is not an Int32"},
        {"object for a number", streamOfOne("v", Bytes().u8(1), Bytes().u8(6).i32(3).text("5")), "R.v is not an Int32"},
    };
    // It is the Int32 field v that these streams fail to fit. The third declares an Int64 holding
    // 1 << 40, or 1099511627776, which no 32-bit member can take.
    for (const Case& c : cases) {
        auto r = fromNrbf<One<std::int32_t>>(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error().message.find(c.mentions), std::string::npos) << c.what << ": " << r.error().message;
    }
    // A nested member of another class than the field's record.
    const std::string otherClass =
        streamOfOne("v", Bytes().u8(4).text("R+Other").i32(2), Bytes().u8(9).i32(3),
                    Bytes().u8(5).i32(3).text("R+Other").i32(1).text("k").u8(0).u8(8).i32(2).i32(3));
    // R+Other has the same single Int32 member k as Inner, so the class name is all that can tell
    // them apart.
    auto r = fromNrbf<One<Inner>>(otherClass);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("R.v is a R+Other, not a R+Inner"), std::string::npos) << r.error().message;
}

}  // namespace
}  // namespace game

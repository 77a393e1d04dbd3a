// Packed: in-place reading of MessagePack bytes, the compact form that field kinds
// read from without a JSON tree. Values are made by nlohmann's writer, the one
// sunbun-content uses, so every width it picks is read back.

#include "engine/core/Reflection.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

std::string pack(const Json& j) {
    std::string out;
    Json::to_msgpack(j, nlohmann::detail::output_adapter<char>(out));
    return out;
}

TEST(Packed, ReadsEveryScalarWidthTheWriterPicks) {
    Packed::Index index;
    // Integers straddle each encoding boundary (fixint, 8, 16, 32, 64 bits, both signs).
    for (long long v : {0LL, 127LL, 128LL, 255LL, 256LL, 65535LL, 65536LL, 4294967296LL, -1LL, -32LL, -33LL, -128LL,
                        -129LL, -32769LL, -2147483649LL}) {
        auto p = Packed::parse(pack(v), index);
        ASSERT_TRUE(p) << v;
        EXPECT_TRUE(p->isInteger()) << v;
        EXPECT_EQ(p->integer(), v);
        EXPECT_EQ(p->number(), static_cast<double>(v));
    }
    for (double v : {1.5, 0.1, -2.25e300}) {  // float32 where exact, float64 otherwise
        auto p = Packed::parse(pack(v), index);
        ASSERT_TRUE(p) << v;
        EXPECT_TRUE(p->isNumber() && !p->isInteger()) << v;
        EXPECT_EQ(p->number(), v);
    }
    auto huge = Packed::parse(pack(Json(18446744073709551615ULL)), index);  // above the integers fields hold
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->isNumber() && !huge->isInteger());
    EXPECT_EQ(huge->number(), 18446744073709551615.0);

    EXPECT_TRUE(Packed::parse(pack(true), index)->boolean());
    EXPECT_FALSE(Packed::parse(pack(false), index)->boolean());
    EXPECT_EQ(Packed::parse(pack(nullptr), index)->kind(), Packed::Kind::Null);
    for (size_t n : {0u, 31u, 32u, 255u, 256u, 70000u}) {  // fixstr, str8, str16, str32
        const std::string s(n, 'x');
        const std::string bytes = pack(s);  // views point into the bytes
        auto p = Packed::parse(bytes, index);
        ASSERT_TRUE(p && p->isString()) << n;
        EXPECT_EQ(p->string(), s);
    }
}

TEST(Packed, WalksContainersAndFindsKeys) {
    Packed::Index index;
    Json big = Json::array();
    for (int i = 0; i < 20; ++i) big.push_back(i * 3);  // array16
    const Json j = {{"a", 1}, {"list", {Json::object({{"x", "deep"}}), 2}}, {"big", big}, {"z", "last"}};
    const std::string bytes = pack(j);
    auto root = Packed::parse(bytes, index);
    ASSERT_TRUE(root && root->isMap());
    EXPECT_EQ(root->size(), 4u);
    EXPECT_EQ(root->find("z").string(), "last");  // found after skipping nested values
    EXPECT_FALSE(root->find("nope").found());
    Packed list = root->find("list");
    ASSERT_TRUE(list.isArray());
    EXPECT_EQ(list.first().find("x").string(), "deep");
    EXPECT_EQ(list.first().next().integer(), 2);
    Packed item = root->find("big");
    ASSERT_EQ(item.size(), 20u);
    item = item.first();
    for (int i = 1; i < 20; ++i) item = item.next();
    EXPECT_EQ(item.integer(), 57);
    EXPECT_EQ(root->find("list").toJson(), j["list"]);
}

// The JSON of a view, rebuilt by stepping with first() and next() alone; every
// container's own toJson() (which reads up to its end) must agree with it.
Json rebuild(const Packed& p, int& containers) {
    switch (p.kind()) {
    case Packed::Kind::Null: return nullptr;
    case Packed::Kind::Bool: return p.boolean();
    case Packed::Kind::Int: return p.integer();
    case Packed::Kind::Float: return p.number();
    case Packed::Kind::String: return std::string(p.string());
    default: break;
    }
    ++containers;
    Json out = p.isMap() ? Json::object() : Json::array();
    Packed item;
    for (size_t i = 0; i < p.size(); ++i) {
        item = i == 0 ? p.first() : item.next();
        if (p.isMap()) {
            Packed value = item.next();
            out[std::string(item.string())] = rebuild(value, containers);
            item = value;
        } else {
            out.push_back(rebuild(item, containers));
        }
    }
    EXPECT_EQ(p.toJson(), out);
    return out;
}

TEST(Packed, StepsOverNestedValuesOfEveryShape) {
    Json wide = Json::object();
    for (int i = 0; i < 17; ++i) wide["k" + std::to_string(i)] = Json::array({i, Json::object({{"in", i}})});  // map16
    const Json deep = {{"d", {{"d", {{"d", {{"d", Json::array({Json::array(), Json::object(), "end"})}}}}}}}};
    const Json cases[] = {
        Json::array({Json::array(), Json::object(), Json::array({Json::array()})}),  // empty containers in a row
        Json::array({1, Json::array({2, Json::array({3, Json::array({4})})}), 5}),   // a nested list, then a number
        Json::array({Json::object({{"a", Json::array({1, 2})}}), "after", Json::array({Json::object({{"b", nullptr}})})}),
        {{"name", "Root"}, {"children", Json::array({deep, wide, deep})}, {"tail", std::string(40, 's')}, {"x", -1.5}},
    };
    for (const Json& j : cases) {
        Packed::Index index;
        const std::string bytes = pack(j);
        auto root = Packed::parse(bytes, index);
        ASSERT_TRUE(root) << j.dump();
        int containers = 0;
        EXPECT_EQ(rebuild(root.value(), containers), j);
        EXPECT_EQ(index.containers(), static_cast<size_t>(containers)) << j.dump();
    }
}

TEST(Packed, AccessorsOfAnotherKindReadAsNothing) {
    Packed::Index index;
    const std::string bytes = pack(Json::array({7, "text", true, 2.5, Json::array({1})}));
    auto list = Packed::parse(bytes, index);
    ASSERT_TRUE(list);
    const Packed seven = list->first(), text = seven.next(), yes = text.next(), real = yes.next(), inner = real.next();
    EXPECT_EQ(seven.string(), "");
    EXPECT_EQ(seven.size(), 0u);
    EXPECT_FALSE(seven.boolean());
    EXPECT_EQ(text.integer(), 0);
    EXPECT_EQ(text.number(), 0.0);
    EXPECT_EQ(text.size(), 4u);
    EXPECT_EQ(yes.integer(), 0);
    EXPECT_EQ(real.integer(), 0);
    EXPECT_EQ(inner.number(), 0.0);
    EXPECT_EQ(inner.string(), "");
    EXPECT_TRUE(yes.boolean());
}

TEST(Packed, DamagedBytesAreRefusedNeverReadPastTheEnd) {
    Packed::Index index;
    const std::string good = pack({{"name", "A"}, {"children", {{{"name", "B"}, {"lanes", {1, 2.5, "s"}}}}}});
    // Every cut of a valid buffer is refused (run under AddressSanitizer, this also
    // shows no read leaves the bytes).
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string cut = good.substr(0, n);  // its own allocation, so a read past it is caught
        EXPECT_FALSE(Packed::parse(cut, index)) << "cut at " << n;
    }

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"unused format byte", "\xc1"},
        {"ext type", std::string("\xd4\x01\x02", 3)},
        {"string longer than the bytes", std::string("\xdb\xff\xff\xff\xf0" "ab", 7)},
        {"string in a list longer than the bytes", std::string("\x92\xa5" "ab", 4)},
        {"array count beyond the bytes", std::string("\xdd\xff\xff\xff\xff\x01", 6)},
        {"map count beyond the bytes", std::string("\x81\xa1k", 3)},
        {"bytes after the value", std::string("\x01\x02", 2)},
        {"nested too deep", std::string(Packed::kMaxDepth + 1, '\x91') + '\x01'},
    };
    for (const Case& c : cases) EXPECT_FALSE(Packed::parse(c.bytes, index)) << c.what;
    EXPECT_TRUE(Packed::parse(std::string(Packed::kMaxDepth, '\x91') + '\x01', index)) << "as deep as allowed";
}

}  // namespace
}  // namespace sb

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
    // Integers straddle each encoding boundary (fixint, 8, 16, 32, 64 bits, both signs).
    for (long long v : {0LL, 127LL, 128LL, 255LL, 256LL, 65535LL, 65536LL, 4294967296LL, -1LL, -32LL, -33LL, -128LL,
                        -129LL, -32769LL, -2147483649LL}) {
        auto p = Packed::parse(pack(v));
        ASSERT_TRUE(p) << v;
        EXPECT_TRUE(p->isInteger()) << v;
        EXPECT_EQ(p->integer(), v);
        EXPECT_EQ(p->number(), static_cast<double>(v));
    }
    for (double v : {1.5, 0.1, -2.25e300}) {  // float32 where exact, float64 otherwise
        auto p = Packed::parse(pack(v));
        ASSERT_TRUE(p) << v;
        EXPECT_TRUE(p->isNumber() && !p->isInteger()) << v;
        EXPECT_EQ(p->number(), v);
    }
    auto huge = Packed::parse(pack(Json(18446744073709551615ULL)));  // above the integers fields hold
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->isNumber() && !huge->isInteger());
    EXPECT_EQ(huge->number(), 18446744073709551615.0);

    EXPECT_TRUE(Packed::parse(pack(true))->boolean());
    EXPECT_FALSE(Packed::parse(pack(false))->boolean());
    EXPECT_EQ(Packed::parse(pack(nullptr))->kind(), Packed::Kind::Null);
    for (size_t n : {0u, 31u, 32u, 255u, 256u, 70000u}) {  // fixstr, str8, str16, str32
        const std::string s(n, 'x');
        const std::string bytes = pack(s);  // views point into the bytes
        auto p = Packed::parse(bytes);
        ASSERT_TRUE(p && p->isString()) << n;
        EXPECT_EQ(p->string(), s);
    }
}

TEST(Packed, WalksContainersAndFindsKeys) {
    Json big = Json::array();
    for (int i = 0; i < 20; ++i) big.push_back(i * 3);  // array16
    const Json j = {{"a", 1}, {"list", {Json::object({{"x", "deep"}}), 2}}, {"big", big}, {"z", "last"}};
    const std::string bytes = pack(j);
    auto root = Packed::parse(bytes);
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

TEST(Packed, DamagedBytesAreRefusedNeverReadPastTheEnd) {
    const std::string good = pack({{"name", "A"}, {"children", {{{"name", "B"}, {"lanes", {1, 2.5, "s"}}}}}});
    // Every cut of a valid buffer is refused (run under AddressSanitizer, this also
    // shows no read leaves the bytes).
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string cut = good.substr(0, n);  // its own allocation, so a read past it is caught
        EXPECT_FALSE(Packed::parse(cut)) << "cut at " << n;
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
    for (const Case& c : cases) EXPECT_FALSE(Packed::parse(c.bytes)) << c.what;
    EXPECT_TRUE(Packed::parse(std::string(Packed::kMaxDepth, '\x91') + '\x01')) << "as deep as allowed";
}

}  // namespace
}  // namespace sb

// The Base64 codec: RFC 4648 vectors, texts beyond ASCII, and strict rejection.

#include "game/data/EncodeData.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

TEST(EncodeBase64, KnownVectors) {
    struct Case {
        std::string text;
        const char* base64;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xC3\xA9", "w6k="},                      // é as its UTF-8 bytes
        {"\xE6\x97\xA5\xE6\x9C\xAC", "5pel5pys"},  // 日本
        {std::string("\0\xFF", 2), "AP8="},
        {"{}", "e30="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeData::EncodeBase64(c.text), c.base64);
        auto back = EncodeData::DecodeBase64(c.base64);
        ASSERT_TRUE(back.ok()) << c.base64 << ": " << back.error().message;
        EXPECT_EQ(*back, c.text);
    }
}

TEST(EncodeBase64, EveryByteValueAndLengthRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (size_t n = 0; n <= bytes.size(); n += 1) {
        std::string text = bytes.substr(bytes.size() - n);
        std::string encoded = EncodeData::EncodeBase64(text);
        EXPECT_EQ(encoded.find('\n'), std::string::npos);
        auto back = EncodeData::DecodeBase64(encoded);
        ASSERT_TRUE(back.ok()) << n;
        ASSERT_EQ(*back, text) << n;
    }
}

TEST(DecodeBase64, MalformedTextIsAnError) {
    const char* cases[] = {
        "Zg=",        // length not a multiple of four
        "Zm9vY",      //
        "Zm9v\nYmFy", // line break
        "Zm 9",       // space
        "Zm9-",       // URL-safe alphabet
        "Zm9_",
        "====",       // nothing but padding
        "Z===",       // too much padding
        "Zm=v",       // padding in the middle of a group
        "Zg==Zg==",   // padding before the end
        "Zh==",       // padding bits not zero
        "Zm9=",
        "\xC3\xA9" "AA",  // non-ASCII
    };
    for (const char* c : cases) {
        auto r = EncodeData::DecodeBase64(c);
        EXPECT_FALSE(r.ok()) << c;
        if (!r.ok()) {
            EXPECT_NE(r.error().message.find("Base64"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace game

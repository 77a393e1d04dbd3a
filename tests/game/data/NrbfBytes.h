#pragma once
// Spells MS-NRBF streams byte by byte for the save-file tests: little-endian
// integers, length-prefixed texts (7-bit length groups) and the stream's opening
// records (header, the user library).

#include <cstdint>
#include <string>

namespace game::nrbf_test {

struct Bytes {
    std::string s;
    Bytes& u8(int v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) u8((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& i64(std::int64_t v) {
        for (int i = 0; i < 8; ++i) u8((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& text(const std::string& t) {
        for (size_t n = t.size();; n >>= 7) {
            if (n < 0x80) {
                u8(static_cast<int>(n));
                break;
            }
            u8(static_cast<int>((n & 0x7F) | 0x80));
        }
        s += t;
        return *this;
    }
    Bytes& header(std::int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& library(std::int32_t id = 2) { return u8(12).i32(id).text("L"); }
};

}  // namespace game::nrbf_test

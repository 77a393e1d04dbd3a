// Base64 forms, password hashes and ID tokens of the server.

#include "server/Crypto.h"
#include "server/Identity.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// Checks the server's text encodings, password hashes and ID tokens by calling them directly,
// without a server or a database. Each group pairs what must be accepted with near misses that
// must be refused. Times are passed in as plain numbers, so token expiry is tested to the second
// without waiting.
TEST(CryptoTest, Base64MatchesTheStandardVectorsAndRoundTrips) {
    // RFC 4648 test vectors.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(plain), encoded);
        // The fallback text tells a refused input from the first vector, whose right answer is
        // itself empty.
        EXPECT_EQ(base64Decode(encoded).value_or("<fail>"), plain);
    }
    // The length is given because the bytes include a zero, at which a plain C string would end
    // after two bytes.
    const std::string bytes("\xff\xfe\x00\x80 R\xC3\xA9my", 10);
    EXPECT_EQ(base64Decode(base64Encode(bytes)).value_or(""), bytes);
    EXPECT_EQ(base64UrlDecode(base64UrlEncode(bytes)).value_or(""), bytes);
    // The bits of FB FF split into 62, 63 and 60, which are '-', '_' and '8' in the URL-safe
    // alphabet; no padding follows.
    EXPECT_EQ(base64UrlEncode("\xfb\xff"), "-_8");
}

TEST(CryptoTest, Base64DecodingIsStrict) {
    // "Zh==" has good characters and padding, but its unused low bits are not zero. Accepting it
    // would give "f" a second spelling beside "Zg==".
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!", "Zm 9v", "Zh==", "Zm9=v", "=Zm9", "Zm9v\n"}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
    // A single character carries 6 bits, too few for one byte.
    EXPECT_FALSE(base64UrlDecode("Z").has_value());
    EXPECT_FALSE(base64UrlDecode("Zm9v+").has_value()) << "standard alphabet in a URL-safe text";
}

TEST(CryptoTest, PasswordHashesAreSaltedAndVerifyOnlyTheirPassword) {
    const std::string a = hashPassword("correct horse", 1000);
    const std::string b = hashPassword("correct horse", 1000);
    EXPECT_NE(a, b) << "a fresh salt per hash";
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The iteration count is stored in the hash text itself.
    EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_TRUE(verifyPassword("correct horse", a));
    EXPECT_FALSE(verifyPassword("correct horsf", a));
    EXPECT_FALSE(verifyPassword("", a));
    // Damaged stored hashes, including zero iterations and another scheme's name, must give a
    // plain false.
    for (const char* broken : {"", "pbkdf2-sha256$", "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$x$00$00", "md5$1$00$00"}) {
        EXPECT_FALSE(verifyPassword("correct horse", broken)) << broken;
    }
}

TEST(CryptoTest, IdTokensCarryTheirClaimsUntilTheyExpire) {
    const Identity identity("secret-0123456789abcdef", 600);
    const std::string token = identity.issueToken(42, "kid@example.com", 1000);
    // Issued at 1000 for 600 seconds, so 1599 is the last second in which the token holds.
    auto claims = identity.verifyToken(token, 1599);
    ASSERT_TRUE(claims.ok()) << claims.error().message;
    EXPECT_EQ(claims->accountId, 42);
    EXPECT_EQ(claims->email, "kid@example.com");
    EXPECT_FALSE(identity.verifyToken(token, 1600).ok()) << "expired at issue time + lifetime";

    // A payload swapped in from another token fails the signature.
    const std::string other = identity.issueToken(43, "other@example.com", 1000);
    const auto dot1 = token.find('.'), dot2 = token.rfind('.');
    // The header and signature of account 42's token around the payload of account 43's. Each
    // piece after the first brings its own leading dot.
    const std::string swapped =
        token.substr(0, dot1) + other.substr(other.find('.'), other.rfind('.') - other.find('.')) + token.substr(dot2);
    EXPECT_FALSE(identity.verifyToken(swapped, 1001).ok());
    EXPECT_FALSE(identity.verifyToken(token + ".x", 1001).ok());
    // Same lifetime and a time well inside it, so only the key differs.
    EXPECT_FALSE(Identity("another-secret-0123456", 600).verifyToken(token, 1001).ok());
}

TEST(CryptoTest, EmailsAreCheckedAndComparedInLowerCase) {
    EXPECT_EQ(normaliseEmail("Kid@Example.COM"), "kid@example.com");
    for (const char* ok : {"a@b", "kid.name+tag@example.com"}) EXPECT_TRUE(isValidEmail(ok)) << ok;
    // Covers an empty side, a second @, and a blank or tab within the address.
    for (const char* bad : {"", "kid", "@example.com", "kid@", "a@b@c", "kid @example.com", "kid@exa\tmple.com"}) {
        EXPECT_FALSE(isValidEmail(bad)) << bad;
    }
}

}  // namespace
}  // namespace server

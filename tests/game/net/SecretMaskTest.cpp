// Masking of secrets in logged replies and forms.

#include "game/net/SecretMask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/data/EncodeData.h"
#include "tests/game/net/NetTestSupport.h"

namespace game::test {
namespace {

// Pins down which parts of a logged text are replaced by *** and which stay as they are.
// isSecretName decides by field name, and the other tests feed whole texts to maskSecrets, or a
// form to maskForm, and compare the exact result. Secrets are found in three ways: by the name of
// their field, by a list of known values passed in, and by looking like an email address. Base64
// is looked into as well, and is encoded again after masking when it decodes cleanly.
TEST(SecretMask, SecretNames) {
    for (const char* name : {"user_key", "tokens", "email", "api_key", "access_token", "id_token", "g_token", "token",
                             "Email", "USER_KEY"})
        EXPECT_TRUE(isSecretName(name)) << name;
    for (const char* name : {"name", "id", "uuid", "save_data", "tokenizer", "data", "referral_code", ""})
        EXPECT_FALSE(isSecretName(name)) << name;
}

TEST(SecretMask, MasksTheValuesOfSecretFieldsInJsonTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A masked value always comes out as a quoted string, so 12345 and null both become '***'. In
    // the cut-off case the closing quote is added after the mask, but the missing braces are not.
    const Case cases[] = {
        {"flat", q("{'name':'Budi','user_key':'uk-1','access_token':'at-2','id':42}"),
         q("{'name':'Budi','user_key':'***','access_token':'***','id':42}")},
        {"spaces and nesting", q("{ \"data\" : { 'email' : 'b@x.org', 'tokens':'t' }, 'code': 201 }"),
         q("{ \"data\" : { 'email' : '***', 'tokens':'***' }, 'code': 201 }")},
        {"non-string secret", q("{'api_key':12345,'id_token':null}"), q("{'api_key':'***','id_token':'***'}")},
        {"escaped quote inside a secret", q("{'user_key':'a\\'b','name':'x'}"), q("{'user_key':'***','name':'x'}")},
        {"cut off in a secret", q("{'code':201,'data':{'access_token':'at-12"), q("{'code':201,'data':{'access_token':'***'")},
        {"secret name as a value is not a key", q("{'field':'email','value':'required'}"),
         q("{'field':'email','value':'required'}")},
    };
    for (const Case& c : cases) EXPECT_EQ(maskSecrets(c.text), c.expected) << c.name;
}

TEST(SecretMask, MasksInsideBase64OfJsonAndReencodes) {
    const std::string inner = q("{'name':'Budi','user_key':'uk-1','access_token':'at-2'}");
    const std::string reply = q("{'code':201,'data':'") + EncodeData::EncodeBase64(inner) + q("'}");
    const std::string masked = maskSecrets(reply);
    EXPECT_EQ(masked, q("{'code':201,'data':'") +
                          EncodeData::EncodeBase64(q("{'name':'Budi','user_key':'***','access_token':'***'}")) + q("'}"));

    // Servers that escape "/" in JSON strings: the Base64 is still recognised.
    std::string withSlash = EncodeData::EncodeBase64(q("{'tokens':'??" ">'}"));  // "eyJ0b2tlbnMiOiI/Pz4ifQ=="
    ASSERT_NE(withSlash.find('/'), std::string::npos);
    std::string escaped;
    for (char c : withSlash) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    // The expected value holds freshly encoded Base64, so the backslashes of the input are gone.
    EXPECT_EQ(maskSecrets(q("{'data':'") + escaped + q("'}")),
              q("{'data':'") + EncodeData::EncodeBase64(q("{'tokens':'***'}")) + q("'}"));
}

TEST(SecretMask, MasksBrokenOrCutOffBase64WholeWhenItsReadablePartHoldsSecrets) {
    const std::string base64 = EncodeData::EncodeBase64(q("{'name':'Budi','user_key':'uk-5f3a9c17d2','id':42}"));
    // The JSON has 50 bytes, which makes 68 Base64 characters. Dropping 7 leaves 61, that is 15
    // whole groups and one stray character. Those groups still decode to 45 bytes, which include
    // the whole user_key.
    const std::string cut = base64.substr(0, base64.size() - 7);
    // Unlike a cut-off secret field, a cut-off Base64 value gets no closing quote.
    EXPECT_EQ(maskSecrets(q("{'code':201,'data':'") + cut), q("{'code':201,'data':'***"));
    // Here the string is closed, but * is not a Base64 character, so the value is masked whole
    // between its quotes.
    EXPECT_EQ(maskSecrets(q("{'data':'") + cut + q("*'}")), q("{'data':'***'}"));
    // A known secret inside Base64 under an ordinary name.
    const std::string known[] = {"at-77c1e0d2b9"};
    const std::string hidden = EncodeData::EncodeBase64("note at-77c1e0d2b9 end");
    // Only the matching part of the decoded text is replaced; the words around it survive the new
    // encoding.
    EXPECT_EQ(maskSecrets(q("{'note':'") + hidden + q("'}"), known),
              q("{'note':'") + EncodeData::EncodeBase64("note *** end") + q("'}"));
}

TEST(SecretMask, LeavesTextsWithoutSecretsByteForByte) {
    const std::string plainBase64 = q("{'code':200,'data':{'save_data':'") +
                                    EncodeData::EncodeBase64(q("{'AreaUnlock':[1,0,0]}")) + q("'}}");
    // The near misses matter here: a secret name with no value after it, an unterminated string,
    // and @ signs without a dotted domain behind them.
    for (const std::string& text : {std::string(), std::string("DETAIL nothing here"), q("{ 'code' : 200 , 'a':[1, 2] }"),
                                    plainBase64, std::string("{\"unterminated"), q("{'email'"),
                                    q("{'name':'Budi Santoso','uuid':'abcd'}"),
                                    std::string("score @ 5, user@localhost, @home")})
        EXPECT_EQ(maskSecrets(text), text) << text;
}

TEST(SecretMask, MasksKnownSecretsAndEmailAddressesWhereverTheyStand) {
    // The shorter key is a prefix of the longer one and is listed first. Replacing in list order
    // would turn the longer key into ***kkkk and leak its tail.
    const std::string known[] = {"KEYkkkk", "KEYkkkkkkkk", ""};
    EXPECT_EQ(maskSecrets("<html>bad key KEYkkkkkkkk, short KEYkkkk</html>", known),
              "<html>bad key ***, short ***</html>");
    // The full stop that ends the sentence is not taken as part of the address.
    EXPECT_EQ(maskSecrets("no account for budi.s+run@mail.example.co.id. try again"), "no account for ***. try again");
    EXPECT_EQ(maskSecrets(q("{'note':'") + EncodeData::EncodeBase64("from ab@cd.org") + q("'}")),
              q("{'note':'") + EncodeData::EncodeBase64("from ***") + q("'}"));
}

TEST(SecretMask, MasksFormFields) {
    const sb::FormFields form = {{"cid", "70003"}, {"id", "42"}, {"user_key", "uk-1"}, {"tokens", "at-2"},
                                 {"name", "has KEY123 in it"}, {"api_key", "KEY123"}, {"app_version", "1.4.2"}};
    // KEY123 is masked inside the ordinary name field too, where just the matching part is
    // replaced. The fields keep their order and are joined without URL encoding, so the spaces
    // stay.
    const std::string known[] = {"KEY123"};
    EXPECT_EQ(maskForm(form, known),
              "cid=70003&id=42&user_key=***&tokens=***&name=has *** in it&api_key=***&app_version=1.4.2");
}

}  // namespace
}  // namespace game::test

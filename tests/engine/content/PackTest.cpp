// Packs, the catalogue and the content build: archive round trips, damaged
// archives, reproducible builds, keys and labels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/Catalogue.h"
#include "engine/content/ContentBuilder.h"
#include "engine/content/Pack.h"
#include "engine/content/Sha256.h"
#include "tests/engine/content/ContentTestSupport.h"


namespace sb {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::packClaiming;
using test::readFile;
using test::simplePrefab;
using test::TempDir;
using test::writeFile;

// The expected digests are fixed literals, so a change to sha256Hex that still agrees with itself
// fails here. The catalogue test further down compares stored hashes with this same function and
// could not notice such a change.
TEST(Sha256, MatchesKnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Pack, RoundTripsFilesInPathOrder) {
    // std::string carries its own length, so the zero byte set at 5000 takes part in the
    // comparison below. A reader or writer that treated content as a C string would keep 5000 of
    // the 100000 bytes and fail the check on big.bin.
    std::string big(100000, 'x');
    big[5000] = '\0';  // binary content survives
    auto bytes = writePack({{"b/deep/c.prefab", "{}"}, {"a.txt", ""}, {"big.bin", big}});
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto files = readPack(bytes.value(), "test pack");
    ASSERT_TRUE(files) << files.error().message;
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ(files->at("a.txt"), "");
    EXPECT_EQ(files->at("b/deep/c.prefab"), "{}");
    EXPECT_EQ(files->at("big.bin"), big);
    // Input order does not change the bytes.
    auto again = writePack({{"big.bin", big}, {"a.txt", ""}, {"b/deep/c.prefab", "{}"}});
    EXPECT_EQ(again.value(), bytes.value());
}

TEST(Pack, RefusesDuplicateAndDamagedArchives) {
    // A path may occur only once, whatever the contents: files are looked up by path after
    // reading, so a second "a" would leave it open which content belongs to it.
    EXPECT_FALSE(writePack({{"a", "1"}, {"a", "2"}}));
    auto bytes = writePack({{"a.prefab", std::string(4000, 'a')}, {"b.prefab", std::string(4000, 'b')}});
    ASSERT_TRUE(bytes);
    // substr clamps to the end of the data, so this cuts something only while the pack is longer
    // than 3000 bytes. The two entries hold 8000 bytes of content; if packs ever became much
    // smaller than their content, the whole archive would pass through here and the refusal would
    // not come.
    auto cut = readPack(std::string_view(bytes.value()).substr(0, 3000), "cut.pack");
    ASSERT_FALSE(cut);
    EXPECT_THAT(cut.error().message, HasSubstr("cut.pack"));
    EXPECT_FALSE(readPack("this is not an archive at all, not even close to one", "junk.pack"));
}

TEST(Pack, RefusesHeadersThatClaimMoreThanThePackHolds) {
    // Control case: a claim of 2 bytes is accepted, so the refusals of the larger claims below
    // come from the claimed size and not from the way the archive was crafted.
    auto honest = readPack(packClaiming(2), "honest.pack");
    ASSERT_TRUE(honest) << "the crafted header itself must be readable: " << honest.error().message;
    std::vector<PackEntry> many;
    // The <= gives one entry more than the limit: with a limit of 10000 the names run from e0 to
    // e10000. They have to differ, because writePack refuses duplicates. It does accept the count,
    // so the limit is tested on the reading side.
    for (size_t i = 0; i <= kMaxPackEntries; ++i) many.push_back({"e" + std::to_string(i), ""});
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    };
    // The cast matters in the first row: shifting a plain int by 40 bits is undefined, while
    // uint64_t(1) << 40 gives the 1099511627776 named in the message. The second row claims only
    // 4096 bytes, so a check that caught just absurd sizes would miss it.
    const Case cases[] = {
        {"1 TiB entry", packClaiming(uint64_t(1) << 40), "\"a.prefab\" claims 1099511627776 bytes, more than the pack holds"},
        {"just past the end", packClaiming(4096), "\"a.prefab\" claims 4096 bytes"},
        {"too many entries", writePack(many).value(), "more than 10000 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = readPack(c.bytes, "bad.pack");
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message, HasSubstr("bad.pack: " + c.expected));
    }
}

// Each test gets a new fixture object and a freshly written source tree, so a test may change or
// break files under src without affecting the others. Two output directories allow two builds to
// be compared side by side.
class ContentBuild : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(src / "packs/chars/PLY_A.prefab", simplePrefab("PLY_A", 1));
        writeFile(src / "packs/chars/sub/PLY_B.prefab", simplePrefab("PLY_B", 2));
        writeFile(src / "packs/chars/Hello.txt", "hello");
        // These labels apply to every asset of the group, so Wind.txt ends up labelled "prefab"
        // although it is a text file, while Hello.txt in chars, which has no pack.json, gets no
        // label. The pack.json file itself does not become an asset.
        writeFile(src / "packs/extras/pack.json", R"({"labels": ["prefab", "extra"]})");
        writeFile(src / "packs/extras/Copy.prefab", simplePrefab("PLY_A", 3));  // same key as chars/PLY_A
        writeFile(src / "packs/extras/Wind.txt", "whoosh");
    }
    TempDir src, out1, out2;
};

TEST_F(ContentBuild, WritesPacksAndACatalogueThatDescribesThem) {
    auto report = buildContent(src.path(), out1.path());
    ASSERT_TRUE(report) << report.error().message;
    auto parsed = Catalogue::parse(readFile(out1 / "catalogue.json"), "catalogue.json");
    ASSERT_TRUE(parsed) << parsed.error().message;
    const Catalogue& c = parsed.value();
    // The stored version has to be the one computed from the catalogue's own data, which ties it
    // to the content it describes.
    EXPECT_EQ(c.version, c.computeVersion());
    ASSERT_EQ(c.packs.size(), 2u);
    for (const auto& p : c.packs) {
        const std::string bytes = readFile(out1 / p.file);
        EXPECT_EQ(p.size, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(p.sha256, sha256Hex(bytes));
    }
    EXPECT_EQ(c.packs[0].name, "chars");
    EXPECT_EQ(c.packs[0].file, "chars.pack");

    std::vector<std::string> rows;
    for (const auto& a : c.assets) {
        std::string labels;
        // Every label is preceded by a comma, so "[]" means no labels and "[,prefab,extra]" means
        // two, in that order.
        for (const auto& l : a.labels) labels += "," + l;
        rows.push_back(a.key + " " + a.pack + ":" + a.path + " [" + labels + "]");
    }
    // ElementsAre also checks the order: by pack, then by path in byte order, where capitals sort
    // before small letters, so sub/PLY_B.prefab follows PLY_A.prefab. The key of Copy.prefab is
    // the name written inside the prefab, not the file name.
    EXPECT_THAT(rows, ElementsAre("Hello chars:Hello.txt []", "PLY_A chars:PLY_A.prefab [,prefab]",
                                  "PLY_B chars:sub/PLY_B.prefab [,prefab]", "PLY_A extras:Copy.prefab [,prefab,extra]",
                                  "Wind extras:Wind.txt [,prefab,extra]"));

    // Two assets named PLY_A: the first in catalogue order is found by key.
    auto found = c.locate("PLY_A");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pack, "chars");
    // A key used twice is a warning and not a failure: the build succeeds and both assets stay in
    // the catalogue.
    ASSERT_EQ(report->warnings.size(), 1u);
    EXPECT_THAT(report->warnings[0], HasSubstr("\"PLY_A\" of extras/Copy.prefab is already used by chars/PLY_A.prefab"));

    // Every file of a pack is inside it.
    auto files = readPack(readFile(out1 / "chars.pack"), "chars.pack");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->at("Hello.txt"), "hello");
    EXPECT_EQ(files->count("sub/PLY_B.prefab"), 1u);
}

TEST_F(ContentBuild, IsReproducibleAndVersionFollowsContent) {
    ASSERT_TRUE(buildContent(src.path(), out1.path()));
    ASSERT_TRUE(buildContent(src.path(), out2.path()));
    for (const char* f : {"catalogue.json", "chars.pack", "extras.pack"})
        EXPECT_EQ(readFile(out1 / f), readFile(out2 / f)) << f;

    const std::string before = Catalogue::parse(readFile(out1 / "catalogue.json"), "c").value().version;
    // Paths, keys and labels stay as they were and only the bytes of one file change, so the
    // version has to depend on pack content too. The build goes into out2, which already holds the
    // earlier build and so must be overwritten.
    writeFile(src / "packs/chars/Hello.txt", "hello again");
    ASSERT_TRUE(buildContent(src.path(), out2.path()));
    EXPECT_NE(Catalogue::parse(readFile(out2 / "catalogue.json"), "c").value().version, before);
}

TEST_F(ContentBuild, RefusesABadPrefabOrLayout) {
    // The other prefabs in the tree remain valid, so one unreadable file is enough to fail the
    // whole build.
    writeFile(src / "packs/chars/Broken.prefab", "{\"name\": ");
    auto r = buildContent(src.path(), out1.path());
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, HasSubstr("Broken.prefab: JSON syntax error at line 1"));

    TempDir empty;
    auto none = buildContent(empty.path(), out1.path());
    ASSERT_FALSE(none);
    EXPECT_THAT(none.error().message, HasSubstr("packs/<group>/"));
}

struct BadCatalogue {
    const char* what;
    std::string text;
    std::string expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the short label;
// without it, a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const BadCatalogue& c, std::ostream* os) { *os << c.what; }


class CatalogueErrors : public ::testing::TestWithParam<BadCatalogue> {};

TEST_P(CatalogueErrors, AreRefusedWithTheirPlace) {
    auto r = Catalogue::parse(GetParam().text, "cat.json");
    ASSERT_FALSE(r) << GetParam().what;
    EXPECT_THAT(r.error().message, HasSubstr(GetParam().expected)) << r.error().message;
}

// A well-formed hash of 64 hex digits, so the rows that use it fail on the field they are about
// and not on "sha256". The size row is one byte over the cap: 256 * 1024 * 1024 + 1 = 268435457.
const std::string kSha(64, 'a');
INSTANTIATE_TEST_SUITE_P(
    Table, CatalogueErrors,
    ::testing::Values(
        BadCatalogue{"not json", "{", "cat.json: not a JSON object"},
        BadCatalogue{"format", R"({"format": 2, "version": "v", "packs": [], "assets": []})", "\"format\" must be 1"},
        BadCatalogue{"no version", R"({"format": 1, "packs": [], "assets": []})", "\"version\""},
        BadCatalogue{"bad hash",
                     R"({"format": 1, "version": "v", "packs": [{"name": "p", "file": "p.pack", "size": 1, "sha256": "xyz"}], "assets": []})",
                     "packs[0]: \"sha256\""},
        BadCatalogue{"path in file",
                     R"({"format": 1, "version": "v", "packs": [{"name": "p", "file": "../p.pack", "size": 1, "sha256": ")" + kSha +
                         R"("}], "assets": []})",
                     "packs[0]: \"file\" must be a plain file name"},
        BadCatalogue{"pack over the cap",
                     R"({"format": 1, "version": "v", "packs": [{"name": "p", "file": "p.pack", "size": 268435457, "sha256": ")" + kSha +
                         R"("}], "assets": []})",
                     "packs[0]: \"size\" is over the 256 MiB"},
        BadCatalogue{"unlisted pack",
                     R"({"format": 1, "version": "v", "packs": [], "assets": [{"key": "A", "pack": "q", "path": "A.prefab"}]})",
                     "assets[0]: the pack \"q\" is not listed"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names and needs them to
        // be unique, so "path in file" becomes path_in_file. Only spaces are replaced; a label
        // with other punctuation would be rejected.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

}  // namespace
}  // namespace sb

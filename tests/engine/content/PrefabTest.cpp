// Prefab files: reading into templates, instantiating them, writing them back, and
// refusing bad files with their location.

#include "engine/content/Prefab.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/engine/content/ContentTestSupport.h"

namespace sb {
namespace {

using ::testing::HasSubstr;
using test::Mood;
using test::TestMarker;
using test::TestMover;

// The root's mover refers to Body/Hand and Shadow, which come later in the text, so references can
// be resolved only once those objects exist. An empty path means the root itself, and "component"
// picks a component on the object that the path names.
const char* kRunner = R"({
  "name": "PLY_Test", "tag": "Player", "layer": 8,
  "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
  "components": [{"type": "TestMover", "fields": {
      "speed": 2.5, "jumps": 3, "flying": true, "label": "runner", "offset": [0, 0.5, -1],
      "tint": [1, 0.5, 0.25, 1], "mood": 3, "lanes": [-2, 0, 2],
      "target": {"path": "Body/Hand"}, "peer": {"path": "Shadow", "component": "TestMover"},
      "greeting": {"asset": "Hello"}}}],
  "children": [
    {"name": "Body", "children": [{"name": "Hand", "transform": {"position": [0.5, 0, 0]}}]},
    {"name": "Shadow", "active": false, "components": [
        {"type": "TestMover", "enabled": false, "fields": {"target": {"path": ""}}},
        {"type": "TestMarker", "fields": {"id": 7}}]}
  ]})";

TEST(Prefab, LoadsAndInstantiatesWithFieldsAndInternalReferences) {
    auto read = readPrefab(kRunner, "runner.prefab");
    ASSERT_TRUE(read) << read.error().message;
    // This is a reference into the object that read owns, so read has to outlive every use of
    // tmpl.
    const GameObject& tmpl = *read.value();

    World world;
    GameObject* copy = world.instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tag(), "Player");
    EXPECT_EQ(copy->layer(), 8);
    // Exact comparison works here and for the fields below because whole numbers, 0.5 and 0.25
    // have exact float values. The rotated direction goes through trigonometry and rounding, so it
    // is compared with a tolerance.
    EXPECT_EQ(copy->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copy->transform().localScale(), glm::vec3(2, 2, 2));
    // 90 degrees about y turns forward (z) into right (x).
    glm::vec3 forward = copy->transform().forward();
    EXPECT_NEAR(forward.x, 1, 1e-5);
    EXPECT_NEAR(forward.z, 0, 1e-5);

    auto* mover = copy->getComponent<TestMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->jumps, 3);
    EXPECT_TRUE(mover->flying);
    EXPECT_EQ(mover->label, "runner");
    EXPECT_EQ(mover->offset, glm::vec3(0, 0.5f, -1));
    EXPECT_EQ(mover->tint, glm::vec4(1, 0.5f, 0.25f, 1));
    // The file stores enumerations as numbers: 3 in the text has to arrive as Mood::Happy.
    EXPECT_EQ(mover->mood, Mood::Happy);
    EXPECT_EQ(mover->lanes, (std::vector<float>{-2, 0, 2}));
    EXPECT_EQ(mover->greeting.key, "Hello");

    // References point into the copy, not into the template.
    GameObject* hand = copy->find("Body/Hand");
    GameObject* shadow = copy->find("Shadow");
    ASSERT_TRUE(hand && shadow);
    // Comparing pointers, not names, is what tells the copy from the template, since the template
    // has a Body/Hand of its own.
    EXPECT_EQ(mover->target.get(), hand);
    EXPECT_EQ(mover->peer.get(), shadow->getComponent<TestMover>());
    // The empty path in Shadow's mover leads back to the copied root, so a reference may point up
    // the tree as well as down.
    EXPECT_EQ(shadow->getComponent<TestMover>()->target.get(), copy);
    EXPECT_FALSE(shadow->activeSelf());
    // Lookup still finds the component although it is disabled and its object inactive; both flags
    // are state to be carried over, not reasons to skip anything.
    EXPECT_FALSE(shadow->getComponent<TestMover>()->enabled());
    EXPECT_EQ(shadow->getComponent<TestMarker>()->id, 7);
}

TEST(Prefab, WriteThenReadGivesTheSameText) {
    auto first = readPrefab(kRunner, "runner.prefab");
    ASSERT_TRUE(first) << first.error().message;
    // The baseline is the text from the first write, not kRunner, whose spacing and layout are
    // handwritten. The test asks for a fixed point: reading that text and writing it again must
    // give the same characters.
    const std::string text = writePrefabText(*first.value());
    auto second = readPrefab(text, "written.prefab");
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(writePrefabText(*second.value()), text);

    // A live instance writes the same tree (its root name aside).
    World world;
    GameObject* copy = world.instantiate(*first.value());
    // Instantiating gives the root a different name, so the authored one is put back before
    // comparing. Everything else has to match, including references, which must come out as paths
    // relative to the copy's root.
    copy->setName("PLY_Test");
    EXPECT_EQ(writePrefabText(*copy), text);
}

TEST(Prefab, TheCompactFormReadsAsTheSameTreeAndItsNameAsTheKey) {
    auto compact = compactPrefab(kRunner, "runner.prefab");
    ASSERT_TRUE(compact) << compact.error().message;
    // The leading magic marks the compact form. readPrefab and prefabName take either form through
    // the same parameter, so callers need not say which one they hold.
    EXPECT_TRUE(compact->starts_with(kCompactPrefabMagic));
    EXPECT_LT(compact->size(), std::string_view(kRunner).size()) << "no spacing, no quoted numbers";
    auto fromText = readPrefab(kRunner, "runner.prefab");
    auto fromCompact = readPrefab(compact.value(), "runner.prefab");
    ASSERT_TRUE(fromText && fromCompact) << (fromCompact ? "" : fromCompact.error().message);
    // Both trees are compared through their written text, which covers names, transforms, fields
    // and references in one check without an equality operator for objects.
    EXPECT_EQ(writePrefabText(*fromCompact.value()), writePrefabText(*fromText.value()));
    auto name = prefabName(compact.value(), "runner.prefab");
    ASSERT_TRUE(name);
    EXPECT_EQ(name.value(), "PLY_Test");
}

TEST(Prefab, ADamagedCompactFormIsRefusedAndSyntaxErrorsStopTheTool) {
    const std::string compact = compactPrefab(kRunner, "runner.prefab").value();
    const size_t body = kCompactPrefabMagic.size();
    // In MessagePack a short map is one byte: 0x8 in the high half, the number of pairs in the low
    // half. kRunner's root has six keys, giving 0x86, and the increment further down makes it
    // 0x87. The assertion guards that trick, which would mean something else on another kind of
    // byte.
    ASSERT_EQ(static_cast<unsigned char>(compact[body]) & 0xf0, 0x80) << "the root is a short map";
    // The first sample has an unused format byte where the root should start; the second is a
    // complete prefab followed by one extra byte, so a reader must also check that nothing is left
    // over.
    std::vector<std::string> damaged = {std::string(kCompactPrefabMagic) + "\xc1", compact + '\x01'};
    // Cuts start right after the magic, which stays whole so that the data is still recognised as
    // compact. The first sample has no body at all and the last lacks only its final byte.
    for (size_t n = body; n < compact.size(); ++n) damaged.push_back(compact.substr(0, n));  // every cut
    std::string morePairs = compact;
    ++morePairs[body];  // the root claims one more key and value than it holds
    damaged.push_back(morePairs);
    std::string unknownFormat = compact;
    // The byte just before the characters is the string's header, which holds its type and length.
    unknownFormat[compact.find("PLY_Test") - 1] = '\xc1';  // the root's name becomes an unused format byte
    damaged.push_back(unknownFormat);
    std::string notUtf8 = compact;
    // 0xff occurs nowhere in valid UTF-8. The string's length stays correct, so the structure
    // still parses and only a check of the text itself can find this.
    notUtf8[compact.find("PLY_Test")] = '\xff';  // text the JSON form could not hold
    damaged.push_back(notUtf8);
    // Byte by byte: a map of one pair, a string of four characters, "name", then a float64 whose
    // eight bytes start with 7f f0. The six zero bytes are appended as a counted string because a
    // zero inside a literal would end its conversion to std::string.
    std::string infinite = std::string(kCompactPrefabMagic) + "\x81\xa4name\xcb\x7f\xf0" + std::string(6, '\0');
    damaged.push_back(infinite);  // a float64 infinity: JSON has none
    for (const std::string& bytes : damaged) {
        auto built = readPrefab(bytes, "pack:runner.prefab");
        // prefabName has to refuse every sample too, even where the root's name is intact and the
        // damage comes later, such as the extra byte at the end. It therefore cannot stop once it
        // has found the name.
        auto name = prefabName(bytes, "pack:runner.prefab");
        ASSERT_FALSE(built) << bytes.size() << " bytes";
        ASSERT_FALSE(name) << bytes.size() << " bytes";
        for (const std::string& message : {built.error().message, name.error().message})
            EXPECT_THAT(message, HasSubstr("pack:runner.prefab: the compact prefab is damaged; rebuild")) << bytes.size() << " bytes";
    }
    // The compact form is only made of valid JSON: the text's fault, with its place.
    auto bad = compactPrefab("{\"name\": \"A\",\n  oops}", "a.prefab");
    ASSERT_FALSE(bad);
    EXPECT_THAT(bad.error().message, HasSubstr("a.prefab: JSON syntax error at line 2, column 3"));
    // A number beyond a double is refused, not thrown.
    for (auto result : {readPrefab("{\"name\": \"A\", \"layer\": 5E555}", "big.prefab").error(),
                        prefabName("{\"name\": 5E555}", "big.prefab").error(),
                        compactPrefab("[5E555]", "big.prefab").error()})
        EXPECT_THAT(result.message, HasSubstr("big.prefab: a number too large to read"));
}

TEST(Prefab, ReferencesLeavingTheTreeAreWrittenNull) {
    World world;
    GameObject* outside = world.createObject("Outside");
    GameObject* root = world.createObject("Root");
    auto* mover = root->addComponent<TestMover>();
    // The target lives in the same world but not below root, so no path from root can name it.
    // Writing gives null without an error, whereas reading a path that is missing from the tree is
    // refused.
    mover->target = outside;
    Json j = writePrefab(*root);
    EXPECT_TRUE(j["components"][0]["fields"]["target"].is_null());
}

struct BadPrefab {
    const char* what;
    std::string text;
    std::string expected;  // part of the error
};
// Prints the case label in test output in place of the struct's bytes.
void PrintTo(const BadPrefab& c, std::ostream* os) { *os << c.what; }


class PrefabErrors : public ::testing::TestWithParam<BadPrefab> {};

TEST_P(PrefabErrors, AreRefusedWithTheirLocation) {
    auto r = readPrefab(GetParam().text, "bad.prefab");
    ASSERT_FALSE(r) << GetParam().what;
    EXPECT_THAT(r.error().message, HasSubstr("bad.prefab: "));
    EXPECT_THAT(r.error().message, HasSubstr(GetParam().expected)) << r.error().message;
    // The compact form is read by its own walk over the bytes: the same fault, the same words.
    auto compact = compactPrefab(GetParam().text, "bad.prefab");
    // Only the syntax row leaves here. The other rows are valid JSON with wrong content, which
    // compactPrefab lets through, so their faults have to be found when the compact form is read.
    if (!compact) return;  // not JSON: the tool refuses it before packing
    auto fromCompact = readPrefab(compact.value(), "bad.prefab");
    ASSERT_FALSE(fromCompact) << GetParam().what;
    // The whole message is compared, not a part of it, so a change to the wording or location in
    // one reader has to be made in the other as well.
    EXPECT_EQ(fromCompact.error().message, r.error().message);
}

// Places are object names joined by slashes, or "(root)" when the root has no name to show, and
// list items count from 0, so "x" in [1, "x"] is item 1. The range rows hold numbers that fit a
// double but not the field: 1e39 is above the largest float, about 3.4e38, and 3e9 is above the
// largest 32-bit int, 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefabErrors,
    ::testing::Values(
        BadPrefab{"syntax", "{\"name\": \"A\",\n  \"tag\": }", "JSON syntax error at line 2, column 10"},
        BadPrefab{"no name", R"({"tag": "x"})", "(root): \"name\" must be a non-empty string"},
        BadPrefab{"unknown key", R"({"name": "A", "children": [{"name": "B", "colour": 1}]})",
                  "A/B: unknown key \"colour\""},
        BadPrefab{"unknown type", R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})",
                  "A/B: unknown component type \"Nope\""},
        BadPrefab{"unknown field", R"({"name": "A", "components": [{"type": "TestMarker", "fields": {"idd": 1}}]})",
                  "A: TestMarker: unknown field \"idd\"; its fields are id"},
        BadPrefab{"wrong kind",
                  R"({"name": "A", "children": [{"name": "B", "components": [{"type": "TestMover", "fields": {"lanes": [1, "x"]}}]}]})",
                  "A/B: TestMover.lanes: item 1: expected a number"},
        BadPrefab{"reference outside", R"({"name": "A", "components": [{"type": "TestMover", "fields": {"target": {"path": "Missing"}}}]})",
                  "A: TestMover.target: reference to \"Missing\", which is not in this tree"},
        BadPrefab{"component name kind",
                  R"({"name": "A", "components": [{"type": "TestMover", "fields": {"peer": {"path": "", "component": 1}}}]})",
                  "A: TestMover.peer: expected null or a reference"},
        BadPrefab{"bad asset", R"({"name": "A", "components": [{"type": "TestMover", "fields": {"greeting": "Hello"}}]})",
                  "A: TestMover.greeting: expected null or an asset reference"},
        BadPrefab{"enumeration kind", R"({"name": "A", "components": [{"type": "TestMover", "fields": {"mood": 1.5}}]})",
                  "A: TestMover.mood: expected an integer (enumeration value)"},
        BadPrefab{"vector kind", R"({"name": "A", "components": [{"type": "TestMover", "fields": {"tint": [1, 2, true, 4]}}]})",
                  "A: TestMover.tint: expected 4 numbers"},
        BadPrefab{"enabled kind", R"({"name": "A", "components": [{"type": "TestMarker", "enabled": 1}]})",
                  "A: TestMarker: \"enabled\" must be true or false"},
        BadPrefab{"layer", R"({"name": "A", "layer": 40})", "A: \"layer\" must be a whole number from 0 to 31"},
        BadPrefab{"rotation", R"({"name": "A", "transform": {"rotation": [1, 2]}})", "A: transform \"rotation\""},
        BadPrefab{"scale beyond a float", R"({"name": "A", "transform": {"scale": [1, -1.9e207, 1]}})",
                  "A: transform \"scale\": expected 3 numbers within a float's range"},
        BadPrefab{"float beyond a float", R"({"name": "A", "components": [{"type": "TestMover", "fields": {"speed": 1e39}}]})",
                  "A: TestMover.speed: a number out of this field's range"},
        BadPrefab{"integer beyond an int", R"({"name": "A", "components": [{"type": "TestMover", "fields": {"jumps": 3e9}}]})",
                  "A: TestMover.jumps: a number out of this field's range"}),
    [](const auto& info) {
        // Spaces become underscores because test names may not contain them; two labels that
        // differ only in that way would clash.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(Prefab, ComponentMissingOnAReferencedObjectNamesThePath) {
    // "peer" wants a TestMover on the root; the root has only a TestMarker.
    auto r = readPrefab(R"({"name": "A", "components": [{"type": "TestMarker"}],
        "children": [{"name": "B", "components": [{"type": "TestMover", "fields": {"peer": {"path": ""}}}]}]})",
                        "bad.prefab");
    // The empty path does find an object, the root A, so this is a different failure from a
    // reference to a missing path. The message starts from A/B, the object holding the field,
    // because that is where the file has to be corrected.
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, HasSubstr("bad.prefab: A/B: TestMover.peer: no component"));
}

}  // namespace
}  // namespace sb

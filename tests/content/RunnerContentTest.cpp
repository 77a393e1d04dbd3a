// The run's generated content (content/packs/runner, content/Materials,
// content/Meshes/Runner): it is exactly what sunbun-runnergen writes, every prefab
// reads with the real component types, and the layout the run's code relies on
// holds for every character, area piece and gadget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/content/Prefab.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderResources.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/run/NewGameManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "game/world/AutoDestroyParticle.h"
#include "game/world/BlobShadow.h"
#include "game/world/CoinScript.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/MagnetDetector.h"
#include "game/world/ObstacleScript.h"
#include "game/world/PlatformDestroy.h"
#include "game/world/PlatformMoving.h"
#include "game/world/PlayerAnimationsTriggers.h"
#include "game/world/ProjectileBazooka.h"
#include "game/world/PlayerMove.h"
#include "game/world/ToolNames.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = SUNBUN_CONTENT_DIR;

// Binary mode keeps every byte as stored, which the byte-for-byte comparison of generated files
// needs, pictures included. A file that can't be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The generator's folders and the kind of file it owns in each.
const std::pair<const char*, const char*> kOwned[] = {
    {"packs/runner", ".prefab"}, {"packs/menu", ".prefab"}, {"Materials", ".json"}, {"Materials", ".tga"}, {"Meshes/Runner", ".obj"}};

// Paths are returned relative to root and with forward slashes, so the sets of two different roots
// can be compared directly. A folder that doesn't exist is skipped, since iterating it would
// throw. Files with another extension in these folders are not reported, so they may lie beside
// the generated ones.
std::set<std::string> ownedFiles(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& [folder, ext] : kOwned) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.is_regular_file() && e.path().extension() == ext) out.insert(fs::relative(e.path(), root).generic_string());
    }
    return out;
}

// Runs the generator into a scratch folder and compares both ways: a file it makes must be
// committed with the same bytes, and a committed file of an owned kind must still be made.
TEST(RunnerContent, CommittedFilesAreWhatTheGeneratorWrites) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's output.
    const fs::path out = fs::temp_directory_path() / ("sunbun-runnergen-" + std::to_string(::getpid()));
    // Leftovers of an earlier process with the same id would otherwise count as freshly generated.
    fs::remove_all(out);
    const std::string command = std::string("\"") + SUNBUN_RUNNERGEN + "\" \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::set<std::string> made = ownedFiles(out), committed = ownedFiles(kContent);
    // With an empty set the first loop below would have nothing to compare and would pass.
    ASSERT_FALSE(made.empty());
    for (const std::string& f : made) {
        if (!committed.count(f)) {
            ADD_FAILURE() << "content/" << f << " is generated but not committed; run `ninja runner-content`";
            continue;
        }
        // The comparison sits inside EXPECT_TRUE so that a failure prints only the message.
        // EXPECT_EQ would print both contents in full, and some of them are binary.
        EXPECT_TRUE(readFile(out / f) == readFile(kContent / f))
            << "content/" << f << " differs from what sunbun-runnergen writes; edit the generator's tables "
            << "(tools/runnergen), not the file, and run `ninja runner-content`";
    }
    for (const std::string& f : committed)
        EXPECT_TRUE(made.count(f)) << "content/" << f << " is no longer generated; run `ninja runner-content` to remove it";
    fs::remove_all(out);
}

// --- reading ---

struct Loaded {
    // Owns the whole tree. The table that holds it is static and never changes after loading, so
    // references from prefab() stay valid from one test to the next.
    std::unique_ptr<sb::GameObject> root;
    // The same text as plain JSON, kept so that collectResources can find material and mesh names
    // without knowing the component types.
    sb::Json json;
};

// Reads all the runner prefabs on the first call and shares them between the tests. A file that
// fails to parse is recorded as a failure in whichever test calls first and is left out of the
// table, so later lookups of it fail as well.
const std::map<std::string, Loaded>& prefabs() {
    static const std::map<std::string, Loaded> all = [] {
        std::map<std::string, Loaded> m;
        for (const auto& e : fs::recursive_directory_iterator(kContent / "packs/runner")) {
            if (e.path().extension() != ".prefab") continue;
            const std::string text = readFile(e.path());
            auto tree = sb::readPrefab(text, e.path().string());
            EXPECT_TRUE(tree) << (tree ? "" : tree.error().message);
            if (!tree) continue;
            // The key is the root object's name, not the file name. If two files had the same root
            // name, the later one would replace the earlier and the table would be one entry
            // short.
            const std::string key = (*tree)->name();
            m[key] = Loaded{std::move(*tree), sb::Json::parse(text)};
        }
        return m;
    }();
    return all;
}

const sb::GameObject& prefab(const std::string& key) {
    auto it = prefabs().find(key);
    // Throwing lets the function return a reference. GoogleTest reports the exception as a failure
    // of the running test, with the missing key in its message.
    if (it == prefabs().end()) throw std::runtime_error("no prefab \"" + key + "\" under content/packs/runner");
    return *it->second.root;
}

// Triangles of a mesh field (a primitive or a generated file), loaded once.
std::shared_ptr<const sb::Mesh> meshOf(const sb::MeshRenderer& r) {
    static std::map<std::string, std::shared_ptr<const sb::Mesh>> cache;
    const std::string& path = r.mesh()->resourcePath();
    // Built-in shapes are tried first, as their path names no file on disk.
    if (auto p = sb::Mesh::primitive(path)) return p;
    // The slot is empty on the first request for a path. If loading throws, it stays empty and the
    // next call tries again. The reference stays good because a map doesn't move its entries.
    auto& slot = cache[path];
    if (!slot) {
        auto m = sb::Mesh::loadObj(kContent / (path + ".obj"), path);
        if (!m) throw std::runtime_error(m.error().message);
        slot = *m;
    }
    return slot;
}

// The world box of a renderer's mesh in its prefab (the root at the origin).
sb::Bounds worldBounds(const sb::GameObject& o) {
    // The object must have a MeshRenderer, and its mesh at least one vertex. Callers assert or
    // select for the renderer first.
    const auto* r = o.getComponent<sb::MeshRenderer>();
    const auto mesh = meshOf(*r);
    const glm::mat4& m = o.transform().localToWorldMatrix();
    // The box starts as a single point, the first vertex, and grows from there. Starting at the
    // origin would stretch it: vertices from z = 58 to 60 would give a box from 0 to 60.
    // Transforming each vertex, not the corners of a local box, keeps the result tight for turned
    // parts.
    sb::Bounds b = sb::Bounds::fromMinMax(glm::vec3(m * glm::vec4(mesh->positions()[0], 1)), glm::vec3(m * glm::vec4(mesh->positions()[0], 1)));
    for (const glm::vec3& p : mesh->positions()) b.encapsulate(glm::vec3(m * glm::vec4(p, 1)));
    return b;
}

// The world box of a box collider.
sb::Bounds boxOf(const sb::GameObject& o) {
    const auto* c = o.getComponent<sb::BoxCollider>();
    // Only two opposite corners are transformed, so the object's rotation must keep its edges
    // along the axes. The min and max in the return put the corners back in order when a half turn
    // or a negative scale swaps them.
    const glm::vec3 lo = o.transform().transformPoint(c->center() - c->size() / 2.0f);
    const glm::vec3 hi = o.transform().transformPoint(c->center() + c->size() / 2.0f);
    return sb::Bounds::fromMinMax(glm::min(lo, hi), glm::max(lo, hi));
}

// The sum is 41 and counts distinct root names, so an unreadable prefab or a repeated name shows
// here as a smaller number. A new prefab in the folder needs its group's count raised.
TEST(RunnerContent, EveryPrefabReadsWithTheGameComponents) {
    // Characters, effects (with the wind projectile), areas, gadgets and the snack
    // obstacles turn into; each read without error above.
    EXPECT_EQ(prefabs().size(), 6u + 5u + 3u + 26u + 1u);
}

TEST(RunnerContent, TheWindProjectileFliesFreeAndMeetsObstaclesByTrigger) {
    // The key comes from the game's own constant, so changing it there without renaming the prefab
    // makes this lookup throw.
    const sb::GameObject& wind = prefab(game::NewGameManager::kProjectileKey);
    ASSERT_TRUE(wind.getComponent<game::ProjectileBazooka>());
    const auto* body = wind.getComponent<sb::Rigidbody>();
    ASSERT_TRUE(body) << "trigger contacts need a body on one side; obstacles have none";
    EXPECT_FALSE(body->useGravity()) << "it would drop into the ground before it reaches an obstacle";
    EXPECT_FALSE(body->isKinematic()) << "its velocity carries it";
    const auto* ball = wind.getComponent<sb::SphereCollider>();
    ASSERT_TRUE(ball);
    EXPECT_TRUE(ball->isTrigger()) << "a solid ball would bounce off the ground and the obstacles";
}

TEST(RunnerContent, TheSnackObstaclesTurnIntoIsAlwaysShown) {
    const sb::GameObject& coin = prefab(game::ObstacleScript::kSnackKey);
    EXPECT_EQ(coin.tag(), "Coin") << "the touch magnet pulls only snacks tagged Coin";
    const auto* script = coin.getComponent<game::CoinScript>();
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->alwaysShow);
    ASSERT_TRUE(coin.getComponent<sb::SphereCollider>());
    EXPECT_TRUE(coin.getComponent<sb::SphereCollider>()->isTrigger());
}

// --- characters ---

const char* const kCharacters[] = {"PLY_Takumo", "PLY_Koruma", "PLY_Merisa", "PLY_Bronto", "PLY_Fizzel", "PLY_Pirika"};
// Three of these must be Bool, isJumping and the two names ending in Mode, and the other seven
// must be triggers. Jumping and isJumping are separate parameters of different types.
const char* const kParameters[] = {"RunningTrigger", "StartToFlyTrigger", "FlyingTrigger", "StartToDownTrigger", "HitTrigger",
                                   "EndRun",         "Jumping",           "isJumping",     "BlastTubeMode",      "PushAttackMode"};

// The parameter is a prefab key. Each TEST_P below runs once for every name in kCharacters.
class Character : public ::testing::TestWithParam<const char*> {};

TEST_P(Character, RootStandsOnItsFeetWithThePlayerController) {
    const sb::GameObject& root = prefab(GetParam());
    EXPECT_EQ(root.tag(), "Player");
    EXPECT_EQ(root.layer(), 8);
    const auto* body = root.getComponent<sb::Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->mass(), 1);
    EXPECT_TRUE(body->useGravity());
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(body->freezeRotation());
    const auto* capsule = root.getComponent<sb::CapsuleCollider>();
    ASSERT_TRUE(capsule);
    EXPECT_FALSE(capsule->isTrigger());
    // The centre must lie half the height above the root: a capsule 1.8 high needs its centre at y
    // = 0.9. Otherwise the character would float above the ground or its root would rest off it.
    EXPECT_NEAR(capsule->center().y - capsule->height() / 2, 0, 1e-3) << "the capsule's bottom is the feet, y = 0";

    const auto* move = root.getComponent<game::PlayerMove>();
    ASSERT_TRUE(move);
    EXPECT_GE(move->powerForce, 9);
    EXPECT_LE(move->powerForce, 11);
    // The height of a jump is v² / 2g, and v equals jumpForce only because the mass was checked to
    // be 1 above. A jumpForce of 7.5 gives 56.25 / 19.62, about 2.87, and passes; 7.0 gives just
    // under 2.5 and fails. The lower limit leaves at least 0.9 above the tallest obstacle, which
    // LayoutsAreFairToAChild holds to 1.6.
    const float hop = move->jumpForce * move->jumpForce / (2 * 9.81f);  // impulse on mass 1 = take-off speed
    EXPECT_GE(hop, 2.5f) << "jumpForce " << move->jumpForce;
    EXPECT_LE(hop, 3.0f) << "jumpForce " << move->jumpForce;
    const sb::GameObject* spawner = root.find("BazookaSpawner");
    ASSERT_TRUE(spawner);
    // Compares addresses, not names: the controller's reference must have resolved to the child of
    // this very tree.
    EXPECT_EQ(move->bazookaSpawner.get(), spawner);
    EXPECT_NEAR(spawner->transform().localPosition().y, 1.2f, 0.2f);
    EXPECT_GT(spawner->transform().localPosition().z, 0.5f);

    const sb::GameObject* shadow = root.find("BlobShadow");
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->getComponent<game::BlobShadow>());
    ASSERT_TRUE(shadow->getComponent<sb::MeshRenderer>());
    // Measured after the transform, so a thick mesh that is scaled flat passes and a tilted disc
    // fails.
    const sb::Bounds disc = worldBounds(*shadow);
    EXPECT_LT(disc.size().y, 0.01f) << "a flat disc";
}

TEST_P(Character, ModelAnimatesEveryStateAndLiftsOffOnTheTakeOffEvent) {
    const sb::GameObject& root = prefab(GetParam());
    ASSERT_GE(root.childCount(), 1u);
    // The Model is taken by position and then checked by name, so putting another child before it
    // in the prefab fails here.
    const sb::GameObject* model = root.child(0);
    EXPECT_EQ(model->name(), "Model");
    const auto* animator = model->getComponent<sb::Animator>();
    ASSERT_TRUE(animator && animator->controller());
    const sb::AnimatorController& c = *animator->controller();
    for (const char* p : kParameters) {
        const int i = c.findParameter(p);
        // A missing parameter gives a negative index, so this has to stop the test before the
        // index is used below.
        ASSERT_GE(i, 0) << p;
        const bool isBool = std::string(p) == "isJumping" || std::string(p).ends_with("Mode");
        EXPECT_EQ(c.parameters[i].type, isBool ? sb::AnimatorParameterType::Bool : sb::AnimatorParameterType::Trigger) << p;
    }
    EXPECT_TRUE(model->getComponent<game::PlayerAnimationsTriggers>());

    // Every state starts a clip of the Model's player, and the take-off lifts off about 1 s in.
    const auto* player = model->getComponent<sb::AnimationPlayer>();
    ASSERT_TRUE(player);
    int lifts = 0;
    ASSERT_EQ(c.layers.size(), 1u);
    for (const sb::AnimatorState& s : c.layers[0].states) {
        // Stays false for a state without a Play event, or with one whose argument isn't a string.
        // The check after the loop then names that state.
        bool plays = false;
        for (const sb::AnimationEvent& e : s.events) {
            // The argument can hold different types, and std::get would throw on anything but a
            // string.
            if (e.function == "Play" && std::holds_alternative<std::string>(e.argument.value)) {
                const std::string clip = std::get<std::string>(e.argument.value);
                plays = player->clip(clip) != nullptr;
                EXPECT_TRUE(plays) << s.name << " plays a missing clip " << clip;
            }
            // Counted over all states, and the total must be 1: a second state with this event
            // would lift the character twice, and none would leave it on the ground.
            if (e.function == "SetPlayerToFly") {
                ++lifts;
                EXPECT_NEAR(e.time, 1.0f, 0.3f) << s.name;
                // The event has to fall inside the state. An event at 1.0 in a state of length 1.0
                // fails.
                EXPECT_GT(s.length, e.time) << s.name << " ends before its event";
            }
        }
        EXPECT_TRUE(plays) << s.name << " starts no clip";
    }
    EXPECT_EQ(lifts, 1);
    for (const char* state : {"Idle", "Run", "Jump", "Hit", "EndRun", "TakeOff", "Fly", "Land"})
        EXPECT_GE(c.layers[0].findState(state), 0) << state;
    // Clips move only what exists under the Model.
    for (const sb::AnimationClip& clip : player->clips())
        for (const sb::AnimationCurve& curve : clip.curves)
            EXPECT_TRUE(curve.path.empty() || model->find(curve.path)) << clip.name << " moves a missing " << curve.path;

    // Children are addressed by index: 0 and 1 are body parts, 2 is the magnet. Reordering them in
    // the generator breaks the checks below even if the names stay the same.
    ASSERT_GE(model->childCount(), 3u);
    const sb::GameObject* magnet = model->child(2);
    EXPECT_EQ(magnet->name(), "Magnet");
    EXPECT_FALSE(magnet->activeSelf());
    EXPECT_EQ(magnet->layer(), 8);
    const auto* sphere = magnet->getComponent<sb::SphereCollider>();
    ASSERT_TRUE(sphere);
    EXPECT_TRUE(sphere->isTrigger());
    EXPECT_NEAR(sphere->radius(), 6, 1);
    EXPECT_TRUE(magnet->getComponent<game::MagnetDetector>()) << "the magnet pulls snacks";
    // Passing true includes hidden parts, so a body part whose meshes start hidden still counts.
    for (size_t i : {0u, 1u}) EXPECT_FALSE(model->child(i)->getComponentsInChildren<sb::MeshRenderer>(true).empty()) << "body part " << i;
}

// The take-off's relay message, as the run hears it.
struct TakeOffLog {
    // Every message is kept in order, so the test can check the number of lifts as well as the
    // value sent.
    std::vector<int> payloads;
    void onTrigger(const void*, const int& v) { payloads.push_back(v); }
};

TEST_P(Character, InAWorldItRunsAndItsTakeOffPostsTheLiftOnce) {
    sb::World world;
    world.addSubsystem<sb::PhysicsWorld>();
    // The data root has to be set before the character is instantiated, because shown parts
    // resolve their meshes and materials as they wake.
    sb::renderResources(world).setRoot(kContent);
    // The scene is empty, so nothing but the character can drive the animator. There is no ground
    // either, and for that reason nothing below depends on the character's position.
    world.registerScene(0, "Empty", [](sb::World&) {});
    ASSERT_TRUE(world.loadSceneNow(0));
    sb::GameObject* character = world.instantiate(prefab(GetParam()));
    ASSERT_TRUE(character);
    TakeOffLog log;
    auto& bus = game::ReNotificationCenter::instance();
    const auto handler = game::Handler::of(&log, &TakeOffLog::onTrigger);
    // The bus is a singleton that outlives this test, while log is a local variable. Until
    // RemoveObserver at the end, use only EXPECT here: a failing ASSERT would return early and
    // leave the bus with a pointer to a dead object.
    bus.AddObserver(handler, game::ReMessageCenter::PLAYER_ANIMTRIGGER);
    auto frames = [&](double seconds) {
        // Adding 0.5 rounds to the nearest whole count, so a quotient that lands just below an
        // integer doesn't lose a frame. 0.9 s makes 45 frames and 0.3 s makes 15.
        for (int i = 0; i < int(seconds / 0.02 + 0.5); ++i) world.frame(0.02);
    };
    sb::GameObject* model = character->child(0);
    auto* animator = model->getComponent<sb::Animator>();
    auto* clips = model->getComponent<sb::AnimationPlayer>();
    frames(0.1);
    // The animator and the clip player are separate components. Checking both shows that the
    // state's Play event reached the player, and not just that the state changed.
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_EQ(clips->currentClipName(), "Idle");
    animator->setTrigger("RunningTrigger");
    frames(0.1);
    EXPECT_EQ(animator->currentStateName(), "Run");
    EXPECT_EQ(clips->currentClipName(), "Run") << "the state starts its clip";
    EXPECT_TRUE(clips->isPlaying());
    // The resources resolved from the data folder: no stand-ins left.
    for (const sb::MeshRenderer* r : character->getComponentsInChildren<sb::MeshRenderer>()) {
        EXPECT_FALSE(r->mesh()->isUnresolved()) << r->gameObject().name();
        EXPECT_FALSE(r->sharedMaterial()->isUnresolved()) << r->gameObject().name();
    }
    animator->setTrigger("StartToFlyTrigger");
    // From the trigger on, the checks fall at 0.9 s, 1.2 s and 2.2 s: no message, then one, then
    // still one. The lift therefore has to come between 0.9 and 1.2 s, which is tighter than the
    // 0.7 to 1.3 allowed for the authored event time.
    frames(0.9);
    EXPECT_EQ(animator->currentStateName(), "TakeOff");
    EXPECT_TRUE(log.payloads.empty()) << "lifted before the jump into the air";
    frames(0.3);
    // The braces make a list with one element of value 1, so this checks the count and the payload
    // together.
    EXPECT_EQ(log.payloads, std::vector<int>{1});
    frames(1.0);
    EXPECT_EQ(log.payloads.size(), 1u) << "the take-off holds at its end and lifts once";
    animator->setTrigger("FlyingTrigger");
    frames(0.1);
    EXPECT_EQ(clips->currentClipName(), "Fly");
    // Must use the same handler and message as AddObserver, and must run before log goes out of
    // scope.
    bus.RemoveObserver(handler, game::ReMessageCenter::PLAYER_ANIMTRIGGER);
}

INSTANTIATE_TEST_SUITE_P(Runner, Character, ::testing::ValuesIn(kCharacters));

TEST(RunnerContent, CharactersLookDifferent) {
    // Six creatures: no two share their main colour or their outline of parts.
    std::set<std::string> furs, outlines;
    for (const char* key : kCharacters) {
        const sb::GameObject* model = prefab(key).child(0);
        const auto* torso = model->find("Body/Torso")->getComponent<sb::MeshRenderer>();
        // Colour is compared through the path of the torso's material, so two characters that use
        // the same material collapse into one entry of the set.
        furs.insert(torso->sharedMaterial()->resourcePath());
        std::string outline;
        // The outline is the names of the direct children of these three parts, joined in order.
        // Adding, removing or renaming one ear or spike is enough to tell two characters apart,
        // while changing only sizes is not.
        for (const sb::GameObject* part : {model->find("Head"), model->find("Tail"), model->find("Body")})
            for (size_t i = 0; i < part->childCount(); ++i) outline += part->child(i)->name() + ",";
        outlines.insert(outline);
    }
    EXPECT_EQ(furs.size(), 6u);
    EXPECT_EQ(outlines.size(), 6u);
}

// --- effects ---

TEST(RunnerContent, EffectsEmitAndOneShotsRemoveThemselves) {
    struct Case {
        const char* key;
        // Decides two checks at once. A one-shot must not loop and must carry AutoDestroyParticle,
        // while a looping effect must lack it, or it would be removed while still needed.
        bool oneShot;
    };
    for (const Case& c : {Case{"e_Run", false}, Case{"e_GetHit", true}, Case{"e_Sunbun", true}}) {
        const sb::GameObject& root = prefab(c.key);
        // Hidden systems are included, so each particle system of the effect has to follow the
        // same rule.
        const auto systems = root.getComponentsInChildren<sb::ParticleSystem>(true);
        ASSERT_FALSE(systems.empty()) << c.key;
        EXPECT_EQ(root.getComponent<game::AutoDestroyParticle>() != nullptr, c.oneShot) << c.key;
        for (const sb::ParticleSystem* s : systems) {
            EXPECT_EQ(s->looping(), !c.oneShot) << c.key;
            EXPECT_TRUE(s->playOnAwake()) << c.key;
            ASSERT_TRUE(s->material()) << c.key;
        }
    }
}

// --- area pieces ---

const char* const kAreas[] = {"PreHistoricalArea", "FutureArea", "NowEra"};

struct Box {
    // Where the object sits, as layout/name, used only in failure messages.
    std::string name;
    sb::Bounds b;
};

// Boxes overlap only if they do so on all three axes, so one separating axis is enough to return
// false. Faces that merely touch don't count: 0 to 1 beside 1 to 2 is no overlap.
bool overlap(const sb::Bounds& a, const sb::Bounds& b) {
    for (int i = 0; i < 3; ++i)
        if (a.max()[i] <= b.min()[i] || b.max()[i] <= a.min()[i]) return false;
    return true;
}

class Area : public ::testing::TestWithParam<const char*> {};

TEST_P(Area, GroundEndAndWallsAreWhereTheRunExpectsThem) {
    const sb::GameObject& root = prefab(GetParam());
    ASSERT_TRUE(root.getComponent<game::PlatformMoving>());
    // The ground must stay the first child, because the length of a piece is measured from that
    // child's renderer.
    const sb::GameObject* ground = root.child(0);
    EXPECT_EQ(ground->name(), "Ground");
    EXPECT_EQ(ground->tag(), "Ground");
    ASSERT_TRUE(ground->getComponent<sb::MeshRenderer>()) << "the first child's renderer measures the piece";
    const sb::Bounds length = worldBounds(*ground);
    // Exactly 60 long and starting at the root, so a piece laid 60 further on meets this one
    // without a gap or an overlap.
    EXPECT_NEAR(length.size().z, 60, 1e-3);
    EXPECT_NEAR(length.min().z, 0, 1e-3);
    const auto* floor = ground->getComponent<sb::BoxCollider>();
    ASSERT_TRUE(floor);
    EXPECT_FALSE(floor->isTrigger());
    // Height and width come from the collider, the length above from the drawn mesh. The two are
    // separate boxes and can drift apart.
    EXPECT_NEAR(boxOf(*ground).max().y, 0, 1e-4) << "the ground's top is y = 0";
    EXPECT_GE(boxOf(*ground).size().x, 12.0f);

    const sb::GameObject* end = root.find("EndTrigger");
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->getComponent<game::PlatformDestroy>());
    ASSERT_TRUE(end->getComponent<sb::BoxCollider>());
    EXPECT_TRUE(end->getComponent<sb::BoxCollider>()->isTrigger());
    const sb::Bounds endBox = boxOf(*end);
    EXPECT_NEAR(endBox.min().z, 58, 0.5f);
    EXPECT_NEAR(endBox.max().z, 60, 0.5f);
    // The trigger covers the full width between the walls, x = -6 to 6. Its top reaches 32, the
    // upper limit for the sky snacks, so a runner can't pass beside or above it.
    EXPECT_LE(endBox.min().x, -6);
    EXPECT_GE(endBox.max().x, 6);
    EXPECT_GE(endBox.max().y, 32) << "met in flight too";

    for (auto [name, x] : {std::pair{"LimitLeft", -6.5f}, {"LimitRight", 6.5f}}) {
        const sb::GameObject* wall = root.find(name);
        ASSERT_TRUE(wall) << name;
        EXPECT_EQ(wall->tag(), "Limits") << name;
        EXPECT_FLOAT_EQ(wall->transform().position().x, x) << name;
        ASSERT_TRUE(wall->getComponent<sb::BoxCollider>()) << name;
        EXPECT_FALSE(wall->getComponent<sb::BoxCollider>()->isTrigger()) << name;
        const sb::Bounds w = boxOf(*wall);
        // The face nearer the track has the smaller |x|, whichever side the wall is on. The right
        // wall from 6 to 7 gives min(6, 7) = 6, and the left from -7 to -6 gives min(7, 6) = 6.
        EXPECT_NEAR(std::min(std::fabs(w.min().x), std::fabs(w.max().x)), 6, 0.05f) << name << ": inner face at |x| = 6";
        EXPECT_LE(w.min().z, 0) << name;
        EXPECT_GE(w.max().z, 60) << name;
    }
}

TEST_P(Area, ReferencesNameTheLayoutsSpotsSkySetsAndMarkers) {
    const sb::GameObject& root = prefab(GetParam());
    const auto& mover = *root.getComponent<game::PlatformMoving>();
    ASSERT_GE(mover.allAreaType.size(), 3u);
    // The two lists are paired by index, and the loop below reads both with the same i, so a
    // shorter spot list has to stop the test here.
    ASSERT_EQ(mover.spawnToolsArea.size(), mover.allAreaType.size()) << "one pickup spot per layout";
    // A piece laid while the run stands still shows its layouts as authored: one, not all on top of each other.
    EXPECT_EQ(std::count_if(mover.allAreaType.begin(), mover.allAreaType.end(), [](const auto& l) { return l->activeSelf(); }), 1);
    for (size_t i = 0; i < mover.allAreaType.size(); ++i) {
        const sb::GameObject* layout = mover.allAreaType[i].get();
        ASSERT_TRUE(layout);
        // The number in the name must match the position in the list, which catches references
        // that are all valid but in the wrong order.
        EXPECT_EQ(layout->name(), "Layout" + std::to_string(i));
        const sb::GameObject* spot = mover.spawnToolsArea[i].get();
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->name(), "ToolSpot" + std::to_string(i));
        // Because a child is hidden along with its parent, hiding a layout takes its pickup spot
        // away too. A spot placed beside the layout would stay on the track.
        EXPECT_EQ(spot->parent(), layout) << "the spot shows with its layout";
        EXPECT_EQ(spot->tag(), "Tools");
        EXPECT_EQ(spot->layer(), 11);
        ASSERT_TRUE(spot->getComponent<sb::BoxCollider>());
        EXPECT_TRUE(spot->getComponent<sb::BoxCollider>()->isTrigger());
        ASSERT_TRUE(spot->getComponent<game::ForTagoOnly>());
        EXPECT_EQ(spot->getComponent<game::ForTagoOnly>()->id, 999);
    }
    ASSERT_GE(mover.allCoinArea.size(), 3u);
    for (const auto& set : mover.allCoinArea) {
        ASSERT_TRUE(set);
        EXPECT_FALSE(set->activeSelf()) << set->name();
        size_t snacks = 0;
        for (size_t i = 0; i < set->childCount(); ++i) {
            const sb::GameObject* s = set->child(i);
            // A set may hold other things than snacks. They are passed over and not held to the
            // height band.
            if (s->tag() != "Coin") continue;
            ++snacks;
            // The band is 24 to 32, and its upper edge is also the least height required of the
            // EndTrigger's top.
            EXPECT_GE(s->transform().position().y, 24 - 1e-3) << set->name() << "/" << s->name();
            EXPECT_LE(s->transform().position().y, 32 + 1e-3) << set->name() << "/" << s->name();
        }
        EXPECT_GT(snacks, 5u) << set->name();
    }
    ASSERT_EQ(mover.startingPoint.size(), 2u);
    for (const auto& marker : mover.startingPoint) {
        ASSERT_TRUE(marker);
        EXPECT_FALSE(marker->activeSelf()) << marker->name();
        EXPECT_FALSE(marker->getComponentsInChildren<sb::MeshRenderer>(true).empty()) << marker->name();
        // Shown on the first piece, it also shows ground behind the character's start,
        // ending where the piece begins.
        const sb::GameObject* apron = marker->find("Apron/Ground");
        ASSERT_TRUE(apron) << marker->name();
        // The apron must run from z = -60 to 0, one full piece length behind the start.
        const sb::Bounds behind = worldBounds(*apron);
        EXPECT_NEAR(behind.max().z, 0, 1e-3) << marker->name();
        EXPECT_NEAR(behind.size().z, 60, 1e-3) << marker->name();
        EXPECT_TRUE(marker->getComponentsInChildren<sb::Collider>(true).empty()) << marker->name() << ": nothing to bump into";
    }
}

TEST_P(Area, LayoutsAreFairToAChild) {
    const sb::GameObject& root = prefab(GetParam());
    const auto& mover = *root.getComponent<game::PlatformMoving>();
    for (const auto& layoutRef : mover.allAreaType) {
        const sb::GameObject& layout = *layoutRef;
        // The layout's direct children are sorted by tag into these lists while each is checked
        // alone. The loops further down then compare the collected boxes with each other, so an
        // object left out of the lists escapes those comparisons.
        std::vector<Box> obstacles, snacks, spots;
        for (size_t i = 0; i < layout.childCount(); ++i) {
            const sb::GameObject& o = *layout.child(i);
            const std::string where = layout.name() + "/" + o.name();
            const float x = o.transform().position().x;
            if (o.tag() == "Obs") {
                EXPECT_EQ(o.layer(), 9) << where;
                ASSERT_TRUE(o.getComponent<sb::BoxCollider>()) << where;
                EXPECT_TRUE(o.getComponent<sb::BoxCollider>()->isTrigger()) << where;
                ASSERT_TRUE(o.getComponent<sb::Rigidbody>()) << where;
                EXPECT_TRUE(o.getComponent<sb::Rigidbody>()->isKinematic()) << where;
                ASSERT_GE(o.childCount(), 2u) << where;
                EXPECT_EQ(o.child(0)->name(), "Model") << where;
                EXPECT_TRUE(o.child(0)->getComponent<sb::MeshRenderer>()) << where << ": the first child draws all of it";
                const sb::GameObject* broken = o.child(1);
                EXPECT_EQ(broken->name(), "Broken") << where;
                EXPECT_FALSE(broken->activeSelf()) << where;
                const auto* script = o.getComponent<game::ObstacleScript>();
                ASSERT_TRUE(script) << where;
                // The script must point at this obstacle's own Broken child. A reference to
                // another obstacle's fragments would break the wrong one.
                EXPECT_EQ(script->obstacleDestroyVersion.get(), broken) << where << ": it breaks into its fragments";
                EXPECT_GT(script->speed, 30) << where << ": a pushed obstacle outruns the fastest track";
                EXPECT_TRUE(broken->getComponent<game::AutoDestroyParticle>()) << where << ": its fragments go soon after the break";
                // Each fragment has its own Rigidbody, so counting bodies counts fragments. The
                // true is needed because Broken is hidden as authored.
                const size_t pieces = broken->getComponentsInChildren<sb::Rigidbody>(true).size();
                EXPECT_GE(pieces, 3u) << where;
                EXPECT_LE(pieces, 6u) << where;
                const sb::Bounds box = boxOf(o), model = worldBounds(*o.child(0));
                // The higher of the collider and the model counts, so neither an invisible box nor
                // a tall decoration can rise above what a jump clears.
                EXPECT_LE(std::max(box.max().y, model.max().y), 1.6f + 1e-3) << where << ": a jump clears it";
                EXPECT_LE(box.min().y, 0.15f) << where << ": it stands on the ground";
                for (int a = 0; a < 3; ++a) {  // what is seen is what is hit
                    // With a box from -1 to 1 on some axis, a model reaching 1.3 is just accepted
                    // and one reaching 1.4 fails. The small allowance leaves room for rounded or
                    // decorated edges.
                    EXPECT_GE(model.min()[a], box.min()[a] - 0.3f) << where << ": the model overhangs its box, axis " << a;
                    EXPECT_LE(model.max()[a], box.max()[a] + 0.3f) << where << ": the model overhangs its box, axis " << a;
                }
                obstacles.push_back({where, box});
            } else if (o.tag() == "Coin") {
                EXPECT_EQ(o.layer(), 10) << where;
                const auto* sphere = o.getComponent<sb::SphereCollider>();
                ASSERT_TRUE(sphere) << where;
                EXPECT_TRUE(sphere->isTrigger()) << where;
                ASSERT_GE(o.childCount(), 1u) << where;
                const sb::GameObject* model = o.child(0);
                EXPECT_EQ(model->name(), "Model") << where;
                ASSERT_GE(model->childCount(), 2u) << where;
                // The two looks of a snack are told apart by their index under Model: 0 is shown
                // at first and 1 is hidden. Swapping them would start the run with golden snacks.
                EXPECT_TRUE(model->child(0)->activeSelf()) << where << ": the ordinary snack shows";
                EXPECT_FALSE(model->child(1)->activeSelf()) << where << ": the golden one waits";
                ASSERT_TRUE(o.getComponent<game::CoinScript>()) << where;
                EXPECT_GT(o.getComponent<game::CoinScript>()->percentageShow, 50) << where << ": a line of snacks reads as a line";
                // The glow is optional, so its state is checked only where a second child exists.
                if (o.childCount() > 1) {
                    EXPECT_FALSE(o.child(1)->activeSelf()) << where << ": the glow waits";
                }
                const glm::vec3 p = o.transform().position();
                // Built from the collider's centre and radius, not from the model, so the later
                // overlap test uses the volume in which the snack is picked up.
                snacks.push_back({where, sb::Bounds{p + sphere->center(), glm::vec3(sphere->radius())}});
            } else if (o.tag() == "Tools") {
                spots.push_back({where, boxOf(o)});
            } else {
                ADD_FAILURE() << where << " is neither obstacle, snack nor pickup spot";
                // Skips the position limits below, so an object of unknown kind gives one clear
                // failure and not several.
                continue;
            }
            // This limits the object's centre. The walls' inner faces are at 6, so 1.5 remains on
            // each side for its width.
            EXPECT_LE(std::fabs(x), 4.5f + 1e-3) << where << " stands outside the lanes";
            const float z = o.transform().position().z;
            EXPECT_GE(z, 0) << where;
            EXPECT_LE(z, 60) << where;
        }
        EXPECT_FALSE(obstacles.empty()) << layout.name();
        // The character starts in the middle at the piece's near end: on the first
        // piece a child has no time to steer before the first stretch.
        for (const Box& o : obstacles) {
            // An obstacle that begins within the first 16 units must leave the strip from x = -1
            // to 1 free. A box from 1.2 to 2.8 passes, while one from 0.5 to 2 blocks the start.
            if (o.b.min().z < 16) {
                EXPECT_TRUE(o.b.max().x < -1 || o.b.min().x > 1) << o.name << " blocks the start";
            }
        }
        EXPECT_GE(snacks.size(), 10u) << layout.name();
        // Exactly one, in line with the single entry per layout in spawnToolsArea.
        EXPECT_EQ(spots.size(), 1u) << layout.name();
        // Wherever obstacles stand across the track, a gap wide enough for the
        // widest character (with room to spare) stays open between the walls.
        for (const Box& o : obstacles) {
            // Collects the x ranges of all obstacles that share some stretch of z with o, itself
            // included. Two of them count together even if they don't stand level with each other:
            // with o from z = 10 to 14, boxes at 9 to 11 and 13 to 15 are both taken. This makes
            // the check stricter than a single slice across the track.
            std::vector<std::pair<float, float>> blocked;
            for (const Box& other : obstacles)
                if (other.b.max().z > o.b.min().z && other.b.min().z < o.b.max().z)
                    blocked.push_back({other.b.min().x, other.b.max().x});
            // The sweep below needs the ranges ordered by their left edge.
            std::sort(blocked.begin(), blocked.end());
            // Sweeps from the left wall at -6, with from as the right edge of what is blocked so
            // far. For the ranges -4 to -2, -1 to 1.5 and 0 to 1, the gaps are 2, 1 and -1.5, and
            // the last one to the wall is 4.5, so widest ends at 4.5.
            float widest = 0, from = -6;
            for (auto [lo, hi] : blocked) {
                widest = std::max(widest, lo - from);
                // The max matters when a range lies inside an earlier one: after -1 to 1.5, the
                // range 0 to 1 must not pull the edge back to 1 and invent free space.
                from = std::max(from, hi);
            }
            // The gap between the last obstacle and the right wall has no range after it, so it is
            // added once the loop is done.
            widest = std::max(widest, 6 - from);
            EXPECT_GE(widest, 1.8f) << o.name << ": no way past it";
        }
        // Applies to each snack against all obstacles of the same layout. Other layouts don't
        // matter, since they are alternatives and not shown together as authored.
        for (const Box& s : snacks)
            for (const Box& o : obstacles) EXPECT_FALSE(overlap(s.b, o.b)) << s.name << " sits in " << o.name;
        for (const Box& s : spots)
            for (const Box& o : obstacles) EXPECT_FALSE(overlap(s.b, o.b)) << s.name << " sits in " << o.name;
    }
}

// Vertices of every mesh drawn under `o` (including hidden parts), in prefab space.
template <class F>
void forEachVertex(const sb::GameObject& o, F f) {
    // The callback gets the object that draws the vertex along with the point, so callers can
    // group results by name. Vertices shared by several triangles are visited once per stored
    // position.
    for (const sb::MeshRenderer* r : o.getComponentsInChildren<sb::MeshRenderer>(true)) {
        const glm::mat4& m = r->gameObject().transform().localToWorldMatrix();
        for (const glm::vec3& p : meshOf(*r)->positions()) f(r->gameObject(), glm::vec3(m * glm::vec4(p, 1)));
    }
}

TEST_P(Area, PropsStayOffTheTrackAndLongShapesBendSmoothly) {
    const sb::GameObject& root = prefab(GetParam());
    const sb::GameObject* props = root.find("Props");
    ASSERT_TRUE(props);
    ASSERT_FALSE(props->getComponentsInChildren<sb::MeshRenderer>(true).empty());
    std::map<std::string, float> nearest;  // per prop, its closest |x|
    forEachVertex(*props, [&](const sb::GameObject& o, const glm::vec3& p) {
        // try_emplace stores the first vertex's distance and leaves an existing entry alone; the
        // next line then lowers it. This way no made-up starting value is needed. Props with the
        // same name share one entry, and the closest of them decides.
        auto [it, added] = nearest.try_emplace(o.name(), std::fabs(p.x));
        it->second = std::min(it->second, std::fabs(p.x));
    });
    // The track's walls have their inner faces at |x| = 6, so props must start at least half a
    // unit behind them.
    for (const auto& [name, x] : nearest) EXPECT_GE(x, 6.5f) << "Props/" << name << " reaches over the track";
    // The ground, terrain, walls and markings run the length of the piece: their
    // triangles must be short along z, or the bend draws them as straight segments.
    for (const char* name : {"Ground", "Terrain", "Walls", "Markings"}) {
        const sb::GameObject* o = root.find(name);
        ASSERT_TRUE(o) << name;
        for (const sb::MeshRenderer* r : o->getComponentsInChildren<sb::MeshRenderer>(true)) {
            const auto mesh = meshOf(*r);
            const glm::mat4& m = r->gameObject().transform().localToWorldMatrix();
            const auto& pos = mesh->positions();
            const auto& idx = mesh->indices();
            float longest = 0;
            // Three consecutive indices form one triangle.
            for (size_t t = 0; t < idx.size(); t += 3) {
                float lo = 1e9f, hi = -1e9f;
                for (int k = 0; k < 3; ++k) {
                    // Measured after the transform, because scaling lengthens triangles: a unit
                    // cube stretched to 60 would have edges of 60 along z and fail.
                    const float z = (m * glm::vec4(pos[idx[t + k]], 1)).z;
                    lo = std::min(lo, z);
                    hi = std::max(hi, z);
                }
                longest = std::max(longest, hi - lo);
            }
            // Over a piece 60 long, the limit of 1.5 means at least 40 rows of triangles.
            EXPECT_LE(longest, 1.5f + 1e-3) << name << "/" << r->gameObject().name() << " (" << mesh->resourcePath() << ")";
        }
    }
    std::map<std::string, float> highest;  // markings lie flat on the track: nothing to trip over
    // Safe to dereference, as the loop above has already asserted that Markings exists.
    forEachVertex(*root.find("Markings"), [&](const sb::GameObject& o, const glm::vec3& p) {
        auto [it, added] = highest.try_emplace(o.name(), p.y);
        it->second = std::max(it->second, p.y);
    });
    for (const auto& [name, y] : highest) EXPECT_LE(y, 0.05f) << "Markings/" << name << " stands up from the ground";
}

TEST_P(Area, AShownPieceStaysLightToDraw) {
    // What is drawn of a piece at once: everything shown as authored (one layout).
    const sb::GameObject& root = prefab(GetParam());
    size_t triangles = 0;
    std::function<void(const sb::GameObject&)> walk = [&](const sb::GameObject& o) {
        // Returning here skips the children too, since a hidden parent hides its whole branch. The
        // other layouts, the sky sets and the start markers therefore add nothing to the sum.
        if (!o.activeSelf()) return;
        // A mesh used by ten objects counts ten times, because it is drawn ten times, even though
        // meshOf loads it only once.
        if (const auto* r = o.getComponent<sb::MeshRenderer>()) triangles += meshOf(*r)->triangleCount();
        for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    walk(root);
    EXPECT_LT(triangles, 20000u) << GetParam();
}

TEST_P(Area, InAWorldItMeasuresSixtyAndResolvesEveryResource) {
    sb::World world;
    world.addSubsystem<sb::PhysicsWorld>();
    sb::renderResources(world).setRoot(kContent);
    world.registerScene(0, "Empty", [](sb::World&) {});
    ASSERT_TRUE(world.loadSceneNow(0));
    // Placed at z = 120, two piece lengths from the origin, so the bounds read below show that
    // they follow the object's position. At the origin, local and world bounds would look the
    // same. The quaternion has w first and means no rotation.
    sb::GameObject* piece = world.instantiate(prefab(GetParam()), {0, 0, 120}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(piece);
    world.frame(0.02);
    // How the run measures a piece to lay the next one after it.
    const sb::Bounds b = piece->child(0)->getComponent<sb::MeshRenderer>()->bounds();
    // The renderer's own world bounds must agree with what worldBounds computed from the raw
    // vertices in the earlier test: length 60, now starting at 120.
    EXPECT_NEAR(b.size().z, 60, 1e-3);
    EXPECT_NEAR(b.min().z, 120, 1e-3);
    // Shown parts resolve as they wake (hidden ones when first shown).
    for (const sb::MeshRenderer* r : piece->getComponentsInChildren<sb::MeshRenderer>()) {
        EXPECT_FALSE(r->mesh()->isUnresolved()) << r->gameObject().path();
        EXPECT_FALSE(r->sharedMaterial()->isUnresolved()) << r->gameObject().path();
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, Area, ::testing::ValuesIn(kAreas));

// --- gadgets ---

TEST(RunnerContent, EveryGadgetHasItsOwnModel) {
    std::set<std::string> colours;
    // Gadget ids run from 1 to 26, so the first one is not 0.
    for (int id = 1; id <= 26; ++id) {
        const std::string key = game::toolName(static_cast<game::ListToolsEnum>(id));
        // Looked up directly and not through prefab(), so a gadget without a model fails with its
        // own message.
        auto it = prefabs().find(key);
        ASSERT_NE(it, prefabs().end()) << "no model for gadget " << key;
        const sb::GameObject& root = *it->second.root;
        const auto parts = root.getComponentsInChildren<sb::MeshRenderer>(true);
        ASSERT_FALSE(parts.empty()) << key;
        // Starts from the first part's box so that the origin isn't drawn into the total. The
        // gadget hovers around y = 1, and a box grown from the origin would have its centre too
        // low.
        sb::Bounds all = worldBounds(parts[0]->gameObject());
        std::map<std::string, size_t> byMaterial;
        for (const sb::MeshRenderer* r : parts) {
            all.encapsulate(worldBounds(r->gameObject()));
            byMaterial[r->sharedMaterial()->resourcePath()]++;
        }
        // Tests the centre of all parts together, which must lie between y = 0.65 and 1.35. Single
        // parts may sit further out.
        EXPECT_NEAR(all.center.y, 1, 0.35f) << key << ": one unit above its spot";
        EXPECT_NEAR(all.center.x, 0, 0.35f) << key;
        // Only the longest side is limited, so a gadget may be thin in the other directions.
        const float size = std::max({all.size().x, all.size().y, all.size().z});
        EXPECT_GE(size, 0.7f) << key;
        EXPECT_LE(size, 1.8f) << key;
        // Its own colour: the material named after it.
        EXPECT_TRUE(byMaterial.count("Materials/Gadgets/" + key)) << key;
        // The colour is compared as the text of its JSON value, read straight from the material's
        // file. A missing or broken file makes parse throw, which fails the test.
        colours.insert(sb::Json::parse(readFile(kContent / ("Materials/Gadgets/" + key + ".json")))["color"].dump());
    }
    EXPECT_EQ(colours.size(), 26u) << "two gadgets share a colour";
}

// --- resources ---

void collectResources(const sb::Json& j, std::set<std::string>& materials, std::set<std::string>& meshes) {
    // Walks the JSON to any depth. A key named mesh or material is taken only if its value is a
    // string; any other value goes to the last branch and is searched like the rest. The sets drop
    // repeats, so a resource shared by many prefabs is loaded once by the caller.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if ((it.key() == "mesh") && it.value().is_string()) meshes.insert(it.value().get<std::string>());
            else if (it.key() == "material" && it.value().is_string()) materials.insert(it.value().get<std::string>());
            else if (it.key() == "materials" && it.value().is_array()) {
                // Entries that aren't strings, such as null, are passed over.
                for (const auto& m : it.value())
                    if (m.is_string()) materials.insert(m.get<std::string>());
            } else collectResources(it.value(), materials, meshes);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) collectResources(v, materials, meshes);
    }
}

TEST(RunnerContent, EveryReferencedMaterialAndMeshLoadsFromTheDataFolder) {
    std::set<std::string> materials, meshes;
    for (const auto& [key, loaded] : prefabs()) collectResources(loaded.json, materials, meshes);
    ASSERT_FALSE(materials.empty());
    for (const std::string& m : materials) {
        EXPECT_TRUE(m.starts_with("Materials/")) << m << " is not in the folder the run bends";
        const fs::path file = kContent / (m + ".json");
        ASSERT_TRUE(fs::exists(file)) << m << ": no " << file;
        // With exceptions turned off, broken JSON gives a discarded value, so the next line can
        // name the file at fault.
        auto parsed = sb::Json::parse(readFile(file), nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << file;
        auto material = sb::Material::fromJson(parsed, file.string());
        EXPECT_TRUE(material) << (material ? "" : material.error().message);
        // The material is tested first because a failed result has nothing to read a texture from.
        // A material without a texture is valid.
        if (material && (*material)->texture()) {
            const fs::path picture = kContent / (*material)->texture()->path;
            // file_size would throw for a missing picture, so that case counts as 0 bytes and
            // fails the same comparison as a file too short to hold a picture.
            EXPECT_GT(fs::exists(picture) ? fs::file_size(picture) : 0, 18u) << m << ": its picture " << picture << " is missing";
        }
    }
    for (const std::string& m : meshes) {
        // A built-in shape has no file to look for.
        if (sb::Mesh::primitive(m)) continue;
        EXPECT_TRUE(m.starts_with("Meshes/")) << m;
        // Loads the file directly and not through meshOf, which throws. Here a bad mesh is
        // reported and the loop goes on to the next one.
        auto mesh = sb::Mesh::loadObj(kContent / (m + ".obj"), m);
        EXPECT_TRUE(mesh) << (mesh ? "" : mesh.error().message);
    }
}

}  // namespace

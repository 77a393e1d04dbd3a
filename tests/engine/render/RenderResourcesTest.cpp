// Shared materials from a resources folder, shaders by name, prefab references
// resolved to the shared instances, and the OBJ reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own small resources tree on disk, written before the test and deleted after
// it. Tests may add files through write(), and paths given to the loaders are relative to root and
// leave out the extension.
class ResourcesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() / ("sb_render_res_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name, and its files would
        // change what loading a whole folder returns.
        fs::remove_all(root);
        write("Shaders/Bendo/CurveShader.json", R"({"floats": {"_Curve_Z": 0.5, "_Curve_X": 0}})");
        write("Materials/Track.json", R"({"shader": "Standard", "color": [1, 0, 0, 1], "floats": {"_Glossiness": 0.2}})");
        write("Materials/Sub/Rock.json", R"({"shader": "Bendo/CurveShader", "texture": "Textures/rock.png"})");
        // Valid JSON, but the shader is a number instead of a name, so this material must fail to
        // load.
        write("Materials/Broken.json", R"({"shader": 5})");
        write("Materials/readme.txt", "not a material");
        write("Other/Lamp.json", R"({})");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(root / rel) << text;
    }
    fs::path root;
};

TEST_F(ResourcesFolder, MaterialsAreLoadedOnceAndShared) {
    sb::RenderResources res(root);
    auto a = res.loadMaterial("Materials/Track");
    ASSERT_TRUE(a) << a.error().message;
    auto b = res.loadMaterial("Materials/Track");
    ASSERT_TRUE(b);
    // Compares the pointers, not the contents: the second load must return the very same material.
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(a.value()->name(), "Track");
    EXPECT_EQ(a.value()->resourcePath(), "Materials/Track");
    EXPECT_EQ(a.value()->color(), glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(a.value()->getFloat("_Glossiness"), 0.2f);

    // A change through one holder is seen by every other.
    a.value()->setFloat("_Curve_Z", 0.001f);
    EXPECT_FLOAT_EQ(b.value()->getFloat("_Curve_Z"), 0.001f);
}

TEST_F(ResourcesFolder, LoadAllTakesRegisteredAndFilesInPathOrderAndSkipsBroken) {
    sb::RenderResources res(root);
    auto mine = std::make_shared<sb::Material>();
    res.addMaterial("Materials/AAA", mine);
    // Starts with the same letters as the requested folder but lies outside it, so matching has to
    // respect folder boundaries and not just compare prefixes.
    res.addMaterial("MaterialsExtra/Nope", std::make_shared<sb::Material>());
    // Has to exist before the load, or the message about the broken file would not be captured.
    sb::LogCapture log;
    auto all = res.loadAllMaterials("Materials");
    // The registered AAA, Sub/Rock and Track. Broken.json is dropped with one log entry, while
    // readme.txt is passed over without any, which is why the log below holds exactly one.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], mine);
    EXPECT_EQ(all[1]->resourcePath(), "Materials/Sub/Rock");
    EXPECT_EQ(all[2]->resourcePath(), "Materials/Track");
    EXPECT_EQ(all[1]->shader()->name(), "Bendo/CurveShader");
    ASSERT_TRUE(all[1]->texture());
    EXPECT_EQ(all[1]->texture()->path, "Textures/rock.png");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.texts()[0].find("Broken.json"), std::string::npos) << log.texts()[0];
    // Loading again hands out the same instances.
    EXPECT_EQ(res.loadAllMaterials("Materials")[2], all[2]);
}

TEST_F(ResourcesFolder, ShadersByNameAndParameterDefaults) {
    sb::RenderResources res(root);
    EXPECT_TRUE(res.findShader("Standard"));
    EXPECT_EQ(res.findShader("No/Such"), nullptr);
    auto curve = res.findShader("Bendo/CurveShader");
    ASSERT_TRUE(curve);
    EXPECT_EQ(res.findShader("Bendo/CurveShader"), curve);

    auto track = res.loadMaterial("Materials/Track").value();
    // A lookup takes the material's own value first, then the shader's default, then 0. _Curve_X
    // is set here to 0.25 and so beats the 0 in CurveShader.json, while _Curve_Z stays unset and
    // moves from 0 to 0.5 with the switch.
    track->setFloat("_Curve_X", 0.25f);
    EXPECT_FLOAT_EQ(track->getFloat("_Curve_Z"), 0.0f) << "unset, and Standard has no default";
    track->setShader(curve);
    EXPECT_EQ(track->shader()->name(), "Bendo/CurveShader");
    EXPECT_FLOAT_EQ(track->getFloat("_Curve_X"), 0.25f) << "values survive a shader switch";
    EXPECT_FLOAT_EQ(track->getFloat("_Curve_Z"), 0.5f) << "the shader's default when unset";
    EXPECT_FLOAT_EQ(track->getFloat("_Glossiness"), 0.2f);
}

TEST_F(ResourcesFolder, BadPathsAndMissingFilesAreErrorsNamingTheAsset) {
    sb::RenderResources res(root);
    // The second and last entries would reach an existing file if the file system resolved them,
    // so they show that the form of the path is checked, not only whether a file is there.
    for (const char* bad : {"../outside", "Materials/../Materials/Track", "/etc/passwd", "", "Materials//Track"}) {
        auto m = res.loadMaterial(bad);
        EXPECT_FALSE(m) << bad;
    }
    auto missing = res.loadMaterial("Materials/Missing");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("Materials/Missing"), std::string::npos);
    // Without a root a single load is an error, but loading a folder just gives an empty list.
    sb::RenderResources noFolder;
    EXPECT_FALSE(noFolder.loadMaterial("Materials/Track"));
    EXPECT_TRUE(noFolder.loadAllMaterials("Materials").empty());
}

TEST_F(ResourcesFolder, PrefabReferencesResolveToSharedAssetsOnInstantiate) {
    sb::World w;
    // The root must be set before instantiate, which is when the template's references are looked
    // up.
    sb::renderResources(w).setRoot(root);
    write("Meshes/Tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

    // A template read from JSON, the way prefab loading fills fields.
    auto tmpl = sb::GameObject::makeTemplate("Piece");
    auto* r = tmpl->addComponent<sb::MeshRenderer>();
    const sb::TypeInfo& type = sb::typeOf<sb::MeshRenderer>();
    sb::FieldReader reader{tmpl.get(), "piece.prefab"};
    // The template only records the path here; the mesh is looked up when a copy is made.
    ASSERT_TRUE(type.field("mesh")->fromJson(*r, sb::Json("Meshes/Tri"), reader));
    ASSERT_TRUE(type.field("materials")->fromJson(
        *r, sb::Json::parse(R"(["Materials/Track", {"shader": "Unlit/Color", "color": [0, 1, 0, 1]}, null])"), reader));

    auto* a = w.instantiate(*tmpl)->getComponent<sb::MeshRenderer>();
    auto* b = w.instantiate(*tmpl)->getComponent<sb::MeshRenderer>();
    auto shared = sb::renderResources(w).loadMaterial("Materials/Track").value();
    EXPECT_EQ(a->sharedMaterial(), shared);
    EXPECT_EQ(b->sharedMaterial(), shared);
    // An inline material has no path to be looked up by, so equal pointers mean both copies took
    // it from the template.
    EXPECT_EQ(a->sharedMaterials()[1], b->sharedMaterials()[1]) << "an inline material is shared by copies too";
    EXPECT_EQ(a->sharedMaterials()[1]->color(), glm::vec4(0, 1, 0, 1));
    // A null entry keeps its slot, so the list stays in step with the JSON.
    EXPECT_EQ(a->sharedMaterials()[2], nullptr);
    ASSERT_TRUE(a->mesh());
    EXPECT_FALSE(a->mesh()->isUnresolved());
    EXPECT_EQ(a->mesh()->triangleCount(), 1u);
    EXPECT_EQ(a->mesh(), b->mesh());

    // Written back: the path again, so a dump or a saved prefab keeps the link.
    EXPECT_EQ(type.field("materials")->toJson(*a, {})[0], "Materials/Track");
    EXPECT_EQ(type.field("mesh")->toJson(*a, {}), "Meshes/Tri");

    // material() gives one renderer its own copy; the shared one is untouched.
    auto own = a->material();
    own->setFloat("_Curve_Z", 9);
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own);
    EXPECT_FLOAT_EQ(shared->getFloat("_Curve_Z"), 0);
    EXPECT_EQ(b->sharedMaterial(), shared);
}

TEST_F(ResourcesFolder, UnresolvableReferenceIsLoggedOnceAndKeptAsStandIn) {
    sb::World w;
    sb::renderResources(w).setRoot(root);
    auto tmpl = sb::GameObject::makeTemplate("Piece");
    auto* r = tmpl->addComponent<sb::MeshRenderer>();
    sb::FieldReader reader{tmpl.get(), "piece.prefab"};
    ASSERT_TRUE(sb::typeOf<sb::MeshRenderer>().field("materials")->fromJson(*r, sb::Json::parse(R"(["Materials/Gone"])"),
                                                                           reader));
    sb::LogCapture log;
    auto* a = w.instantiate(*tmpl)->getComponent<sb::MeshRenderer>();
    // The second copy meets the same missing material and must not log it again.
    w.instantiate(*tmpl);
    EXPECT_EQ(log.entries().size(), 1u);
    // The slot holds a flagged material rather than null, so code using the renderer still has an
    // object to work with.
    ASSERT_TRUE(a->sharedMaterial());
    EXPECT_TRUE(a->sharedMaterial()->isUnresolved());
}

// An OBJ text that must be rejected, and a piece of the error message it must produce.
struct ObjErrorCase {
    const char* text;
    const char* mention;
};

TEST(ObjReader, ReadsMirroredWithOutwardWindingAndComputedNormals) {
    // A unit square in the x-y plane facing +z in the file's right-handed axes.
    auto m = sb::Mesh::parseObj("# square\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                "f 1/1 2/2 3/3 4/4\n",
                                "square.obj");
    ASSERT_TRUE(m) << m.error().message;
    const auto& mesh = *m.value();
    EXPECT_EQ(mesh.name(), "square");
    EXPECT_EQ(mesh.triangleCount(), 2u);
    // Reading negates x to go from right-handed to left-handed axes, so the file's 0 to 1 becomes
    // -1 to 0.
    EXPECT_EQ(mesh.bounds().min(), glm::vec3(-1, 0, 0));
    EXPECT_EQ(mesh.bounds().max(), glm::vec3(0, 1, 0));
    // Still facing the viewer on the +z side after mirroring.
    const auto& p = mesh.positions();
    const auto& i = mesh.indices();
    for (size_t t = 0; t < i.size(); t += 3) {
        // Third corner before second, the order for left-handed axes. The mirrored corners (0, 0),
        // (-1, 0), (-1, 1) give z = (-1)(0) - (1)(-1) = 1, towards the viewer.
        const glm::vec3 face = glm::cross(p[i[t + 2]] - p[i[t]], p[i[t + 1]] - p[i[t]]);
        EXPECT_GT(face.z, 0);
    }
    for (const auto& n : mesh.normals()) EXPECT_NEAR(n.z, 1.0f, 1e-5f);
}

TEST(ObjReader, NegativeIndicesAndFileErrorsWithLineNumbers) {
    // Negative indices count back from the latest vertex, so with three read -3 is the first and
    // -1 the last. The double slash leaves out the texture index.
    auto rel = sb::Mesh::parseObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf -3//1 -2//1 -1//1\n", "rel.obj");
    ASSERT_TRUE(rel) << rel.error().message;
    EXPECT_EQ(rel.value()->triangleCount(), 1u);

    // The number after the colon is the line of the faulty record, counted from 1. In order: a
    // missing coordinate, vertex 4 of 3, a face with two corners, a texture index with no vt
    // lines, and an index that is no number. The last text is wrong only as a whole, so its
    // message is matched by words instead.
    const ObjErrorCase cases[] = {
        {"v 0 0\n", "bad.obj:1"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "bad.obj:4"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "bad.obj:3"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3\n", "bad.obj:4"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 x 3\n", "bad.obj:4"},
        {"v 0 0 0\n", "no faces"},
    };
    for (const auto& c : cases) {
        auto m = sb::Mesh::parseObj(c.text, "bad.obj");
        ASSERT_FALSE(m) << c.text;
        EXPECT_NE(m.error().message.find(c.mention), std::string::npos) << m.error().message;
    }
    EXPECT_FALSE(sb::Mesh::loadObj("/nonexistent/file.obj"));
}

}  // namespace

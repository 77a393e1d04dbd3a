// The renderer in this process, drawing World frames into a small window.
#include "platform/desktop/Renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "DisplayFixture.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/RenderTestScene.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"

namespace sb::desktop {
namespace {

using namespace sb::desktop::testing;

constexpr int kW = 320, kH = 180;

struct RendererTest : ::testing::Test {
    void SetUp() override {
        SB_REQUIRE_DISPLAY();
        WindowSettings s;
        s.width = kW;
        s.height = kH;
        s.vsync = false;
        auto w = Window::open(s);
        ASSERT_TRUE(w) << w.error().message;
        window = std::move(*w);
        ASSERT_EQ(window->width(), kW);
        renderer = &world.addSubsystem<Renderer>(world);
        ASSERT_TRUE(renderer->start(kW, kH));
        UiSystem::install(world).setScreen({kW, kH});
    }
    void TearDown() override {
        if (renderer) renderer->shutdown();
    }
    Image frame() {
        world.frame(1.0 / 60);
        return fromFramebuffer(kW, kH, readFramebuffer(kW, kH));
    }
    // A 1280 x 720 canvas: a quarter pixel per unit on this 320 x 180 window.
    GameObject* canvas() {
        GameObject* c = world.createObject("Canvas");
        c->addComponent<UiCanvas>();
        return c;
    }
    UiSprite* sprite(GameObject* parent, const char* name, glm::vec2 centre, glm::vec2 size, glm::vec4 color) {
        GameObject* o = world.createObject(name, parent);
        o->transform().setLocalPosition({centre, 0});
        auto* s = o->addComponent<UiSprite>();
        s->width = size.x;
        s->height = size.y;
        s->color = color;
        return s;
    }

    // Lit surfaces show their material's colour as it is: full ambient, no light, no fog.
    void plainColours() {
        RenderSettings& look = renderSettings(world);
        look.ambient = glm::vec3(1);
        look.lightColor = glm::vec3(0);
        look.fogEnd = look.fogStart;
    }
    Camera* camera(glm::vec3 position, glm::vec3 euler = glm::vec3(0)) {
        GameObject* o = world.createObject("Camera");
        o->transform().setPosition(position);
        o->transform().setEulerAngles(euler);
        auto* c = o->addComponent<Camera>();
        c->setPixelSize(kW, kH);
        return c;
    }
    std::shared_ptr<Material> material(const char* shader, glm::vec4 colour) {
        auto m = std::make_shared<Material>(renderResources(world).findShader(shader));
        m->setColor(colour);
        return m;
    }
    MeshRenderer* solid(PrimitiveType type, glm::vec3 position, glm::vec3 scale, std::shared_ptr<Material> m) {
        GameObject* o = world.createObject("Solid");
        o->transform().setPosition(position);
        o->transform().setLocalScale(scale);
        auto* r = o->addComponent<MeshRenderer>();
        r->setMesh(Mesh::primitive(type));
        r->setSharedMaterial(std::move(m));
        return r;
    }

    World world;
    std::unique_ptr<Window> window;
    Renderer* renderer = nullptr;
};

// 0..1 colour -> 0..255 pixel levels.
glm::ivec3 levels(glm::vec3 c) { return glm::ivec3(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f)); }

void expectNear(glm::ivec3 seen, glm::ivec3 want, int tolerance, const std::string& what) {
    EXPECT_NEAR(seen.r, want.r, tolerance) << what;
    EXPECT_NEAR(seen.g, want.g, tolerance) << what;
    EXPECT_NEAR(seen.b, want.b, tolerance) << what;
}

// A camera that fills the picture with flat black instead of the sky.
void blackBackground(Camera& camera) {
    camera.setClearFlags(CameraClearFlags::SolidColor);
    camera.setClearColor({0, 0, 0, 1});
}

// Canvas point -> image pixel (x, row) on this window.
glm::ivec2 pixelOf(glm::vec2 canvas) { return {int(160 + canvas.x / 4), int(90 - canvas.y / 4)}; }

TEST_F(RendererTest, AMaterialSwitchedToTheBendingShaderBendsFromThatFrameOn) {
    game::buildRenderTestScene(world, 0.004f, 0.003f);
    auto standard = renderResources(world).findShader("Standard");
    auto curve = renderResources(world).findShader("Bendo/CurveShader");
    ASSERT_TRUE(standard && curve);
    auto tower = world.find("Tower")->getComponent<MeshRenderer>()->sharedMaterial();
    tower->setShader(standard);  // parameters set, but a shader without them: flat
    const Blob flat = findPixels(frame(), isMagenta);
    tower->setShader(curve);
    const Blob bent = findPixels(frame(), isMagenta);
    tower->setFloat("_Curve_Z", 0);
    tower->setFloat("_Curve_X", 0);
    const Blob zero = findPixels(frame(), isMagenta);
    ASSERT_GT(flat.count, 10);
    ASSERT_GT(bent.count, 5);
    EXPECT_GT(bent.centre.x - flat.centre.x, 8);
    EXPECT_GT(bent.centre.y - flat.centre.y, 8);
    EXPECT_NEAR(zero.centre.x, flat.centre.x, 0.5f);  // 0 is flat
    EXPECT_NEAR(zero.centre.y, flat.centre.y, 0.5f);
}

// Fog by distance from the camera, the same in every world shader: each probe is a
// red face turned to the camera; the expected pixel is the settings' own formula at
// the distance of the point the pixel shows.
TEST_F(RendererTest, FogFadesSurfacesByTheirDistanceAlikeInEveryWorldShader) {
    plainColours();
    RenderSettings& look = renderSettings(world);
    look.fogColor = {0, 0, 1};
    look.fogStart = 10;
    look.fogEnd = 30;
    Camera* cam = camera({0, 0, 0});
    blackBackground(*cam);
    auto red = material("Standard", {1, 0, 0, 1});
    red->setFloat("_Curve_Z", 0);
    red->setFloat("_Curve_X", 0);
    MeshRenderer* cube = solid(PrimitiveType::Cube, {0, 0, 0}, {1, 1, 1}, red);

    struct Case {
        const char* shader;
        glm::vec3 face;  // centre of the face turned to the camera
    };
    const Case cases[] = {
        {"Standard", {0, 0, 5}},            // nearer than the fog
        {"Standard", {0, 0, 20}},           // half way into it
        {"Standard", {-6, 2, 16}},          // off the axis: the distance counts, not the depth
        {"Standard", {0, 0, 45}},           // beyond it: fog colour alone
        {"Bendo/CurveShader", {0, 0, 20}},  // unbent
        {"Bendo/CurveShader", {-6, 2, 16}},
        {"Unlit/Color", {-6, 2, 16}},
    };
    auto seenAndWanted = [&](const glm::vec3& face, glm::ivec3& seen, glm::ivec3& want) {
        const float size = 0.15f * face.z;
        cube->transform().setPosition(face + glm::vec3(0, 0, size / 2));
        cube->transform().setLocalScale(glm::vec3(size));
        const Image image = frame();
        const glm::vec3 s = cam->worldToScreenPoint(face);
        const int x = int(s.x), bottomRow = int(s.y);
        seen = image.at(x, kH - 1 - bottomRow);
        const Ray ray = cam->screenPointToRay({x + 0.5f, bottomRow + 0.5f});
        const glm::vec3 shown = ray.getPoint((face.z - ray.origin.z) / ray.direction.z);
        want = levels(look.applyFog({1, 0, 0}, glm::length(shown)));
    };
    for (const Case& c : cases) {
        red->setShader(renderResources(world).findShader(c.shader));
        glm::ivec3 seen, want;
        seenAndWanted(c.face, seen, want);
        expectNear(seen, want, 2, std::string(c.shader) + " at " + std::to_string(glm::length(c.face)));
    }
    // An empty range is no fog.
    look.fogEnd = look.fogStart;
    glm::ivec3 seen, want;
    seenAndWanted({0, 0, 45}, seen, want);
    EXPECT_EQ(seen, glm::ivec3(255, 0, 0));
}

// The sky along each pixel's camera ray is the settings' sky, with the sun where the
// light comes from: the scene's directional light if there is one, else the settings'.
TEST_F(RendererTest, TheFirstCameraFillsThePictureWithTheSkyOrItsClearColour) {
    RenderSettings& look = renderSettings(world);
    look.skyHorizon = {1, 1, 1};
    look.skyZenith = {0, 0, 1};
    look.sunColor = {1, 1, 0};
    look.sunSize = 4;
    Camera* cam = camera({0, 1, 0}, {-10, 0, 0});  // looking 10 degrees up: the horizon is below the middle
    const glm::vec3 towardsSettingsSun = cam->screenPointToRay({250.5f, 120.5f}).direction;
    look.lightDirection = -towardsSettingsSun;

    struct Probe {
        const char* what;
        glm::ivec2 pixel;  // x, row from the top
    };
    const Probe probes[] = {{"top", {40, 0}},        {"middle", {40, 90}},       {"below the horizon", {40, 175}},
                            {"sun", {250, 59}},      {"sun's edge", {244, 59}},  {"glow", {220, 59}}};
    auto check = [&](const glm::vec3& towardsSun, const char* light) {
        const Image image = frame();
        for (const Probe& p : probes) {
            const glm::vec3 dir = cam->screenPointToRay({p.pixel.x + 0.5f, kH - 1 - p.pixel.y + 0.5f}).direction;
            expectNear(image.at(p.pixel.x, p.pixel.y), levels(look.skyColor(dir, towardsSun)), 3,
                       std::string(p.what) + ", " + light);
        }
        return image;
    };
    const Image first = check(towardsSettingsSun, "the settings' light");
    EXPECT_EQ(first.at(250, 59), glm::ivec3(255, 255, 0));
    EXPECT_GT(first.at(40, 175).r - first.at(40, 0).r, 100) << "pale low, blue high";

    // A directional light in the scene moves the sun to where it shines from.
    GameObject* sunObject = world.createObject("Sun");
    sunObject->transform().setEulerAngles({20, 190, 0});
    auto* light = sunObject->addComponent<Light>();
    const Image second = check(-light->direction(), "the scene's light");
    EXPECT_NE(second.at(250, 59), glm::ivec3(255, 255, 0));

    cam->setClearFlags(CameraClearFlags::SolidColor);
    cam->setClearColor({0.2f, 0.4f, 0.6f, 1});
    EXPECT_EQ(frame().at(40, 0), glm::ivec3(51, 102, 153));
}

// Many renderers sharing few materials and one mesh: a program and a material are
// set up once per group, each group is one draw, and every change (of a colour, or
// of where an object is) still shows in the next frame.
TEST_F(RendererTest, OpaqueDrawsAreGroupedByShaderAndMaterialAndShowEveryChange) {
    plainColours();
    blackBackground(*camera({0, 0, -12}));
    auto red = material("Standard", {1, 0, 0, 1}), green = material("Standard", {0, 1, 0, 1}),
         blue = material("Bendo/CurveShader", {0, 0, 1, 1});
    const std::shared_ptr<Material> inTurn[] = {red, green, blue};
    struct Placed {
        glm::ivec2 pixel;
        const Material* material;
    };
    std::vector<Placed> placed;
    std::vector<MeshRenderer*> placedRenderers;
    for (int i = 0; i < 40; ++i) {
        const glm::vec3 at{-7.0f + float(i % 8) * 2, -4.0f + float(i / 8) * 2, 0};
        MeshRenderer* r = solid(PrimitiveType::Cube, at, glm::vec3(1), inTurn[i % 3]);
        const glm::vec3 s = world.find("Camera")->getComponent<Camera>()->worldToScreenPoint(at - glm::vec3(0, 0, 0.5f));
        placed.push_back({{int(s.x), kH - 1 - int(s.y)}, r->sharedMaterial().get()});
        placedRenderers.push_back(r);
    }
    auto expectColours = [&](const char* when) {
        const Image image = frame();
        for (const Placed& p : placed)
            expectNear(image.at(p.pixel.x, p.pixel.y), levels(glm::vec3(p.material->color())), 1, when);
    };
    expectColours("first frame");
    EXPECT_EQ(renderer->lastFrame().meshes, 40);
    EXPECT_EQ(renderer->lastFrame().programBinds, 2);
    EXPECT_EQ(renderer->lastFrame().materialBinds, 3);
    EXPECT_EQ(renderer->lastFrame().drawCalls, 3);  // one instanced draw per material
    expectColours("unchanged");
    // Red and green take turns in one program; blue's program still holds blue.
    EXPECT_EQ(renderer->lastFrame().materialBinds, 2);
    red->setColor({1, 1, 0, 1});
    blue->setColor({0, 1, 1, 1});
    expectColours("two colours changed");
    // The first cube moves into the gap below its row; the rest stay.
    Camera* cam = world.find("Camera")->getComponent<Camera>();
    MeshRenderer* first = placedRenderers.front();
    first->transform().setPosition({-7, -5, 0});
    const glm::vec3 s = cam->worldToScreenPoint({-7, -5, -0.5f});
    const Image moved = frame();
    EXPECT_EQ(moved.at(placed[0].pixel.x, placed[0].pixel.y), glm::ivec3(0, 0, 0));
    EXPECT_EQ(moved.at(int(s.x), kH - 1 - int(s.y)), glm::ivec3(255, 255, 0));
    expectNear(moved.at(placed[1].pixel.x, placed[1].pixel.y), glm::ivec3(0, 255, 0), 1, "its neighbour");
}

// A dark half-transparent disc (a blob shadow) darkens what is behind it, two of them
// darken twice, one behind an opaque wall stays hidden, whatever the hierarchy order,
// and dust behind a disc is not cut out by it (discs do not write depth).
TEST_F(RendererTest, SeeThroughMaterialsBlendOverTheOpaqueWorldWithoutHidingEachOther) {
    plainColours();
    Camera* cam = camera({0, 0, -10});
    blackBackground(*cam);
    // Opaque and see-through ones must not be drawn in the order of their materials'
    // addresses: one wall material made before the discs' and one after.
    auto wallBefore = material("Standard", {1, 1, 1, 1});
    auto shade = material("Standard", {0, 0, 0, 0.5f});
    auto wallAfter = material("Standard", {1, 1, 1, 1});
    solid(PrimitiveType::Quad, {-1, 0, 0}, {3, 3, 1}, shade);
    solid(PrimitiveType::Quad, {1, 0, -1}, {3, 3, 1}, shade);
    solid(PrimitiveType::Quad, {5, 0, 8}, {3, 3, 1}, shade);    // behind the wall
    solid(PrimitiveType::Quad, {-5, -3, 0}, {2, 2, 1}, shade);  // in front of the dust
    MeshRenderer* wall = solid(PrimitiveType::Cube, {0, 0, 5}, {20, 10, 1}, wallBefore);
    GameObject* dustObject = world.createObject("Dust");
    dustObject->transform().setPosition({-5, -3, 1});
    auto* dust = dustObject->addComponent<ParticleSystem>();
    dust->setPlayOnAwake(false);
    dust->setStartSpeed(0);
    dust->setStartSize(0.8f);
    dust->setStartColor({1, 0, 0, 1});
    dust->emit(1);
    struct Probe {
        const char* what;
        glm::vec3 at;
        glm::ivec3 seen;
    };
    const Probe probes[] = {{"wall alone", {-6, 3, 4.5f}, {255, 255, 255}},
                            {"one disc over the wall", {-2, 0, 0}, {128, 128, 128}},
                            {"both discs", {0, 0, -1}, {64, 64, 64}},
                            {"the disc behind the wall", {5, 0, 4.5f}, {255, 255, 255}},
                            {"dust behind a disc", {-5, -3, 1}, {255, 0, 0}}};
    for (const auto& wallMaterial : {wallBefore, wallAfter}) {
        wall->setSharedMaterial(wallMaterial);
        const Image image = frame();
        for (const Probe& p : probes) {
            const glm::vec3 s = cam->worldToScreenPoint(p.at);
            expectNear(image.at(int(s.x), kH - 1 - int(s.y)), p.seen, 2, p.what);
        }
    }
}

// Effects stay with the bent, fogged world: a particle whose material has the bend's
// parameters drops with the distance like the ground under it, and fades alike.
TEST_F(RendererTest, ParticlesBendAndFadeWithTheWorld) {
    plainColours();
    RenderSettings& look = renderSettings(world);
    look.fogColor = {0, 0, 1};
    look.fogStart = 10;
    look.fogEnd = 30;
    Camera* cam = camera({0, 0, 0});
    blackBackground(*cam);
    GameObject* o = world.createObject("Sparkles");
    o->transform().setPosition({0, 0, 20});
    auto* sparkles = o->addComponent<ParticleSystem>();
    sparkles->setPlayOnAwake(false);
    sparkles->setStartSpeed(0);
    sparkles->setStartSize(2);
    sparkles->setStartColor({1, 0, 0, 1});
    auto bent = material("Bendo/CurveShader", {1, 1, 1, 1});
    bent->setFloat("_Curve_Z", 0.01f);  // 20 ahead: 4 down
    sparkles->setMaterial(bent);
    sparkles->emit(1);
    auto pixelOfPoint = [&](glm::vec3 p) {
        const glm::vec3 s = cam->worldToScreenPoint(p);
        return glm::ivec2(int(s.x), kH - 1 - int(s.y));
    };
    const Image image = frame();
    const glm::ivec2 dropped = pixelOfPoint({0, -4, 20}), unbent = pixelOfPoint({0, 0, 20});
    expectNear(image.at(dropped.x, dropped.y), levels(look.applyFog({1, 0, 0}, glm::length(glm::vec3(0, -4, 20)))), 3,
               "where the bend puts it");
    EXPECT_EQ(image.at(unbent.x, unbent.y), glm::ivec3(0, 0, 0));
}

TEST_F(RendererTest, ProgramsByShaderName) {
    LogCapture log;
    auto broken = renderer->addShader("Test/Broken", {"#version 330 core\nvoid main() { nonsense; }", "x"});
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().message.find("\"Test/Broken\""), std::string::npos);
    EXPECT_NE(broken.error().message.find("vertex"), std::string::npos);
    EXPECT_FALSE(renderer->hasShader("Test/Broken"));

    // A custom program: a flat colour from a float parameter.
    const ShaderSource solid{R"(#version 330 core
in vec3 aPosition;
uniform mat4 uModel, uView, uProjection;
void main() { gl_Position = uProjection * uView * uModel * vec4(aPosition, 1.0); })",
                             R"(#version 330 core
uniform float _Blue;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, _Blue, 1.0); })"};
    ASSERT_TRUE(renderer->addShader("Test/Blue", solid));
    renderSettings(world).lightColor = glm::vec3(0);

    GameObject* cam = world.createObject("Camera");
    cam->transform().setPosition({0, 0, -5});
    blackBackground(*cam->addComponent<Camera>());
    auto cube = [&](const char* name, float x, std::shared_ptr<const Shader> shader) {
        GameObject* o = world.createObject(name);
        o->transform().setPosition({x, 0, 0});
        auto* r = o->addComponent<MeshRenderer>();
        r->setMesh(Mesh::primitive(PrimitiveType::Cube));
        auto m = std::make_shared<Material>(std::move(shader));
        m->setColor({1, 0, 0, 1});
        m->setFloat("_Blue", 1);
        r->setSharedMaterial(m);
    };
    cube("Blue", -1.2f, std::make_shared<Shader>("Test/Blue"));
    cube("Unknown", 1.2f, std::make_shared<Shader>("Test/NoSuchProgram"));
    const Image a = frame();
    const Image b = frame();
    const glm::ivec3 left = a.at(kW / 2 - 40, kH / 2), right = a.at(kW / 2 + 40, kH / 2);
    EXPECT_EQ(left, glm::ivec3(0, 0, 255));
    // Drawn as "Standard": no light, so the ambient term alone.
    EXPECT_NEAR(right.r, renderSettings(world).ambient.r * 255, 2);
    EXPECT_EQ(right.g, 0);
    EXPECT_EQ(right.b, 0);
    EXPECT_EQ(b.at(kW / 2 + 40, kH / 2), right);
    EXPECT_EQ(log.count("no GL program for the shader \"Test/NoSuchProgram\"; drawing it as \"Standard\""), 1u);
    EXPECT_EQ(renderer->lastFrame().meshes, 2);
}

TEST_F(RendererTest, CamerasDrawOnlyTheLayersOfTheirMaskInDepthOrder) {
    GameObject* cam = world.createObject("Camera");
    cam->transform().setPosition({0, 0, -5});
    auto* camera = cam->addComponent<Camera>();
    blackBackground(*camera);
    camera->setCullingMask(~(1 << 5));
    GameObject* o = world.createObject("Hidden");
    o->setLayer(5);
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh(Mesh::primitive(PrimitiveType::Cube));
    r->setSharedMaterial(std::make_shared<Material>());
    EXPECT_EQ(frame().at(kW / 2, kH / 2), glm::ivec3(0, 0, 0));
    EXPECT_EQ(renderer->lastFrame().meshes, 0);

    // A second camera, drawn after (higher depth), that sees layer 5 and clears
    // only depth: the first camera's clear colour stays around the cube.
    GameObject* cam2 = world.createObject("Overlay Camera");
    cam2->transform().setPosition({0, 0, -5});
    auto* overlay = cam2->addComponent<Camera>();
    overlay->setDepth(1);
    overlay->setClearColor({1, 1, 1, 1});
    const Image image = frame();
    EXPECT_NE(image.at(kW / 2, kH / 2), glm::ivec3(0, 0, 0));
    EXPECT_EQ(image.at(2, 2), glm::ivec3(0, 0, 0));
    EXPECT_EQ(renderer->lastFrame().cameras, 2);
}

TEST_F(RendererTest, WidgetsStackByPanelDepthThenWidgetDepthThenHierarchy) {
    GameObject* c = canvas();
    GameObject* lowPanel = world.createObject("Low", c);
    lowPanel->addComponent<UiPanel>()->depth = 0;
    GameObject* highPanel = world.createObject("High", c);
    highPanel->addComponent<UiPanel>()->depth = 1;
    // In one panel, the higher widget depth wins although it comes first.
    UiSprite* red = sprite(lowPanel, "Red", {-200, 0}, {200, 200}, {1, 0, 0, 1});
    red->depth = 2;
    sprite(lowPanel, "Green", {-200, 0}, {200, 200}, {0, 1, 0, 1});
    // Across panels, the panel's depth wins over any widget depth.
    UiSprite* blue = sprite(lowPanel, "Blue", {200, 0}, {200, 200}, {0, 0, 1, 1});
    blue->depth = 50;
    sprite(highPanel, "White", {200, 0}, {200, 200}, {1, 1, 1, 1});
    // Same panel, same depth: later in the hierarchy is on top.
    sprite(highPanel, "Black", {0, 200}, {100, 100}, {0, 0, 0, 1});
    sprite(highPanel, "Yellow", {0, 200}, {100, 100}, {1, 1, 0, 1});

    const Image image = frame();
    EXPECT_EQ(image.at(pixelOf({-200, 0}).x, pixelOf({-200, 0}).y), glm::ivec3(255, 0, 0));
    EXPECT_EQ(image.at(pixelOf({200, 0}).x, pixelOf({200, 0}).y), glm::ivec3(255, 255, 255));
    EXPECT_EQ(image.at(pixelOf({0, 200}).x, pixelOf({0, 200}).y), glm::ivec3(255, 255, 0));
    EXPECT_EQ(renderer->lastFrame().uiSprites, 6);
}

TEST_F(RendererTest, WhatIsSwitchedOffOrTransparentIsNotDrawn) {
    GameObject* c = canvas();
    GameObject* panelObject = world.createObject("Panel", c);
    auto* panel = panelObject->addComponent<UiPanel>();
    UiSprite* white = sprite(panelObject, "White", {0, 0}, {400, 400}, {1, 1, 1, 1});
    const glm::ivec2 p = pixelOf({0, 0});
    struct Step {
        const char* what;
        std::function<void()> change;
        int grey;  // expected level of the pixel (over the black background)
    };
    const Step steps[] = {
        {"shown", [] {}, 255},
        {"half alpha on the sprite", [&] { white->color.a = 0.5f; }, 128},
        {"and half on its panel", [&] { panel->alpha = 0.5f; }, 64},
        {"panel alpha 0", [&] { panel->alpha = 0; }, 0},
        {"back", [&] { panel->alpha = 1, white->color.a = 1; }, 255},
        {"component disabled", [&] { white->setEnabled(false); }, 0},
        {"enabled again", [&] { white->setEnabled(true); }, 255},
        {"object inactive", [&] { white->gameObject().setActive(false); }, 0},
        {"parent inactive", [&] { white->gameObject().setActive(true), panelObject->setActive(false); }, 0},
        {"fill from the left up to 40%", [&] { panelObject->setActive(true), white->fillAmount = 0.4f; }, 0},
    };
    for (const Step& s : steps) {
        s.change();
        const glm::ivec3 c = frame().at(p.x, p.y);
        EXPECT_NEAR(c.r, s.grey, 2) << s.what;
    }
    // At 40% the left part is still drawn.
    EXPECT_EQ(frame().at(pixelOf({-150, 0}).x, p.y), glm::ivec3(255, 255, 255));
}

TEST_F(RendererTest, ClippingWidgetsCutTheirDescendants) {
    GameObject* c = canvas();
    UiSprite* view = sprite(c, "View", {0, 0}, {200, 200}, {0, 0, 0, 0});
    view->clipChildren = true;
    sprite(&view->gameObject(), "Content", {150, 0}, {200, 200}, {0, 1, 0, 1});  // x 50..250, half outside
    const Image image = frame();
    EXPECT_EQ(image.at(pixelOf({75, 0}).x, pixelOf({75, 0}).y), glm::ivec3(0, 255, 0));
    EXPECT_EQ(image.at(pixelOf({150, 0}).x, pixelOf({150, 0}).y), glm::ivec3(0, 0, 0));
}

TEST_F(RendererTest, RoundedCornersCutTheCornersOfWhatIsDrawn) {
    // On this window 4 units make a pixel. A 100 x 100 pixel square with 30 pixel
    // corners, its square twin, and a pill-shaped bar filled to half: 200 x 30 pixels
    // with 15 pixel ends, drawn from x -400 to 0.
    GameObject* c = canvas();
    sprite(c, "Rounded", {-300, 0}, {400, 400}, {1, 0, 0, 1})->cornerRadius = 120;
    sprite(c, "Square", {300, 0}, {400, 400}, {1, 0, 0, 1});
    UiSprite* bar = sprite(c, "Bar", {0, -280}, {800, 120}, {1, 0, 0, 1});
    bar->cornerRadius = 1000;  // more than half the height: a pill
    bar->fillAmount = 0.5f;
    struct Probe {
        const char* what;
        glm::vec2 at;  // canvas units
        bool coloured;
    };
    const Probe probes[] = {
        {"centre", {-300, 0}, true},
        {"2 pixels in from the corner, outside the arc", {-492, 192}, false},
        {"1 pixel in from the middle of the left edge", {-496, 0}, true},
        {"on the diagonal, 4 pixels inside the arc", {-454, 154}, true},
        {"square twin, 2 pixels in from the corner", {108, 192}, true},
        {"bar, 2 pixels in from the filled part's top-right corner", {-8, -228}, false},
        {"bar, middle of the filled part", {-200, -280}, true},
    };
    const Image image = frame();
    for (const Probe& p : probes) {
        const glm::ivec2 px = pixelOf(p.at);
        const glm::ivec3 seen = image.at(px.x, px.y);
        if (p.coloured) EXPECT_EQ(seen, glm::ivec3(255, 0, 0)) << p.what;
        else EXPECT_EQ(seen, glm::ivec3(0, 0, 0)) << p.what;
    }
}

TEST_F(RendererTest, SpritesShowTheirAtlasPictureOrFlatColour) {
    auto texture = std::make_shared<Texture>();
    texture->width = 2;
    texture->height = 1;
    texture->pixels = {0, 255, 255, 255, 255, 0, 255, 255};  // cyan | magenta
    renderer->atlases().add("Test", texture, {{"Cyan", {0, 0, 1, 1}}, {"Magenta", {1, 0, 1, 1}}});
    GameObject* c = canvas();
    UiSprite* a = sprite(c, "A", {-200, 0}, {100, 100}, {1, 1, 1, 1});
    a->atlas = "Test";
    a->spriteName = "Magenta";
    UiSprite* b = sprite(c, "B", {200, 0}, {100, 100}, {0.5f, 0.5f, 0.5f, 1});
    b->atlas = "Test";
    b->spriteName = "NoSuchSprite";
    const Image image = frame();
    // Magenta (texels are filtered, so allow a little of the neighbour near the centre).
    const glm::ivec3 picture = image.at(pixelOf({-200, 0}).x, pixelOf({-200, 0}).y);
    EXPECT_GT(picture.r, 240);
    EXPECT_LT(picture.g, 15);
    EXPECT_GT(picture.b, 240);
    EXPECT_NEAR(image.at(pixelOf({200, 0}).x, pixelOf({200, 0}).y).g, 128, 2);
}

// A sprite naming a picture file shows the file, or the rectangle of it it asks for;
// a file that cannot be read is drawn flat and logged once, however often it is drawn.
TEST_F(RendererTest, SpritesShowAPictureFileOrFlatColour) {
    const auto folder = std::filesystem::temp_directory_path() / ("sb_sprite_image_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "pair.png";
    ASSERT_TRUE(writePng(file, 2, 1, {0, 255, 255, 255, 255, 0, 255, 255}));  // cyan | magenta
    LogCapture log;
    GameObject* c = canvas();
    UiSprite* right = sprite(c, "Right", {-400, 0}, {100, 100}, {1, 1, 1, 1});
    right->image = file.string();
    right->imageRect = {1, 0, 1, 1};
    UiSprite* left = sprite(c, "Left", {0, 0}, {100, 100}, {1, 1, 1, 1});
    left->image = file.string();
    left->imageRect = {0, 0, 1, 1};
    UiSprite* whole = sprite(c, "Whole", {200, 200}, {200, 100}, {1, 1, 1, 1});
    whole->image = file.string();
    UiSprite* missing = sprite(c, "Missing", {400, 0}, {100, 100}, {0.5f, 0.5f, 0.5f, 1});
    missing->image = (folder / "gone.png").string();
    frame();
    const Image image = frame();
    auto at = [&](glm::vec2 p) { return image.at(pixelOf(p).x, pixelOf(p).y); };
    const glm::ivec3 magenta = at({-400, 0}), cyan = at({0, 0});
    EXPECT_GT(magenta.r, 240);
    EXPECT_LT(magenta.g, 15);
    EXPECT_LT(cyan.r, 15);
    EXPECT_GT(cyan.g, 240);
    // The whole picture: cyan on its left quarter, magenta on its right one.
    EXPECT_LT(at({140, 200}).r, 40);
    EXPECT_GT(at({260, 200}).r, 215);
    EXPECT_NEAR(at({400, 0}).g, 128, 2);
    int warnings = 0;
    for (const std::string& t : log.texts()) warnings += t.find("gone.png") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    std::filesystem::remove_all(folder);
}

// A picture that changes after upload (the scanner's camera picture), on a mesh's
// material and on an atlas sprite: every frame shows the newest version.
TEST_F(RendererTest, TexturesShowPixelsChangedAfterTheirUpload) {
    auto filled = [](int w, int h, glm::ivec3 c) {
        std::vector<uint8_t> p;
        for (int i = 0; i < w * h; ++i) p.insert(p.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
        return p;
    };
    // Both empty at first, as a camera picture is before the camera delivers one.
    auto onMesh = std::make_shared<Texture>(), onSprite = std::make_shared<Texture>();
    GameObject* cam = world.createObject("Camera");
    cam->transform().setPosition({0, 0, -5});
    blackBackground(*cam->addComponent<Camera>());
    auto* cube = world.createObject("Cube")->addComponent<MeshRenderer>();
    cube->setMesh(Mesh::primitive(PrimitiveType::Cube));
    auto material = std::make_shared<Material>(renderResources(world).findShader("Unlit/Texture"));
    material->setTexture(onMesh);
    cube->setSharedMaterial(material);
    renderer->atlases().add("Camera", onSprite, {{"Picture", {0, 0, 1, 1}}});  // the whole picture
    UiSprite* sprite = this->sprite(canvas(), "Picture", {-400, 0}, {200, 200}, {1, 1, 1, 1});
    sprite->atlas = "Camera";
    sprite->spriteName = "Picture";

    struct Step {
        const char* what;
        std::function<void(Texture&)> change;
        glm::ivec3 seen;
    };
    const Step steps[] = {
        {"no pixels yet: untextured white", [](Texture&) {}, {255, 255, 255}},
        {"first picture", [&](Texture& t) { t.setPixels(1, 1, filled(1, 1, {255, 0, 0})); }, {255, 0, 0}},
        {"same size, new pixels", [&](Texture& t) { t.setPixels(1, 1, filled(1, 1, {0, 255, 0})); }, {0, 255, 0}},
        {"another size", [&](Texture& t) { t.setPixels(4, 2, filled(4, 2, {0, 0, 255})); }, {0, 0, 255}},
        {"written in place and marked",
         [&](Texture& t) {
             t.pixels = filled(4, 2, {255, 255, 0});
             t.markChanged();
         },
         {255, 255, 0}},
    };
    const glm::ivec2 onScreen = pixelOf({-400, 0});
    for (const Step& s : steps) {
        s.change(*onMesh);
        s.change(*onSprite);
        const Image image = frame();
        EXPECT_EQ(image.at(kW / 2, kH / 2), s.seen) << "mesh, " << s.what;
        EXPECT_EQ(image.at(onScreen.x, onScreen.y), s.seen) << "sprite, " << s.what;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererTest, LabelsDrawTheirTextInTheirColourAndAlignment) {
    GameObject* c = canvas();
    GameObject* o = world.createObject("Label", c);
    auto* label = o->addComponent<UiLabel>();
    label->text = "HELLO";
    label->fontSize = 80;
    label->width = 1200;
    label->height = 100;
    label->color = {1, 1, 0, 1};
    const Blob centred = findPixels(frame(), isYellow);
    ASSERT_GT(centred.count, 100);
    EXPECT_NEAR((centred.min.x + centred.max.x) / 2.0f, 160, 2);
    EXPECT_NEAR((centred.min.y + centred.max.y) / 2.0f, 90, 3);
    label->alignment = UiAlignment::Left;
    const Blob left = findPixels(frame(), isYellow);
    EXPECT_NEAR(left.min.x, 160 - 150, 3);  // the widget's left edge, 600 units left of the centre
    label->text = "";
    frame();
    EXPECT_EQ(renderer->lastFrame().uiLabels, 0);
    label->text = "HELLO\nHELLO";
    const Blob two = findPixels(frame(), isYellow);
    EXPECT_GT(two.max.y - two.min.y, 2 * (centred.max.y - centred.min.y));
}

TEST_F(RendererTest, NothingIsDrawnOutsideStartAndShutdown) {
    renderer->shutdown();
    EXPECT_FALSE(renderer->started());
    world.frame(1.0 / 60);  // must not touch freed GL objects
    EXPECT_TRUE(renderer->start(kW, kH));
    EXPECT_TRUE(renderer->started());
}

}  // namespace
}  // namespace sb::desktop

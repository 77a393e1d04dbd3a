/*
 * Fills a World with fixed 3D shapes and a small UI, placed mostly from RenderTestLayout so that a
 * picture can be measured against the same constants. Two local helpers build the shapes: `solid`
 * makes the object and its mesh, and asks `material` for a material carrying the caller's curve
 * values. The UI follows through a kit with its own theme.
 */
#include "game/scenes/RenderTestScene.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiKit.h"

namespace game {

using L = RenderTestLayout;

void buildRenderTestScene(sb::World& world, float curveZ, float curveX) {
    sb::RenderResources& resources = sb::renderResources(world);
    auto shader = resources.findShader("Bendo/CurveShader");
    // This fallback goes only to the materials below and is not added to the resources; it
    // declares both curve properties at 0, and `material` then sets the real values.
    if (!shader)
        shader = std::make_shared<sb::Shader>("Bendo/CurveShader", std::map<std::string, float, std::less<>>{
                                                                       {"_Curve_Z", 0.0f}, {"_Curve_X", 0.0f}});
    // Each call makes a new material, so one solid's colour leaves the others alone while all
    // share one shader.
    auto material = [&](glm::vec4 color) {
        auto m = std::make_shared<sb::Material>(shader);
        m->setColor(color);
        m->setFloat("_Curve_Z", curveZ);
        m->setFloat("_Curve_X", curveX);
        return m;
    };
    auto solid = [&](const char* name, sb::PrimitiveType type, glm::vec3 position, glm::vec3 scale, glm::vec4 color) {
        sb::GameObject* o = world.createObject(name);
        o->transform().setPosition(position);
        o->transform().setLocalScale(scale);
        auto* r = o->addComponent<sb::MeshRenderer>();
        r->setMesh(sb::Mesh::primitive(type));
        r->setSharedMaterial(material(color));
        return o;
    };

    sb::GameObject* camera = world.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->transform().setPosition({0, L::kCameraHeight, L::kCameraZ});
    camera->transform().setEulerAngles({L::kCameraPitch, 0, 0});
    // The tower at z = 40 is 50 ahead of the camera at z = -10, well within the far plane of 200.
    camera->addComponent<sb::Camera>()->setClipPlanes(0.3f, 200);

    sb::GameObject* light = world.createObject("Directional Light");
    light->transform().setEulerAngles({50, -30, 0});
    light->addComponent<sb::Light>()->setIntensity(0.9f);

    solid("Ground", sb::PrimitiveType::Plane, {0, 0, 40}, {2, 1, 10}, {0.55f, 0.55f, 0.55f, 1});
    solid("Red Cube", sb::PrimitiveType::Cube, {-L::kCubeX, 0.5f, L::kCubeZ}, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1});
    solid("Green Cube", sb::PrimitiveType::Cube, {L::kCubeX, 0.5f, L::kCubeZ}, {1, 1, 1}, {0.1f, 0.85f, 0.1f, 1});
    // The centre sits at half the height, 3 for a height of 6, so that the tower stands on y = 0.
    solid("Tower", sb::PrimitiveType::Cube, {0, L::kTowerHeight / 2, L::kTowerZ}, {2, L::kTowerHeight, 2},
          {0.9f, 0.1f, 0.9f, 1});

    // The UI in colours the window tests pick out from the 3D picture.
    sb::UiTheme theme;
    theme.primary = {1, 0.5f, 0, 1};
    theme.inkOnColour = {1, 1, 1, 1};
    theme.titleSize = 56;
    theme.buttonTextSize = 40;
    theme.buttonSize = {L::kButtonWidth, L::kButtonHeight};
    theme.buttonRadius = 24;
    sb::UiKit kit(world, theme);
    sb::UiNode canvas = kit.canvas("Canvas");
    const float stripHeight = L::kLabelHeight + 10;
    // The margin puts the strip's centre at kLabelTopOffset: 50 - 80 / 2 = 10, so it spans 10 to
    // 90 below the top edge.
    sb::UiNode strip = canvas.box("Title Strip", {L::kLabelWidth + 40, stripHeight}, {0.05f, 0.05f, 0.15f, 0.85f},
                                  {sb::UiAnchor::Top, {0, L::kLabelTopOffset - stripHeight / 2}}, 20);
    strip.label("Title", "SUNBUN", sb::UiText::Title)
        .resize({L::kLabelWidth, L::kLabelHeight})
        .colour({1, 0.95f, 0.1f, 1});
    // The listener captures nothing, so it does not depend on the local kit or nodes after this
    // function returns.
    canvas.button("Play Button", "PLAY", {sb::UiAnchor::BottomRight, {L::kButtonInset, L::kButtonInset}})
        .get<sb::UiButton>()
        ->onClick.listen([] { sb::Log::info("PLAY CLICKED"); });
}

}  // namespace game

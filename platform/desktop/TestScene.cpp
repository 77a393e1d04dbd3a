/*
 * Fills a world with a fixed scene for render tests: a camera, one light, coloured solids on a
 * ground plane, and a canvas with a title and a button. Positions and sizes that a check may need
 * come from RenderTestLayout, and flat, distinct colours tell the objects apart in a picture. The
 * two curve values reach each solid through its own material. The canvas is laid out last, once
 * its children exist.
 */
#include "platform/desktop/TestScene.h"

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
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiSystem.h"

namespace sb::desktop {

using L = RenderTestLayout;

void buildRenderTestScene(World& world, float curveZ, float curveX) {
    RenderResources& resources = renderResources(world);
    auto shader = resources.findShader("Bendo/CurveShader");
    // The fallback declares both curve properties with a default of 0; the materials below set the
    // requested values whichever shader is used.
    if (!shader)
        shader = std::make_shared<Shader>("Bendo/CurveShader", std::map<std::string, float, std::less<>>{
                                                                   {"_Curve_Z", 0.0f}, {"_Curve_X", 0.0f}});
    // Each call makes a new material on the shared shader, so changing one object's colour leaves
    // the others alone.
    auto material = [&](glm::vec4 color) {
        auto m = std::make_shared<Material>(shader);
        m->setColor(color);
        m->setFloat("_Curve_Z", curveZ);
        m->setFloat("_Curve_X", curveX);
        return m;
    };
    auto solid = [&](const char* name, PrimitiveType type, glm::vec3 position, glm::vec3 scale, glm::vec4 color) {
        GameObject* o = world.createObject(name);
        o->transform().setPosition(position);
        o->transform().setLocalScale(scale);
        auto* r = o->addComponent<MeshRenderer>();
        r->setMesh(Mesh::primitive(type));
        r->setSharedMaterial(material(color));
        return o;
    };

    GameObject* camera = world.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->transform().setPosition({0, L::kCameraHeight, L::kCameraZ});
    camera->transform().setEulerAngles({L::kCameraPitch, 0, 0});
    camera->addComponent<Camera>()->setClipPlanes(0.3f, 200);

    GameObject* light = world.createObject("Directional Light");
    light->transform().setEulerAngles({50, -30, 0});
    light->addComponent<Light>()->setIntensity(0.9f);

    solid("Ground", PrimitiveType::Plane, {0, 0, 40}, {2, 1, 10}, {0.55f, 0.55f, 0.55f, 1});
    // The cubes mirror each other about x = 0, red on the negative side and green on the positive,
    // so a picture flipped left to right shows up as swapped colours.
    solid("Red Cube", PrimitiveType::Cube, {-L::kCubeX, 0.5f, L::kCubeZ}, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1});
    solid("Green Cube", PrimitiveType::Cube, {L::kCubeX, 0.5f, L::kCubeZ}, {1, 1, 1}, {0.1f, 0.85f, 0.1f, 1});
    // The centre is raised by half the height, so a tower of height 6 would be placed at y = 3
    // and, with a cube centred on its origin, stand on the ground.
    solid("Tower", PrimitiveType::Cube, {0, L::kTowerHeight / 2, L::kTowerZ}, {2, L::kTowerHeight, 2},
          {0.9f, 0.1f, 0.9f, 1});

    GameObject* canvasObject = world.createObject("Canvas");
    auto* canvas = canvasObject->addComponent<UiCanvas>();
    canvas->referenceWidth = 1280;
    canvas->referenceHeight = 720;

    GameObject* strip = world.createObject("Title Strip", canvasObject);
    auto* stripSprite = strip->addComponent<UiSprite>();
    // The strip is 40 wider and 10 higher than the label, which leaves a margin of 20 at each side
    // and 5 above and below when the two share a centre.
    stripSprite->width = L::kLabelWidth + 40;
    stripSprite->height = L::kLabelHeight + 10;
    stripSprite->color = {0.05f, 0.05f, 0.15f, 0.85f};
    stripSprite->anchor = UiAnchor::Top;
    stripSprite->anchorOffset = {0, -L::kLabelTopOffset};
    // The title is a child of the strip and sets no anchor of its own; the strip carries the
    // placement.
    GameObject* title = world.createObject("Title", strip);
    auto* label = title->addComponent<UiLabel>();
    label->text = "SUNBUN";
    label->fontSize = 56;
    label->width = L::kLabelWidth;
    label->height = L::kLabelHeight;
    label->color = {1, 0.95f, 0.1f, 1};

    GameObject* button = world.createObject("Play Button", canvasObject);
    auto* buttonSprite = button->addComponent<UiSprite>();
    buttonSprite->width = L::kButtonWidth;
    buttonSprite->height = L::kButtonHeight;
    buttonSprite->color = {1, 0.5f, 0, 1};
    buttonSprite->anchor = UiAnchor::BottomRight;
    // The offset is measured to the button's centre, so half its size is added to the inset. With
    // an inset of 20 and a width of 200, x is -(20 + 100) = -120, which leaves 20 between the
    // button and the right edge.
    buttonSprite->anchorOffset = {-(L::kButtonInset + L::kButtonWidth / 2), L::kButtonInset + L::kButtonHeight / 2};
    // The handler captures nothing, so it may outlive this function; the log line is the visible
    // sign that a click arrived.
    button->addComponent<UiButton>()->onClick.listen([] { Log::info("PLAY CLICKED"); });
    GameObject* buttonText = world.createObject("Text", button);
    auto* buttonLabel = buttonText->addComponent<UiLabel>();
    buttonLabel->text = "PLAY";
    buttonLabel->fontSize = 40;
    buttonLabel->width = L::kButtonWidth;
    buttonLabel->height = L::kButtonHeight;
    buttonLabel->color = {1, 1, 1, 1};
    // Must follow the setup above, since the anchors and offsets have to be in place before they
    // are applied to the current screen.
    canvas->applyAnchors(screenOf(world));
}

}  // namespace sb::desktop

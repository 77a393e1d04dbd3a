#pragma once
// A small scene for checking the drawing by eye and by test: a camera tagged
// "MainCamera" at (0, 3, -10) looking down the +z axis (pitched 10 degrees down), a
// directional light, a grey ground, a red cube left and a green cube right of the
// axis at z = 5, a magenta tower far ahead at z = 40, and a UI canvas (1280 x 720)
// with a yellow label "SUNBUN" on a dark rounded strip at the top and an orange
// rounded button "PLAY" at the bottom right. Every 3D material uses
// "Bendo/CurveShader" with _Curve_Z = curveZ and _Curve_X = curveX (0 and 0: flat).
// Registered by the caller, e.g. world.registerScene(0, "RenderTest", ...); the
// window tests measure their pictures against RenderTestLayout.

namespace sb {
class World;
}

namespace game {

struct RenderTestLayout {
    static constexpr float kCameraHeight = 3, kCameraZ = -10, kCameraPitch = 10;
    static constexpr float kCubeX = 2.5f, kCubeZ = 5;
    static constexpr float kTowerZ = 40, kTowerHeight = 6;
    static constexpr float kLabelTopOffset = 50;  // canvas units from the top edge to the label's centre
    static constexpr float kLabelWidth = 600, kLabelHeight = 70;
    static constexpr float kButtonWidth = 220, kButtonHeight = 80;
    static constexpr float kButtonInset = 40;  // from the bottom-right corner to the button's edges
};

void buildRenderTestScene(sb::World& world, float curveZ = 0, float curveX = 0);

}  // namespace game

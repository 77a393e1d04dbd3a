// Window frame cost of a run-sized world: ~3000 cubes (obstacles, snacks, props on
// five 60-unit pieces) in a dozen shared bending materials, the tessellated ground,
// a few see-through shadow discs, seen by a run-like camera with the sky and fog on.
// Each iteration is one World frame drawn and finished (glFinish), so the figure
// includes the GL driver's work (under Xvfb: Mesa's software renderer, where filling
// 1280 x 720 pixels dominates); the same world in a 160 x 90 window shows what the
// objects themselves cost, with next to no pixels to fill.
// Needs a display: xvfb-run -s "-screen 0 1280x1024x24" bench_platform_desktop
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include <epoxy/gl.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Window.h"

namespace {

constexpr int kPieces = 5;
constexpr float kPieceLength = 60;

struct Scene {
    std::unique_ptr<sb::desktop::Window> window;
    sb::World world;
    sb::desktop::Renderer* renderer = nullptr;
};

// `materials`: how many distinct materials the cubes share (1 per cube at most).
bool build(Scene& s, int cubes, int materials, int width, std::string& why) {
    if (const char* d = std::getenv("DISPLAY"); !d || !*d) {
        why = "needs a display: run under xvfb-run";
        return false;
    }
    sb::desktop::WindowSettings ws;
    ws.width = width;
    ws.height = width * 9 / 16;
    ws.vsync = false;
    ws.hidden = true;
    auto w = sb::desktop::Window::open(ws);
    if (!w) {
        why = w.error().message;
        return false;
    }
    s.window = std::move(*w);
    s.renderer = &s.world.addSubsystem<sb::desktop::Renderer>(s.world);
    if (auto r = s.renderer->start(ws.width, ws.height); !r) {
        why = r.error().message;
        return false;
    }
    sb::World& world = s.world;
    auto curve = sb::renderResources(world).findShader("Bendo/CurveShader");
    std::mt19937 random(7);
    auto material = [&](glm::vec4 colour) {
        auto m = std::make_shared<sb::Material>(curve);
        m->setColor(colour);
        m->setFloat("_Curve_Z", 0.0008f);
        m->setFloat("_Curve_X", -0.0004f);
        return m;
    };
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<std::shared_ptr<sb::Material>> palette;
    for (int i = 0; i < materials; ++i) palette.push_back(material({unit(random), unit(random), unit(random), 1}));
    auto solid = [&](sb::PrimitiveType type, glm::vec3 at, glm::vec3 scale, std::shared_ptr<sb::Material> m) {
        sb::GameObject* o = world.createObject("Solid");
        o->transform().setPosition(at);
        o->transform().setLocalScale(scale);
        auto* r = o->addComponent<sb::MeshRenderer>();
        r->setMesh(sb::Mesh::primitive(type));
        r->setSharedMaterial(std::move(m));
    };

    sb::GameObject* cam = world.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 6, -9});
    cam->transform().setEulerAngles({15, 0, 0});
    cam->addComponent<sb::Camera>()->setClipPlanes(0.3f, 1000);
    world.createObject("Sun")->addComponent<sb::Light>();
    world.find("Sun")->transform().setEulerAngles({50, -30, 0});

    auto ground = material({0.5f, 0.8f, 0.4f, 1});
    for (int p = 0; p < kPieces; ++p)
        solid(sb::PrimitiveType::Plane, {0, 0, p * kPieceLength + kPieceLength / 2}, {1.2f, 1, kPieceLength / 10}, ground);
    auto shadow = material({0, 0, 0, 0.35f});
    for (int i = 0; i < 8; ++i) solid(sb::PrimitiveType::Cylinder, {0, 0.02f, 2.0f * i}, {1.2f, 0.01f, 1.2f}, shadow);

    // Two thirds on the track (obstacles and snacks), a third outside (props).
    std::uniform_real_distribution<float> along(0, kPieces * kPieceLength), lane(-4.5f, 4.5f), side(7, 25);
    for (int i = 0; i < cubes; ++i) {
        const bool prop = i % 3 == 2;
        const float x = prop ? (i % 2 ? side(random) : -side(random)) : lane(random);
        const float size = prop ? 1 + 3 * unit(random) : 0.6f + 0.6f * unit(random);
        solid(sb::PrimitiveType::Cube, {x, size / 2, along(random)}, glm::vec3(size),
              palette[size_t(i) % palette.size()]);
    }
    return true;
}

void frame(Scene& s) {
    s.world.frame(1.0 / 60);
    glFinish();
}

void BM_WindowFrame(benchmark::State& state) {
    Scene s;
    std::string why;
    if (!build(s, int(state.range(0)), int(state.range(1)), int(state.range(2)), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    frame(s);  // uploads the meshes
    for (auto _ : state) frame(s);
    const auto& counts = s.renderer->lastFrame();
    state.counters["meshes"] = counts.meshes;
    state.counters["drawCalls"] = counts.drawCalls;
    state.counters["programBinds"] = counts.programBinds;
    state.counters["materialBinds"] = counts.materialBinds;
    s.renderer->shutdown();
}
// Cubes, materials, window width: 3000 cubes in 12 materials (a run's share), and the
// worst case of one material each; at the window's default size and at a tiny one.
BENCHMARK(BM_WindowFrame)
    ->ArgNames({"cubes", "materials", "width"})
    ->Args({3000, 12, 1280})
    ->Args({3000, 3000, 1280})
    ->Args({3000, 12, 160})
    ->Args({3000, 3000, 160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

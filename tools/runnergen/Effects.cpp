// The run's particle effects: dust behind the running character ("e_Run", looping,
// kept by the character), the burst of a hit ("e_GetHit"), the sparkles of a snack
// ("e_Sunbun") and the glow around the character while a gadget acts ("e_Tools",
// looping, kept by the character); the two one-shots remove themselves when their
// particles are done. Also the BlastTube's wind projectile ("WindBazookaProjectile"):
// a puff of air with a trail, a trigger ball and a body that carries it.
#include "tools/runnergen/Gen.h"

namespace runnergen {

namespace {

struct Emitter {
    const char* name;
    const char* material;  // under Materials/Effects
    glm::vec4 tint;
    glm::vec3 position, rotation;  // the cone opens around the object's +z
    bool looping;
    float duration, lifetime, speed, size, gravity, rate;
    int burst;
    float cone;
};

struct Effect {
    const char* key;
    float removeAfter;  // seconds; 0: the effect stays (it loops)
    std::vector<Emitter> emitters;
    const char* sound = nullptr;  // played once when the effect appears (AudioResources path)
    float volume = 1;
};

// clang-format off
const Effect kEffects[] = {
    {"e_Run", 0, {
        // name    material  tint                     position          rotation       loop  dur   life  speed size  grav  rate burst cone
        {"Dust",  "Dust",  {0.85f, 0.78f, 0.65f, 0.7f}, {0, 0.1f, -0.3f}, {-20, 180, 0}, true, 1.0f, 0.55f, 2.5f, 0.35f, -0.1f, 24, 0, 35},
    }},
    {"e_GetHit", 1.5f, {
        {"Stars", "Star",  {1.00f, 0.90f, 0.25f, 1.0f}, {0, 1.0f, 0.3f}, {-90, 0, 0}, false, 0.3f, 0.6f, 6.0f, 0.3f, 1.0f, 0, 26, 80},
        {"Puff",  "Puff",  {1.00f, 0.45f, 0.35f, 0.8f}, {0, 0.8f, 0.3f}, {-90, 0, 0}, false, 0.3f, 0.4f, 2.5f, 0.6f, 0.0f, 0, 10, 90},
    }, "Sounds/Hit", 0.9f},
    {"e_Tools", 0, {
        {"Sparkles", "Sparkle", {1.00f, 0.92f, 0.45f, 0.9f}, {0, 0.1f, 0}, {-90, 0, 0}, true, 1.0f, 1.0f, 2.4f, 0.28f, -0.15f, 34, 0, 75},
        {"Halo",     "Puff",    {0.55f, 0.85f, 1.00f, 0.45f}, {0, 1.0f, 0}, {-90, 0, 0}, true, 1.0f, 0.7f, 0.6f, 1.1f, 0.0f, 10, 0, 180},
    }},
    {"e_Sunbun", 1.2f, {
        {"Sparkles", "Sparkle", {1.00f, 0.95f, 0.50f, 1.0f}, {0, 0, 0}, {-90, 0, 0}, false, 0.3f, 0.8f, 3.0f, 0.22f, -0.2f, 0, 18, 60},
        {"Glints",   "Glint",   {1.00f, 1.00f, 1.00f, 1.0f}, {0, 0, 0}, {-90, 0, 0}, false, 0.3f, 0.5f, 1.5f, 0.12f, 0.0f, 0, 10, 90},
    }},
};
// clang-format on

Json particles(const Emitter& e, const std::string& material) {
    return component("ParticleSystem", Json{{"duration", num(e.duration)},
                                            {"looping", e.looping},
                                            {"playOnAwake", true},
                                            {"startLifetime", num(e.lifetime)},
                                            {"startSpeed", num(e.speed)},
                                            {"startSize", num(e.size)},
                                            {"startColor", color(e.tint)},
                                            {"gravityModifier", num(e.gravity)},
                                            {"emissionRate", num(e.rate)},
                                            {"burstCount", e.burst},
                                            {"maxParticles", 200},
                                            {"coneAngle", num(e.cone)},
                                            {"material", material}});
}

}  // namespace

// Flies along +z (the projectile's forward): the trail streams back towards -z.
void addWindProjectile(Output& out) {
    const std::string air = out.material("Effects/Wind", {0.80f, 0.93f, 1.00f, 0.55f});
    const std::string puff = out.material("Effects/Puff", {1, 1, 1, 1}, "Particles/Unlit");
    const Emitter trail{"Trail", "Puff", {0.85f, 0.95f, 1.00f, 0.7f}, {0, 0, -0.4f}, {0, 180, 0}, true, 1.0f, 0.35f, 3.0f, 0.6f, 0, 60, 0, 25};
    Node root("WindBazookaProjectile");
    root.add(component("ProjectileBazooka"))
        .add(rigidbody(1, false, false, true))
        .add(sphereCollider(0.9f, {0, 0, 0}, true));
    root.child(part("Puff", meshes::kBall, air, {0, 0, 0}, {1.3f, 1.1f, 1.6f}, {0, 0, 0}));
    Node n(trail.name);
    n.at(trail.position).rot(trail.rotation).add(particles(trail, puff));
    root.child(std::move(n));
    out.prefab("effects", root);
}

void addEffects(Output& out) {
    for (const Effect& fx : kEffects) {
        Node root(fx.key);
        if (fx.removeAfter > 0) root.add(component("AutoDestroyParticle", Json{{"timeDelay", num(fx.removeAfter)}}));
        if (fx.sound)
            root.add(component("AudioSource", Json{{"clip", fx.sound}, {"volume", num(fx.volume)}, {"playOnAwake", true}}));
        for (const Emitter& e : fx.emitters) {
            const std::string material = out.material(std::string("Effects/") + e.material, {1, 1, 1, 1}, "Particles/Unlit");
            Node n(e.name);
            n.at(e.position).rot(e.rotation).add(particles(e, material));
            root.child(std::move(n));
        }
        out.prefab("effects", root);
    }
    addWindProjectile(out);
}

}  // namespace runnergen

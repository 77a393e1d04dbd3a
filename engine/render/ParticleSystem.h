#pragma once
// A simple particle emitter: particles leave the object's position within a cone
// around its +z, live for a set time, fall with a gravity factor and are drawn as
// camera-facing squares with the material. A component; simulated in its update
// in scaled time (time scale 0 freezes it). Particles are kept in world space.
//
// A cycle lasts `duration` seconds: a burst of `burstCount` at its start, then
// `emissionRate` per second. Not looping: emission ends after one cycle and the
// system stops playing once its last particle has died.

#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace sb {

struct Particle {
    glm::vec3 position{0.0f};  // world
    glm::vec3 velocity{0.0f};  // world units per second
    float size = 1;
    glm::vec4 color{1.0f};
    float age = 0;       // seconds since emitted
    float lifetime = 1;  // seconds it lives
};

class ParticleSystem : public Component {
    SB_COMPONENT(ParticleSystem)
public:
    static void describe(TypeBuilder<ParticleSystem>& t) {
        t.field("duration", &ParticleSystem::m_duration)
            .field("looping", &ParticleSystem::m_looping)
            .field("playOnAwake", &ParticleSystem::m_playOnAwake)
            .field("startLifetime", &ParticleSystem::m_startLifetime)
            .field("startSpeed", &ParticleSystem::m_startSpeed)
            .field("startSize", &ParticleSystem::m_startSize)
            .field("startColor", &ParticleSystem::m_startColor)
            .field("gravityModifier", &ParticleSystem::m_gravityModifier)
            .field("emissionRate", &ParticleSystem::m_emissionRate)
            .field("burstCount", &ParticleSystem::m_burstCount)
            .field("maxParticles", &ParticleSystem::m_maxParticles)
            .field("coneAngle", &ParticleSystem::m_coneAngle)
            .field("material", &ParticleSystem::m_material);
        t.operation("Play", &ParticleSystem::play).operation("Stop", &ParticleSystem::stopEmitting);
    }

    // --- settings ---
    float duration() const { return m_duration; }
    void setDuration(float s) { m_duration = s; }
    bool looping() const { return m_looping; }
    void setLooping(bool l) { m_looping = l; }
    bool playOnAwake() const { return m_playOnAwake; }
    void setPlayOnAwake(bool p) { m_playOnAwake = p; }
    void setStartLifetime(float s) { m_startLifetime = s; }
    void setStartSpeed(float s) { m_startSpeed = s; }
    void setStartSize(float s) { m_startSize = s; }
    void setStartColor(const glm::vec4& c) { m_startColor = c; }
    void setGravityModifier(float g) { m_gravityModifier = g; }
    void setEmissionRate(float perSecond) { m_emissionRate = perSecond; }
    void setBurstCount(int n) { m_burstCount = n; }
    void setMaxParticles(int n) { m_maxParticles = n; }
    void setConeAngle(float degrees) { m_coneAngle = degrees; }  // half angle; 0 = straight along +z
    const std::shared_ptr<Material>& material() const { return m_material; }
    void setMaterial(std::shared_ptr<Material> m) { m_material = std::move(m); }

    // --- playback ---
    // Starts a new cycle (if not already playing).
    void play();
    // Stops emitting; live particles finish their lives.
    void stopEmitting();
    // Stops emitting and removes every particle.
    void stop();
    void clear() { m_particles.clear(); }
    // Emits n particles now, playing or not.
    void emit(int n);
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_emitting; }
    bool isAlive() const { return m_playing || !m_particles.empty(); }
    size_t particleCount() const { return m_particles.size(); }
    const std::vector<Particle>& particles() const { return m_particles; }

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    float m_duration = 5;
    bool m_looping = true;
    bool m_playOnAwake = true;
    float m_startLifetime = 5;
    float m_startSpeed = 5;
    float m_startSize = 1;
    glm::vec4 m_startColor{1.0f};
    float m_gravityModifier = 0;
    float m_emissionRate = 10;
    int m_burstCount = 0;
    int m_maxParticles = 1000;
    float m_coneAngle = 25;
    std::shared_ptr<Material> m_material;

    bool m_playing = false;
    bool m_emitting = false;
    double m_cycleTime = 0;      // seconds into the current cycle
    double m_emitCarry = 0;      // fractional particles owed by the rate
    bool m_startedOnce = false;  // play on awake happened
    std::vector<Particle> m_particles;
};

}  // namespace sb

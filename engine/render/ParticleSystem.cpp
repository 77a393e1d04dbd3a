/*
 * Simulates particles in world space: each update ages and moves the live ones, drops the dead,
 * then emits new ones from the cycle clock. m_emitting governs emission alone, while m_playing
 * stays set after stopEmitting() until the last particle is gone. emit() is shared by bursts, the
 * steady rate and direct calls, so the particle cap holds for all three.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderResources.h"

namespace sb {

namespace {
constexpr float kGravity = -9.81f;
}

void ParticleSystem::awake() {
    if (m_material && m_material->isUnresolved()) m_material = renderResources(world()).resolve(m_material);
}

void ParticleSystem::onEnable() {
    if (m_playOnAwake && !m_playing) play();
}

void ParticleSystem::play() {
    if (m_playing) return;
    m_playing = true;
    m_emitting = true;
    m_cycleTime = 0;
    m_emitCarry = 0;
    emit(m_burstCount);
}

void ParticleSystem::stopEmitting() {
    m_emitting = false;
    if (m_particles.empty()) m_playing = false;
}

void ParticleSystem::stop() {
    m_emitting = false;
    m_playing = false;
    m_particles.clear();
}

void ParticleSystem::emit(int n) {
    if (n <= 0) return;
    Random& rng = world().random();
    const Transform& t = transform();
    const glm::vec3 origin = t.position();
    const glm::quat rot = t.rotation();
    // Picking the cosine evenly, rather than the angle, spreads directions evenly over the cone
    // instead of crowding its axis. A half angle of 0 gives cosMax 1, so particles go straight
    // along +z.
    const float cosMax = std::cos(glm::radians(std::clamp(m_coneAngle, 0.0f, 180.0f)));
    for (int i = 0; i < n && static_cast<int>(m_particles.size()) < m_maxParticles; ++i) {
        // Uniform direction within the cone around +z.
        const float cosT = rng.range(cosMax, 1.0f);
        const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        const float phi = rng.range(0.0f, 6.2831853f);
        const glm::vec3 dir(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
        Particle p;
        p.position = origin;
        p.velocity = rot * dir * m_startSpeed;
        p.size = m_startSize;
        p.color = m_startColor;
        p.lifetime = m_startLifetime;
        m_particles.push_back(p);
    }
}

void ParticleSystem::update() {
    const float dt = static_cast<float>(world().time().deltaTime);
    if (dt <= 0) return;
    // Age, move and drop the dead.
    const glm::vec3 g(0, kGravity * m_gravityModifier, 0);
    for (Particle& p : m_particles) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    // Dropping the dead before emitting frees room under m_maxParticles for this frame's new
    // particles.
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (m_emitting) {
        double remaining = dt;
        // Splits the frame at cycle ends so no burst is missed. With duration 1, a clock at 0.9
        // and a frame of 0.3, it runs 0.1, wraps and bursts, then runs 0.2.
        while (remaining > 0 && m_emitting) {
            const double left = std::max(0.0, double(m_duration) - m_cycleTime);
            const double step = std::min(remaining, left);
            // Fractions carry over between frames: rate 10 with 0.016 s frames owes 0.16 each
            // time, so the seventh frame emits one and keeps 0.12.
            m_emitCarry += step * m_emissionRate;
            const int whole = static_cast<int>(m_emitCarry);
            m_emitCarry -= whole;
            emit(whole);
            m_cycleTime += step;
            remaining -= step;
            if (m_cycleTime >= m_duration) {
                if (m_looping && m_duration > 0) {
                    m_cycleTime = 0;
                    emit(m_burstCount);
                } else {
                    // A duration of 0 also ends here, even when looping; otherwise zero-length
                    // steps would never use up the remaining time.
                    m_emitting = false;
                }
            }
        }
    }
    if (!m_emitting && m_particles.empty()) m_playing = false;
}

}  // namespace sb

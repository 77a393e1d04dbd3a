/*
 * Passes a component's requests on to the World that its object belongs to. Enabling tells the
 * World when the component goes live or stops; routines and delayed calls are handed to it with
 * this component as their owner. Without an object in a world, as in a template, those requests do
 * nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sb {

Component::~Component() = default;

Transform& Component::transform() const { return m_object->transform(); }

World& Component::world() const {
    assert(m_object && m_object->world() && "a template's components have no world");
    return *m_object->world();
}

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // The flag is already stored, so a change made before awake or on an inactive object is kept
    // without telling the World.
    if (!m_object || !m_object->m_alive || !m_object->m_activeInHierarchy || !m_awoken) return;
    // m_live guards the second case, so a component that did not go live is not stopped.
    if (enabled) world().componentBecameLive(*this);
    else if (m_live) world().componentStoppedLive(*this);
}

bool Component::isActiveAndEnabled() const { return m_live; }

RoutineHandle Component::startRoutine(Routine routine) {
    // Both refusals return an empty handle; only the inactive object is logged.
    if (!m_object || !m_object->world()) return {};
    if (!m_object->activeInHierarchy()) {
        Log::error("routine not started: \"" + m_object->path() +
                   "\" is inactive (activate the object first, or start it from an active one)");
        return {};
    }
    return world().routines().start(std::move(routine), this);
}

void Component::stopRoutine(RoutineHandle handle) {
    if (m_object && m_object->world()) world().routines().stop(handle);
}

void Component::stopAllRoutines() {
    if (m_object && m_object->world()) world().routines().stopAllOf(*this);
}

void Component::invoke(std::string_view operation, double delaySeconds, std::any argument) {
    if (m_object && m_object->world()) world().invoke(*this, operation, delaySeconds, std::move(argument));
}

void Component::cancelInvoke(std::string_view operation) {
    if (m_object && m_object->world()) world().cancelInvoke(*this, operation);
}

void Component::cancelInvoke() {
    // nullopt in place of a name selects all of this component's pending calls.
    if (m_object && m_object->world()) world().cancelInvoke(*this, std::nullopt);
}

bool Component::isInvoking(std::string_view operation) const {
    return m_object && m_object->world() && m_object->world()->isInvoking(*this, operation);
}

}  // namespace sb

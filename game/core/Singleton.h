#pragma once
// Base of scene components of which exactly one should exist. Instance(world)
// finds the one in the loaded scenes or creates it (kept across scene loads);
// once a T has been destroyed, Instance returns null for the rest of the process.
//
//     class BackKeyHandler : public Singleton<BackKeyHandler> { SB_COMPONENT(BackKeyHandler) ... };

#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

template <class T>
class Singleton : public sb::Component {
public:
    static T* Instance(sb::World& world) {
        const std::string name(T::kTypeName);
        if (applicationIsQuitting) {
            sb::Log::warning("[Singleton] Instance '" + name +
                             "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard lock(_lock);
        if (!_instance) {
            auto found = world.findObjectsOfType<T>();
            if (found.size() > 1) {
                sb::Log::error(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopening the scene might fix it.");
                _instance = found.front();
                return _instance.get();
            }
            if (found.empty()) {
                sb::GameObject* holder = world.createObject("(singleton) " + name);
                _instance = holder->addComponent<T>();
                world.dontDestroyOnLoad(holder);
                sb::Log::info("[Singleton] An instance of " + name + " is needed in the scene, so '" +
                              holder->name() + "' was created with DontDestroyOnLoad.");
            } else {
                _instance = found.front();
                sb::Log::info("[Singleton] Using instance already created: " + _instance->gameObject().name());
            }
        }
        return _instance.get();
    }

    void onDestroy() override { applicationIsQuitting = true; }

    // A fresh start of the process's singleton state (tests; a program that
    // makes a new World after the old one ended).
    static void ResetForNewWorld() {
        _instance.reset();
        applicationIsQuitting = false;
    }

private:
    inline static sb::Ref<T> _instance;
    inline static std::mutex _lock;  // serialises find-or-create
    inline static bool applicationIsQuitting = false;
};

}  // namespace game

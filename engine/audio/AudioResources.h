#pragma once
// The world's sounds by resource path ("Sounds/Click" -> <root>/Sounds/Click.wav),
// registered in code or read from WAV files once and shared afterwards. Owned by
// the World as a subsystem (audioResources(world) adds one on first use).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Result.h"
#include "engine/core/Subsystem.h"

namespace sb {

class World;

class AudioResources final : public Subsystem {
public:
    explicit AudioResources(std::filesystem::path root = {}) : m_root(std::move(root)) {}
    void setRoot(std::filesystem::path root) { m_root = std::move(root); }

    void addClip(std::string path, std::shared_ptr<const AudioClip> clip);
    Result<std::shared_ptr<const AudioClip>> loadClip(std::string_view path);
    // Replaces a stand-in read from a prefab by the loaded clip; a failure is logged
    // once per path and the stand-in (silent) kept.
    std::shared_ptr<const AudioClip> resolve(const std::shared_ptr<const AudioClip>& clip);

private:
    std::filesystem::path m_root;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> m_clips;
    std::map<std::string, bool, std::less<>> m_reported;
};

AudioResources& audioResources(World& world);

}  // namespace sb

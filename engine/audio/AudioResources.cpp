/*
 * Looks sounds up by path in a map and, on a miss, reads the WAV file under the root folder and
 * keeps the clip for later requests. resolve() builds on loadClip() to turn a clip known only by
 * name into the loaded one. Failures are not kept, so a path that failed is tried again on the
 * next request.
 */
#include "engine/audio/AudioResources.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sb {

namespace {
// Paths come from content: relative, '/'-separated, no "." or ".." parts.
bool safePath(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // `<=` lets the loop see an empty last part: for "a/" start reaches 2, equal to the size, the
    // part is "" and the path is refused.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}
}  // namespace

void AudioResources::addClip(std::string path, std::shared_ptr<const AudioClip> clip) {
    m_clips[std::move(path)] = std::move(clip);
}

Result<std::shared_ptr<const AudioClip>> AudioResources::loadClip(std::string_view path) {
    // Asked before safePath(), so a clip registered in code needs neither a root folder nor a path
    // of that form.
    if (auto it = m_clips.find(path); it != m_clips.end()) return it->second;
    if (!safePath(path))
        return Error{"sound path \"" + std::string(path) + "\" must be relative with '/' and no \".\" or \"..\" parts"};
    if (m_root.empty()) return Error{"sound \"" + std::string(path) + "\" is not registered and no sounds folder is set"};
    // The whole path becomes the clip's name, because resolve() looks clips up by name.
    auto clip = AudioClip::loadWav(m_root / (std::string(path) + ".wav"), std::string(path));
    if (!clip) return clip.error();
    m_clips[std::string(path)] = clip.value();
    return clip.value();
}

std::shared_ptr<const AudioClip> AudioResources::resolve(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip || !clip->isUnresolved()) return clip;
    auto loaded = loadClip(clip->name());
    if (loaded) return loaded.value();
    if (!m_reported[clip->name()]) {
        m_reported[clip->name()] = true;
        Log::error(loaded.error().message);
    }
    return clip;
}

AudioResources& audioResources(World& world) {
    return world.ensureSubsystem<AudioResources>();
}

}  // namespace sb

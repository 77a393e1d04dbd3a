/*
 * Resolves sprite names and picture files to a texture plus the part of it to draw. Atlases
 * registered in code and atlases read from JSON both end in add, which converts the rectangles
 * once, so a later find is only map lookups. find loads a missing atlas on demand, and both
 * lookups remember failures, so a broken file is not read again for each draw.
 */
#include "platform/desktop/SpriteAtlases.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace sb::desktop {

namespace {

// Top-left origin in pixels -> bottom-left origin in 0..1.
SpriteFrame frameOf(std::shared_ptr<Texture> texture, glm::vec4 r) {
    // The sizes are read before the texture pointer is moved away, and raised to at least 1 so
    // that the divisions never meet zero.
    const float w = float(std::max(texture->width, 1)), h = float(std::max(texture->height, 1));
    SpriteFrame f;
    f.texture = std::move(texture);
    // In a 200 x 100 texture, {20, 10, 50, 30} gives uvMin {0.1, 0.6} and uvMax {0.35, 0.9}: the
    // lower edge lies 10 + 30 = 40 pixels from the top, so its v is 1 - 0.4.
    f.uvMin = {r.x / w, 1.0f - (r.y + r.w) / h};
    f.uvMax = {(r.x + r.z) / w, 1.0f - r.y / h};
    return f;
}

}  // namespace

void SpriteAtlases::add(std::string atlas, std::shared_ptr<Texture> texture,
                        const std::map<std::string, glm::vec4>& rects) {
    Atlas a;
    for (const auto& [name, r] : rects) a.frames.emplace(name, frameOf(texture, r));
    // Adding a name again replaces the whole atlas, which invalidates the pointers find gave out
    // for the old one.
    m_atlases[std::move(atlas)] = std::move(a);
}

Result<void> SpriteAtlases::addFromJson(std::string atlas, std::string_view text, const std::filesystem::path& folder,
                                        const std::string& source) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check turns into an error.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Error{source + ": not a JSON object"};
    if (!j.contains("texture") || !j["texture"].is_string())
        return Error{source + ": \"texture\" must name the atlas image (a path next to the file)"};
    if (!j.contains("sprites") || !j["sprites"].is_object())
        return Error{source + ": \"sprites\" must map sprite names to [x, y, width, height]"};
    std::map<std::string, glm::vec4> rects;
    for (auto& [name, r] : j["sprites"].items()) {
        if (!r.is_array() || r.size() != 4 || !r[0].is_number() || !r[1].is_number() || !r[2].is_number() ||
            !r[3].is_number())
            return Error{source + ": sprite \"" + name + "\" must be [x, y, width, height] in pixels"};
        rects[name] = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    }
    auto image = loadTexture(folder / j["texture"].get<std::string>());
    if (!image) return Error{source + ": " + image.error().message};
    // Reached only once the rectangles and the image have been accepted, so a failed load
    // registers nothing.
    add(std::move(atlas), *image, rects);
    return {};
}

const SpriteFrame* SpriteAtlases::find(std::string_view atlas, std::string_view sprite) {
    if (atlas.empty()) return nullptr;
    auto it = m_atlases.find(atlas);
    if (it == m_atlases.end()) {
        // m_atlases is searched before m_failed, so an atlas added in code after a failed load is
        // still found.
        if (m_root.empty() || m_failed.contains(atlas)) return nullptr;
        const std::filesystem::path file = m_root / "Atlases" / (std::string(atlas) + ".json");
        std::ifstream in(file);
        Result<void> r = Error{"cannot read " + file.string()};
        if (in) {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            r = addFromJson(std::string(atlas), text, file.parent_path(), file.string());
        }
        if (!r) {
            Log::warning("sprite atlas \"" + std::string(atlas) + "\" not loaded: " + r.error().message +
                         "; its sprites are drawn as flat colour");
            m_failed.emplace(std::string(atlas), true);
            return nullptr;
        }
        it = m_atlases.find(atlas);
    }
    auto f = it->second.frames.find(sprite);
    return f == it->second.frames.end() ? nullptr : &f->second;
}

const SpriteFrame* SpriteAtlases::findImage(const std::string& file, glm::vec4 rect) {
    if (file.empty()) return nullptr;
    auto it = m_images.find(file);
    if (it == m_images.end()) {
        auto image = loadTexture(file);
        if (!image) Log::warning("picture not shown: " + image.error().message + "; drawn as flat colour");
        it = m_images.emplace(file, image ? *image : nullptr).first;
    }
    if (!it->second) return nullptr;
    if (rect.z <= 0 || rect.w <= 0) rect = {0, 0, float(it->second->width), float(it->second->height)};
    // One frame serves all findImage answers: the next successful call overwrites it, so a caller
    // that needs two at once must copy the first.
    m_imageFrame = frameOf(it->second, rect);
    return &m_imageFrame;
}

}  // namespace sb::desktop

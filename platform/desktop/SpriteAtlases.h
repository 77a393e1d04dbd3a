#pragma once
// The pictures UI sprites name by atlas and sprite name. An atlas is an image and a
// table of named rectangles, registered in code (add) or read on first use from the
// resources folder:
//   <root>/Atlases/<atlas>.json  {"texture": "Menu.png", "sprites": {"Play": [x, y, w, h]}}
// with the image path relative to the .json file and rectangles in image pixels,
// origin at the top-left (as image editors show them). A sprite whose atlas or name
// is unknown is drawn as a flat rectangle of its colour. Sprites that name a picture
// file (UiSprite::image) are served here too, each file decoded once. Owned by the Renderer.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Result.h"
#include "engine/render/Texture.h"

namespace sb::desktop {

struct SpriteFrame {
    std::shared_ptr<Texture> texture;  // decoded
    glm::vec2 uvMin{0}, uvMax{1};      // bottom-left and top-right in the texture, 0..1
};

class SpriteAtlases {
public:
    void setRoot(std::filesystem::path root) { m_root = std::move(root); }
    const std::filesystem::path& root() const { return m_root; }

    // Rectangles are in image pixels, origin top-left, as in the files.
    void add(std::string atlas, std::shared_ptr<Texture> texture, const std::map<std::string, glm::vec4>& rects);
    // Parses an atlas description (the .json text); `folder` is where its image is.
    Result<void> addFromJson(std::string atlas, std::string_view jsonText, const std::filesystem::path& folder,
                             const std::string& source);

    // The sprite, or nullptr when the atlas or the name is unknown. An atlas that
    // fails to load is logged once and then reads as unknown.
    const SpriteFrame* find(std::string_view atlas, std::string_view sprite);
    // The picture file's `rect` (pixels, origin top-left; no size: all of it), or
    // nullptr when the file cannot be read (logged once per file).
    const SpriteFrame* findImage(const std::string& file, glm::vec4 rect);

private:
    struct Atlas {
        std::map<std::string, SpriteFrame, std::less<>> frames;
    };
    std::filesystem::path m_root;
    std::map<std::string, Atlas, std::less<>> m_atlases;
    std::map<std::string, bool, std::less<>> m_failed;  // atlases that could not be read
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> m_images;  // by file; null: unreadable
    SpriteFrame m_imageFrame;  // the last findImage answer
};

}  // namespace sb::desktop

#pragma once
// Drawings of the run's own models for the cards: a prefab from content/ (its
// transform tree, meshes and material colours, and the clips of its animation
// player) drawn by a small software rasteriser in a cheerful cartoon style (banded
// light, ink outlines). So a card shows the creature the child plays, from its one
// description, in any of its animation poses and from any side.
// Made once per model by the art command; drawing is pure (same pose, same pixels).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <opencv2/core.hpp>

#include "engine/core/Result.h"

namespace sb {
class Mesh;
}

namespace cards {

struct ModelPose {
    std::string clip;    // a clip of the model's animation player; empty: the rest pose
    float time = 0;      // seconds into the clip
    float yaw = 0;       // degrees about the vertical axis; 0 shows the model's front
    float pitch = 0;     // degrees; positive looks down on the model from above
    float roll = 0;      // degrees in the picture plane, positive leans it to the right
};

// Material resource path -> colour (RGB 0..1) replacing the material's own.
using Recolour = std::map<std::string, glm::vec3>;

class ModelView {
public:
    // Reads `prefab` (relative to `contentRoot`, e.g. "packs/runner/characters/PLY_Takumo.prefab")
    // with its meshes and materials; an error names the file that failed.
    static sb::Result<ModelView> load(const std::filesystem::path& contentRoot, const std::string& prefab);

    // A point of the model to find in its drawing: `local` in the space of the node at `path`.
    struct Anchor {
        std::string path;
        glm::vec3 local{0};
    };

    // The model drawn to fit `size` (keeping its proportions, centred), as BGRA with
    // alpha 0 where there is no model. With `anchorsOut`, each anchor's place in the
    // drawing (pixels; the drawing's centre for a path the model lacks).
    cv::Mat draw(const ModelPose& pose, cv::Size size, const Recolour& recolour = {}, const std::vector<Anchor>& anchors = {},
                 std::vector<cv::Point2f>* anchorsOut = nullptr) const;

    const std::vector<std::string>& clipNames() const { return m_clipNames; }
    // The clip's key times, the most telling pose first (the farthest from standing
    // still, summed over its curves); empty for a clip the model does not have.
    std::vector<float> poseTimes(const std::string& clip) const;
    // The colour of the first part drawn with `material` (a resource path); black when none is.
    glm::vec3 materialColour(const std::string& material) const;

    struct Part {
        std::shared_ptr<const sb::Mesh> mesh;
        std::string material;  // resource path
        glm::vec3 colour{1};
    };
    struct Curve {
        std::string path, property;
        std::vector<std::pair<float, float>> keys;
    };
    struct Node {
        std::string path;  // below the animated node ("" is that node itself; "?" outside it)
        glm::vec3 position{0}, euler{0}, scale{1};
        std::vector<Part> parts;
        std::vector<int> children;
    };

private:
    std::vector<Node> m_nodes;  // m_nodes[0] is the root
    std::map<std::string, std::vector<Curve>> m_clips;
    std::vector<std::string> m_clipNames;  // in the prefab's order
};

}  // namespace cards

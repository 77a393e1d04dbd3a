// The shared generated shapes: low in triangles, so that a piece full of snacks,
// fences and props stays light, and the track-long ones cut finely along z so the
// bend curves them smoothly.
#include "tools/runnergen/Gen.h"

namespace runnergen {

void addMeshes(Output& out) {
    out.mesh("Ball", sphereMesh(12, 8));
    out.mesh("Pebble", sphereMesh(8, 5));
    out.mesh("Tube", cylinderMesh(10));
    out.mesh("Cone", cylinderMesh(10, 0.5f, 0.0f));
    out.mesh("Disc", discMesh(20));
    out.mesh("Ring", torusMesh(16, 6, 0.12f));
    out.mesh("Block", boxMesh(glm::vec3(1.0f)));
    out.mesh("LongBox", longBoxMesh(piece::kLength, piece::kCell));
    // The track: 1 unit cells across, 1.5 along; slightly wider than the walls so no
    // seam shows under them.
    out.mesh("Track", gridMesh(-7, 7, 14, 0, piece::kLength, int(piece::kLength / piece::kCell),
                               [](float, float) { return 0.0f; }));
}

}  // namespace runnergen

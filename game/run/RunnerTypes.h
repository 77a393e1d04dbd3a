#pragma once
// The component types the run's content is made of: characters, track pieces,
// obstacles, snacks and effects name them by type in their prefabs. A type is known
// only once its registration has run, and a static library runs only the
// registrations of the objects something links in: whoever reads the run's content
// (the program before its first scene, tests and fuzz targets) calls this first.
// Registering again is harmless. The one list of them lives in RunnerTypes.cpp.

namespace game {

void registerRunnerTypes();

}  // namespace game

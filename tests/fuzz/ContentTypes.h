#pragma once
// The component types that prefabs name, registered before a fuzz target reads one:
// the ones the game's content uses (the run's one list), and the content tests' types
// that carry every kind of field (numbers, vectors, enumerations, lists, references,
// assets).

#include "game/run/RunnerTypes.h"
#include "tests/engine/content/ContentTestSupport.h"

namespace sb::fuzz {

inline void registerContentTypes() {
    static const bool once = [] {
        game::registerRunnerTypes();
        for (const TypeInfo* info : {&typeOf<test::TestMover>(), &typeOf<test::TestMarker>()}) TypeRegistry::add(*info);
        return true;
    }();
    (void)once;
}

}  // namespace sb::fuzz

#pragma once
// A stack of scene names for going back. One for the process (Instance()).
// Nothing in the shipped flow pushes on it, so the back key only logs "Last scene".

#include <stack>
#include <string>
#include <string_view>

namespace sb {
class World;
}

namespace game {

class SceneStackManager {
public:
    static SceneStackManager& Instance();

    // Remembers previousName and loads nextName.
    void LoadScene(sb::World& world, std::string_view previousName, std::string_view nextName);
    // Loads the scene on top of the stack; logs "Last scene" when there is none.
    void LoadPrevious(sb::World& world);
    size_t depth() const { return sceneStack.size(); }

private:
    std::stack<std::string> sceneStack;
};

}  // namespace game

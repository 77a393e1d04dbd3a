#pragma once
// The window's size in pixels, as the UI maps it to its virtual resolution. The
// window layer sets it on the UiSystem (UiSystem::setScreen); headless runs keep
// the default.

namespace sb {

struct Screen {
    int width = 1280;  // pixels
    int height = 720;  // pixels
};

}  // namespace sb

/*
 * Feeds hand-made SDL events to the input backend and reads the outcome through Input, with no
 * window or device. Small builders fill in the event fields a test needs and leave the rest zero.
 * The usual path is feed for each event, then frame, then the getters; presses, releases and touch
 * phases are per-frame states, so the number of frame calls between events matters. Window
 * requests are instead the direct return value of handle.
 */
#include "platform/desktop/InputBackend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

namespace sb::desktop {
namespace {

SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// SDL sets which to SDL_TOUCH_MOUSEID on mouse events it makes from touches; the default 0 stands
// for a real mouse.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event padButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}
// Takes -1 to 1 and scales it to SDL's axis range: -1 becomes -32767 and 0.5 becomes 16384.
SDL_Event padStick(float x) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = Sint16(std::lround(x * 32767.0f));
    return e;
}

// A window of 100 x 50 window units drawn into 200 x 100 pixels (a 2x screen).
struct InputBackendTest : ::testing::Test {
    InputBackendTest() { backend.setWindowSize(100, 50, 200, 100); }
    void feed(const SDL_Event& e) { backend.handle(e, input); }
    // The order matters: the backend writes its state into input first, so that sampleFrame takes
    // it into this frame and not the next.
    void frame() {
        backend.update(input);
        input.sampleFrame(1.0 / 60);
    }
    InputBackend backend;
    Input input;
};

TEST_F(InputBackendTest, KeysArriveByLayoutMeaningAndRepeatsAreNotNewPresses) {
    // Only the keycode is filled in, not the scancode, so the key can be found only by its meaning
    // in the layout.
    feed(keyEvent(SDLK_a, true));
    feed(keyEvent(SDLK_SPACE, true));
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::A));
    EXPECT_TRUE(input.getKeyDown(Key::Space));
    feed(keyEvent(SDLK_SPACE, false));
    frame();
    EXPECT_TRUE(input.getKeyUp(Key::Space));
    // An auto-repeat arriving after the release must not press the key again.
    feed(keyEvent(SDLK_SPACE, true, /*repeat=*/true));
    frame();
    EXPECT_FALSE(input.getKey(Key::Space));
    // A was pressed in the first frame and never released, so it is still held.
    EXPECT_TRUE(input.getKey(Key::A));
}

TEST_F(InputBackendTest, KeyTable) {
    const std::pair<SDL_Keycode, Key> cases[] = {
        {SDLK_z, Key::Z},           {SDLK_0, Key::Num0},     {SDLK_9, Key::Num9},  {SDLK_F11, Key::F11},
        {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_KP_ENTER, Key::Return},
        {SDLK_LEFT, Key::Left},     {SDLK_RSHIFT, Key::RightShift}};
    for (auto [sdl, key] : cases) EXPECT_EQ(keyFromSdl(sdl), key) << SDL_GetKeyName(sdl);
    // A key without a mapping gives an empty result, not some default key.
    EXPECT_FALSE(keyFromSdl(SDLK_CAPSLOCK));
}

TEST_F(InputBackendTest, MouseIsPointerZeroInDrawablePixelsFromTheBottomLeft) {
    feed(mouseMotion(10, 10));  // no button held: not a touch
    frame();
    EXPECT_EQ(input.touchCount(), 0);

    feed(mouseButton(true, 10, 40));  // window (10, 40) -> pixels (20, 100 - 1 - 80)
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.getTouch(0).position, glm::vec2(20, 19));
    EXPECT_TRUE(input.getMouseButtonDown(0));

    // A drag upwards on the screen is a touch moving to larger y: the swipe detector's input.
    feed(mouseMotion(10, 20));
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
    // Window y went from 40 to 20, which is 20 units up, or 40 pixels on the 2x screen: from y 19
    // to 59.
    EXPECT_EQ(input.getTouch(0).deltaPosition, glm::vec2(0, 40));

    feed(mouseButton(false, 10, 20));
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    // An ended touch is reported for one frame and is gone in the next.
    frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputBackendTest, OtherButtonsAndTouchMadeMouseEventsAreIgnored) {
    feed(mouseButton(true, 5, 5, 0, SDL_BUTTON_RIGHT));
    // A finger also sends its own touch events, so taking the mouse event made from it would count
    // the finger twice.
    feed(mouseButton(true, 5, 5, SDL_TOUCH_MOUSEID));
    frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputBackendTest, LosingFocusMidDragCancelsTheTouch) {
    feed(mouseButton(true, 5, 5));
    frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    feed(e);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Canceled);
    // The release that follows elsewhere starts nothing new.
    feed(mouseButton(false, 5, 5));
    frame();
    // By this second frame the cancelled touch has dropped out, and the late release has not begun
    // another.
    frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputBackendTest, TiltFollowsTheSideKeysThenTheStick) {
    struct Step {
        const char* what;
        std::vector<SDL_Event> events;
        float tilt;
    };
    // The stick's range outside the dead zone is stretched to 0..1, so tilt starts from 0 at its
    // edge without a jump. A dead zone of 0.2 would turn 0.5 into 0.3 / 0.8 = 0.375.
    const float half = (0.5f - InputBackend::kStickDeadZone) / (1.0f - InputBackend::kStickDeadZone);
    // The steps build on each other, as keys and stick keep their state, so their order must stay.
    // The third sends only D because the left arrow is still down: -1 + 1 = 0. The stick pushed
    // left in the fifth shows only in the sixth, once D is up.
    const Step steps[] = {
        {"nothing held", {}, 0.0f},
        {"left arrow", {keyEvent(SDLK_LEFT, true)}, -1.0f},
        {"left and D cancel", {keyEvent(SDLK_d, true)}, 0.0f},
        {"D alone", {keyEvent(SDLK_LEFT, false)}, 1.0f},
        {"keys win over the stick", {padStick(-1.0f)}, 1.0f},
        {"stick full left", {keyEvent(SDLK_d, false)}, -1.0f},
        {"stick inside the dead zone", {padStick(0.1f)}, 0.0f},
        {"stick half right", {padStick(0.5f)}, half},
        {"A held", {keyEvent(SDLK_a, true)}, -1.0f},
    };
    for (const Step& s : steps) {
        for (const SDL_Event& e : s.events) feed(e);
        frame();
        const glm::vec3 a = input.acceleration();
        EXPECT_NEAR(a.x, s.tilt, 1e-3) << s.what;
        // The vector is turned, not stretched: at full tilt x takes the whole length and z comes
        // to 0.
        EXPECT_NEAR(glm::length(a), 1.0f, 1e-4) << s.what;  // still one g
        EXPECT_LE(a.z, 0.0f) << s.what;                      // screen up
    }
}

TEST_F(InputBackendTest, GamepadButtonsAreJumpConfirmAndBack) {
    feed(padButton(SDL_CONTROLLER_BUTTON_A, true));
    feed(padButton(SDL_CONTROLLER_BUTTON_START, true));
    feed(padButton(SDL_CONTROLLER_BUTTON_B, true));
    feed(padButton(SDL_CONTROLLER_BUTTON_X, true));
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Space));
    EXPECT_TRUE(input.getKeyDown(Key::Return));
    EXPECT_TRUE(input.getKeyDown(Key::Escape));
    feed(padButton(SDL_CONTROLLER_BUTTON_A, false));
    frame();
    // X is still held while A is released, and Space must go up all the same.
    EXPECT_TRUE(input.getKeyUp(Key::Space));
}

TEST_F(InputBackendTest, WindowRequests) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(backend.handle(quit, input), WindowRequest::Quit);
    EXPECT_EQ(backend.handle(keyEvent(SDLK_F11, true), input), WindowRequest::ToggleFullscreen);
    // Only the press toggles; a request on the release too would switch straight back.
    EXPECT_EQ(backend.handle(keyEvent(SDLK_F11, false), input), WindowRequest::None);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_EQ(backend.handle(resize, input), WindowRequest::Resized);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, so the copy is bounded by the array's size and
    // always terminated.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9t\xC3\xA9");
    // The return value only says that text came; the text itself is read from typedText.
    EXPECT_EQ(backend.handle(text, input), WindowRequest::TextTyped);
    EXPECT_EQ(backend.typedText(), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace sb::desktop

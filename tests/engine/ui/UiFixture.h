#pragma once
// Shared set-up of the UI tests: a World with the UiSystem, one canvas at the
// reference size on a window of the same size (one pixel per canvas unit, canvas
// origin at pixel (640, 360)), helpers to build widgets and to tap with a pointer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiWidget.h"

namespace sbtest {

// Records the operations called on it by name.
class Receiver : public sb::Component {
    SB_COMPONENT(Receiver)
public:
    static void describe(sb::TypeBuilder<Receiver>& t) {
        t.operation("Hit", &Receiver::hit).operation("Ping", &Receiver::ping).operation("Say", &Receiver::say);
    }
    void hit(int v) { calls.push_back("Hit " + std::to_string(v)); }
    void ping() { calls.push_back("Ping"); }
    void say(std::string s) { calls.push_back("Say " + s); }
    std::vector<std::string> calls;
};

class UiFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    UiFixture() : ui(sb::UiSystem::install(world)) {
        canvasObject = world.createObject("Canvas");
        canvas = canvasObject->addComponent<sb::UiCanvas>();
        receiverObject = world.createObject("Receiver");
        receiver = receiverObject->addComponent<Receiver>();
    }

    // A widget of w x h canvas units centred at (x, y) under `parent` (the canvas when null).
    template <class W = sb::UiWidget>
    W* widget(const std::string& name, float x, float y, float w = 100, float h = 100, sb::GameObject* parent = nullptr) {
        sb::GameObject* o = world.createObject(name, parent ? parent : canvasObject);
        o->transform().setLocalPosition({x, y, 0});
        W* c = o->addComponent<W>();
        c->width = w;
        c->height = h;
        return c;
    }
    // A button with a widget whose click calls Receiver "Hit" with `id`.
    sb::UiButton* button(const std::string& name, float x, float y, int id, sb::GameObject* parent = nullptr) {
        sb::UiWidget* w = widget(name, x, y, 100, 100, parent);
        auto* b = w->gameObject().addComponent<sb::UiButton>();
        b->onClick.add(*receiverObject, "Hit", id);
        return b;
    }

    // Canvas units to pixels on the default 1280 x 720 window.
    static glm::vec2 px(float x, float y) { return {640 + x, 360 + y}; }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(kDt);
    }
    void tapAt(glm::vec2 p, int pointer = 0) {
        world.input().pointerDown(pointer, p);
        frames();
        world.input().pointerUp(pointer, p);
        frames();
    }

    sb::World world;
    sb::UiSystem& ui;
    sb::GameObject* canvasObject = nullptr;
    sb::UiCanvas* canvas = nullptr;
    sb::GameObject* receiverObject = nullptr;
    Receiver* receiver = nullptr;
};

}  // namespace sbtest

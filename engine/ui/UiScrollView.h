#pragma once
// A window onto content larger than itself: dragging inside it moves `content`
// (its first child when not set) along the allowed axes; resetPosition puts the
// content back where it was when the view started. Needs a widget on its own object:
// that rectangle is the view (touches outside it do not reach the content).
// There is no momentum or edge spring: the content stays where the drag left it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/PointerHandler.h"

namespace sb {

enum class UiScrollMovement { Horizontal, Vertical, Unrestricted };

class UiScrollView : public Component, public PointerHandler {
    SB_COMPONENT(UiScrollView)
public:
    static void describe(TypeBuilder<UiScrollView>& t) {
        t.field("movement", &UiScrollView::movement).field("content", &UiScrollView::content);
        t.operation("ResetPosition", &UiScrollView::resetPosition);
    }

    void resetPosition();
    GameObject* contentObject() const;

    void awake() override;
    void start() override { keepRestPosition(); }
    bool handlesDrag() const override { return true; }
    void onDrag(const PointerEvent& e) override;

    UiScrollMovement movement = UiScrollMovement::Vertical;
    Ref<GameObject> content;

private:
    void keepRestPosition();
    glm::vec3 m_restPosition{0};  // content's local position when the view started
    bool m_haveRest = false;
};

}  // namespace sb

#include "engine/ui/UiKit.h"

#include <algorithm>
#include <cassert>

#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTextInput.h"

namespace sb {

namespace {

void setSize(UiWidget& w, glm::vec2 size) {
    w.width = size.x;
    w.height = size.y;
}

UiSprite& addBox(GameObject& o, glm::vec2 size, glm::vec4 colour, float radius) {
    auto* s = o.addComponent<UiSprite>();
    setSize(*s, size);
    s->color = colour;
    s->cornerRadius = radius;
    return *s;
}

// A label that takes its parent's size, less `inset`: the text of a button or field.
UiLabel& addFillingLabel(World& world, GameObject& parent, std::string name, std::string text, int size,
                         glm::vec4 colour, glm::vec2 inset) {
    GameObject* o = world.createObject(std::move(name), &parent);
    auto* layout = o->addComponent<UiLayout>();
    layout->fillParent = true;
    layout->inset = inset;
    auto* l = o->addComponent<UiLabel>();
    l->text = std::move(text);
    l->fontSize = size;
    l->color = colour;
    return *l;
}

}  // namespace

UiNode UiKit::canvas(std::string name, glm::vec2 reference, int sortOrder) {
    GameObject* o = m_world.createObject(std::move(name));
    auto* c = o->addComponent<UiCanvas>();
    c->referenceWidth = reference.x;
    c->referenceHeight = reference.y;
    c->sortOrder = sortOrder;
    m_reference = reference;
    return UiNode(*this, *o);
}

glm::vec2 UiNode::size() const {
    const auto* w = get<UiWidget>();
    return w ? glm::vec2(w->width, w->height) : glm::vec2(0);
}

UiNode UiNode::child(std::string name, UiPlace place) const {
    assert(m_kit && m_object && "a UiNode from a UiKit");
    GameObject* o = m_kit->world().createObject(std::move(name), m_object);
    auto* layout = o->addComponent<UiLayout>();
    layout->anchor = place.anchor;
    layout->margin = place.margin;
    return UiNode(*m_kit, *o);
}

UiNode UiNode::finish() const {
    get<UiLayout>()->apply();
    return *this;
}

float UiNode::innerWidth() const {
    // A row's or canvas's width is not a frame to fit text into.
    const auto* l = get<UiLayout>();
    const bool fixed = get<UiWidget>() && !get<UiCanvas>() && !(l && l->flow != UiFlow::None);
    const float width = fixed ? size().x : m_kit->reference().x;
    return std::max(width - 2 * m_kit->theme().padding, 0.0f);
}

UiNode UiNode::box(std::string name, glm::vec2 size, glm::vec4 colour, UiPlace place, float radius) const {
    UiNode n = child(std::move(name), place);
    addBox(*n.m_object, size, colour, radius);
    return n.finish();
}

UiNode UiNode::image(std::string name, std::string atlas, std::string sprite, glm::vec2 size, UiPlace place) const {
    UiNode n = child(std::move(name), place);
    UiSprite& s = addBox(*n.m_object, size, glm::vec4(1), 0);
    s.atlas = std::move(atlas);
    s.spriteName = std::move(sprite);
    s.raycastTarget = false;
    return n.finish();
}

UiNode UiNode::panel(std::string name, glm::vec2 size, UiPlace place, int depth) const {
    const UiTheme& t = m_kit->theme();
    UiNode n = child(std::move(name), place);
    addBox(*n.m_object, size, t.panel, t.panelRadius);
    n.m_object->addComponent<UiPanel>()->depth = depth;
    return n.finish();
}

UiNode UiNode::label(std::string name, std::string text, UiText role, UiPlace place, float width) const {
    const UiTheme& t = m_kit->theme();
    UiNode n = child(std::move(name), place);
    auto* l = n.m_object->addComponent<UiLabel>();
    l->text = std::move(text);
    l->fontSize = t.textSize(role);
    // Text on a panel is ink on cream; anywhere else it stands on a colour.
    l->color = m_object->getComponentInParent<UiPanel>() ? t.ink : t.inkOnColour;
    setSize(*l, {width > 0 ? width : innerWidth(), float(l->fontSize) * 1.5f});
    return n.finish();
}

UiNode UiNode::button(std::string name, std::string text, UiPlace place, UiTone tone) const {
    const UiTheme& t = m_kit->theme();
    UiNode n = child(std::move(name), place);
    addBox(*n.m_object, t.buttonSize, t.toneColour(tone), t.buttonRadius);
    n.m_object->addComponent<UiButton>();
    addFillingLabel(m_kit->world(), *n.m_object, "Label", std::move(text), t.buttonTextSize, t.inkOnColour,
                    {t.buttonRadius * 0.5f, 0});
    return n.finish();
}

UiNode UiNode::bar(std::string name, UiPlace place, UiTone tone) const {
    const UiTheme& t = m_kit->theme();
    UiNode n = child(std::move(name), place);
    addBox(*n.m_object, t.barSize, t.track, t.barRadius).raycastTarget = false;
    auto* bar = n.m_object->addComponent<UiProgressBar>();
    GameObject* fill = m_kit->world().createObject("Fill", n.m_object);
    fill->addComponent<UiLayout>()->fillParent = true;
    UiSprite& f = addBox(*fill, t.barSize, t.toneColour(tone), t.barRadius);
    f.raycastTarget = false;
    f.fillAmount = 0;
    bar->foreground = &f;
    return n.finish();
}

UiNode UiNode::input(std::string name, std::string placeholder, UiPlace place, int characterLimit) const {
    const UiTheme& t = m_kit->theme();
    UiNode n = child(std::move(name), place);
    addBox(*n.m_object, t.fieldSize, t.field, t.fieldRadius);
    auto* input = n.m_object->addComponent<UiTextInput>();
    input->placeholder = std::move(placeholder);
    input->characterLimit = characterLimit;
    input->label = &addFillingLabel(m_kit->world(), *n.m_object, "Text", "", t.bodySize, t.ink, {t.fieldRadius, 0});
    return n.finish();
}

UiNode UiNode::stack(std::string name, UiPlace place, float spacing, UiFlow flow) const {
    UiNode n = child(std::move(name), place);
    auto* layout = n.get<UiLayout>();
    layout->flow = flow;
    layout->spacing = spacing < 0 ? m_kit->theme().spacing : spacing;
    // A plain widget: it has a size to be placed by, and neither draws nor takes touches.
    auto* w = n.m_object->addComponent<UiWidget>();
    setSize(*w, {0, 0});
    w->raycastTarget = false;
    return n.finish();
}

UiNode UiNode::row(std::string name, UiPlace place, float spacing) const {
    return stack(std::move(name), place, spacing, UiFlow::Row);
}

UiNode UiNode::column(std::string name, UiPlace place, float spacing) const {
    return stack(std::move(name), place, spacing, UiFlow::Column);
}

UiNode UiNode::backdrop(std::string name) const {
    // Larger than any window's canvas size (the shorter side is the reference's),
    // and below every other widget at the canvas's own level.
    UiNode n = child(std::move(name), {});
    UiSprite& s = addBox(*n.m_object, {8000, 8000}, m_kit->theme().background, 0);
    s.raycastTarget = false;
    s.depth = -1;
    return n.finish();
}

const UiNode& UiNode::resize(glm::vec2 size) const {
    if (auto* w = get<UiWidget>()) setSize(*w, size);
    if (auto* l = get<UiLayout>()) l->apply();
    return *this;
}

const UiNode& UiNode::colour(glm::vec4 colour) const {
    if (auto* w = get<UiWidget>()) w->color = colour;
    return *this;
}

const UiNode& UiNode::textColour(glm::vec4 colour) const {
    if (auto* l = m_object->getComponentInChildren<UiLabel>(true)) l->color = colour;
    return *this;
}

const UiNode& UiNode::corners(float radius) const {
    if (auto* s = get<UiSprite>()) s->cornerRadius = radius;
    return *this;
}

const UiNode& UiNode::textSize(int size) const {
    if (auto* l = get<UiLabel>()) {
        l->fontSize = size;
        resize({l->width, float(size) * 1.5f});
    }
    return *this;
}

const UiNode& UiNode::onClick(GameObject& target, std::string operation, std::any argument) const {
    auto* b = get<UiButton>();
    assert(b && "onClick on a button");
    if (b) b->onClick.add(target, std::move(operation), std::move(argument));
    return *this;
}

const UiNode& UiNode::hide() const {
    m_object->setActive(false);
    return *this;
}

const UiNode& noTouch(const UiNode& node) {
    if (auto* w = node.get<UiWidget>()) w->raycastTarget = false;
    return node;
}

}  // namespace sb

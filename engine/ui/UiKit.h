#pragma once
// Building screens by code. A UiKit makes UI elements (panels, labels, buttons, bars,
// text fields, pictures, rows and columns) as ordinary objects and components, styled
// from one UiTheme and placed in their parents by a UiPlace (see UiLayout). Scene
// builders make a kit on the stack, build, and let it go: the objects belong to their
// parents, and the UiNode handles the kit gives out are for building only (they hold
// the kit). Main thread, while a scene is built.
//
// A screen in a few lines:
//
//     UiKit kit(world);                                    // the default theme
//     UiNode canvas = kit.canvas("Canvas");                // 1280 x 720, scaled to fit the window
//     canvas.backdrop("Background");                       // the theme's background behind it all
//     UiNode popup = canvas.panel("Popup", {720, 340});    // a rounded card at the centre
//     popup.label("Message", "WELL DONE!", UiText::Heading, {UiAnchor::Top, {0, 40}});
//     popup.button("Ok", "OK", {UiAnchor::Bottom, {0, 40}}, UiTone::Positive).onClick(*menu, "ClosePopup");
//     canvas.button("Exit", "EXIT", {UiAnchor::TopRight, {24, 24}}, UiTone::Danger).resize({160, 72});
//     UiNode hud = canvas.row("Hud", {UiAnchor::TopLeft, {24, 24}});   // children side by side
//     hud.label("Snacks", "0", UiText::Heading, {}, 160);
//     hud.bar("Health", {}, UiTone::Positive);
//
// What each element is made of (names are those of the objects, for paths such as
// "Canvas/Popup/Ok/Label"):
//   box     a UiSprite of a flat colour, corners rounded by `radius`
//   image   a UiSprite showing an atlas picture
//   panel   a box in the theme's panel colour with a UiPanel (depth, alpha for fades)
//   label   a UiLabel; width 0 takes the parent's width less the theme's padding
//   button  a box of the tone's colour with a UiButton, and a child "Label"
//   bar     a box (the track) with a UiProgressBar, and a child "Fill" of the tone's colour
//   input   a box with a UiTextInput, and a child "Text" that shows the text
//   row, column   a UiWidget the size of their children, laid out by their UiLayout
//   backdrop      a box behind every other widget of the canvas, larger than any window
// Sizes not given come from the theme; resize() changes one afterwards (its children
// and the rows around it follow).
//
// Pitfall: labels do not wrap; give a label the width its longest text needs.

#include <any>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiTheme.h"

namespace sb {

class World;
class UiKit;

// Where an element goes in its parent: the parent's point it is pinned to, and the
// margin inward from the edges it is pinned to (right and up on a centred axis).
struct UiPlace {
    UiAnchor anchor = UiAnchor::Center;
    glm::vec2 margin{0};
};

class UiNode;
// Makes an element's widget let touches through to what lies under it (decorations,
// text over a button); returns the element.
const UiNode& noTouch(const UiNode& node);

// A built element, for adding children to it and changing it while building.
class UiNode {
public:
    UiNode() = default;
    UiNode(const UiKit& kit, GameObject& object) : m_kit(&kit), m_object(&object) {}

    GameObject* object() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    template <class C>
    C* get() const { return m_object ? m_object->getComponent<C>() : nullptr; }
    // Its widget's size; 0 x 0 without one.
    glm::vec2 size() const;

    // Elements made under this one; each returns the new element.
    UiNode box(std::string name, glm::vec2 size, glm::vec4 colour, UiPlace place = {}, float radius = 0) const;
    UiNode image(std::string name, std::string atlas, std::string sprite, glm::vec2 size, UiPlace place = {}) const;
    UiNode panel(std::string name, glm::vec2 size, UiPlace place = {}, int depth = 1) const;
    UiNode label(std::string name, std::string text, UiText role = UiText::Body, UiPlace place = {},
                 float width = 0) const;
    UiNode button(std::string name, std::string text, UiPlace place = {}, UiTone tone = UiTone::Primary) const;
    UiNode bar(std::string name, UiPlace place = {}, UiTone tone = UiTone::Positive) const;
    UiNode input(std::string name, std::string placeholder, UiPlace place = {}, int characterLimit = 0) const;
    // Spacing below 0: the theme's.
    UiNode row(std::string name, UiPlace place = {}, float spacing = -1) const;
    UiNode column(std::string name, UiPlace place = {}, float spacing = -1) const;
    UiNode backdrop(std::string name) const;

    // Changes to this element; each returns it, so they chain.
    const UiNode& resize(glm::vec2 size) const;
    const UiNode& colour(glm::vec4 colour) const;        // its widget's: a label's text, a box's fill
    const UiNode& textColour(glm::vec4 colour) const;    // its own label's, or its first child label's
    const UiNode& corners(float radius) const;           // its sprite's
    const UiNode& textSize(int size) const;              // its label's (and the label's height)
    // A click on its button calls `operation` on every component of `target` that offers it.
    const UiNode& onClick(GameObject& target, std::string operation, std::any argument = {}) const;
    const UiNode& hide() const;  // inactive until something shows it

private:
    UiNode child(std::string name, UiPlace place) const;
    UiNode stack(std::string name, UiPlace place, float spacing, UiFlow flow) const;
    UiNode finish() const;  // lays the new element out in its parent
    float innerWidth() const;

    const UiKit* m_kit = nullptr;
    GameObject* m_object = nullptr;
};

class UiKit {
public:
    explicit UiKit(World& world, UiTheme theme = {}) : m_world(world), m_theme(theme) {}

    World& world() const { return m_world; }
    const UiTheme& theme() const { return m_theme; }
    // A root object with a UiCanvas laid out for `reference` canvas units.
    UiNode canvas(std::string name = "Canvas", glm::vec2 reference = {1280, 720}, int sortOrder = 0);
    // An existing object (e.g. one made from a prefab) as a parent for kit elements.
    UiNode node(GameObject& object) const { return UiNode(*this, object); }
    // The layout size of the last canvas made (1280 x 720 before any).
    glm::vec2 reference() const { return m_reference; }

private:
    World& m_world;
    UiTheme m_theme;
    glm::vec2 m_reference{1280, 720};
};

}  // namespace sb

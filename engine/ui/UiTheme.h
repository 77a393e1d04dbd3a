#pragma once
// The look of screens built with the UiKit: colours, text sizes, corner radii and the
// sizes of buttons, fields, bars and spacing, in canvas units of a 1280 x 720 layout.
// A plain value: a scene builder takes the default (bright, rounded, large text for
// small hands and new readers) or copies it and changes a few fields.

#include <glm/glm.hpp>

namespace sb {

// What a piece of text is for; each role has its size in the theme.
enum class UiText { Title, Heading, Body, Small, Button };

// The colour role of a button or a bar's fill.
enum class UiTone {
    Primary,    // the one thing to press on this screen
    Secondary,  // other choices
    Positive,   // confirm, go on, health
    Danger,     // quit, leave, warnings
};

struct UiTheme {
    // Colours, rgba 0..1.
    glm::vec4 background{0.24f, 0.62f, 0.96f, 1};  // behind everything: a clear sky
    glm::vec4 panel{1.0f, 0.97f, 0.88f, 1};        // cards and pop-ups: warm cream
    glm::vec4 ink{0.13f, 0.17f, 0.36f, 1};         // text on panels and fields: deep navy
    glm::vec4 inkOnColour{1, 1, 1, 1};             // text on the background and on buttons
    glm::vec4 primary{1.0f, 0.55f, 0.08f, 1};      // sunny orange
    glm::vec4 secondary{0.16f, 0.66f, 0.86f, 1};   // sea blue
    glm::vec4 positive{0.24f, 0.72f, 0.29f, 1};    // leaf green
    glm::vec4 danger{0.92f, 0.30f, 0.30f, 1};      // coral red
    glm::vec4 field{0.86f, 0.93f, 1.0f, 1};        // text fields: pale blue, set off from the cream
    glm::vec4 track{0.84f, 0.82f, 0.76f, 1};       // the empty part of a bar

    // Text sizes by role.
    int titleSize = 104;
    int headingSize = 44;
    int bodySize = 32;
    int smallSize = 24;
    int buttonTextSize = 40;

    // Corner radii (a radius of half the height makes a pill).
    float panelRadius = 40;
    float buttonRadius = 44;
    float fieldRadius = 22;
    float barRadius = 20;

    // Sizes.
    glm::vec2 buttonSize{280, 88};  // wide and tall enough to hit without aiming
    glm::vec2 fieldSize{540, 84};
    glm::vec2 barSize{600, 40};
    float padding = 36;   // from a panel's edge to what is inside it
    float spacing = 24;   // between the elements of a row or column

    int textSize(UiText role) const {
        switch (role) {
        case UiText::Title: return titleSize;
        case UiText::Heading: return headingSize;
        case UiText::Small: return smallSize;
        case UiText::Button: return buttonTextSize;
        case UiText::Body: break;
        }
        return bodySize;
    }
    glm::vec4 toneColour(UiTone tone) const {
        switch (tone) {
        case UiTone::Secondary: return secondary;
        case UiTone::Positive: return positive;
        case UiTone::Danger: return danger;
        case UiTone::Primary: break;
        }
        return primary;
    }
};

}  // namespace sb

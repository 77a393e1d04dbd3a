/*
 * Keeps a field's text, its label and its selected state in step. Typing and Backspace both go
 * through setText, which cuts, compares, stores, shows and only then fires onChange; update reads
 * the keys while the field is selected. Selecting one field clears the others, so
 * selectedTextInput can return the first match.
 */
#include "engine/ui/UiTextInput.h"

#include "engine/core/World.h"

namespace sb {

namespace {
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of the first `limit` UTF-8 characters of `s`.
size_t prefixBytes(std::string_view s, size_t limit) {
    // With limit 2, "aéb" (four bytes) gives 3: the limit is met at the b, so é keeps both its
    // bytes.
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (isContinuation(s[i])) continue;
        if (chars == limit) return i;
        ++chars;
    }
    return s.size();
}
}  // namespace

void UiTextInput::setText(std::string value) {
    if (characterLimit > 0) value.resize(prefixBytes(value, size_t(characterLimit)));
    if (value == text) return;
    text = std::move(value);
    showText();
    onChange.fire(this);
}

void UiTextInput::typeText(std::string_view typed) {
    if (!isEnabled) return;
    setText(text + std::string(typed));
}

void UiTextInput::setSelected(bool s) {
    s = s && isEnabled;
    if (s && !m_selected)
        for (UiTextInput* other : world().findObjectsOfType<UiTextInput>()) other->m_selected = other == this;
    m_selected = s;
}

UiTextInput* selectedTextInput(const World& world) {
    for (UiTextInput* t : world.findObjectsOfType<UiTextInput>())
        if (t->selected() && t->isActiveAndEnabled()) return t;
    return nullptr;
}

void UiTextInput::submit() {
    // Deselected before the event, so a handler may select this field again and have it stay
    // selected.
    m_selected = false;
    onSubmit.fire(this);
}

void UiTextInput::showText() {
    if (UiLabel* l = label.get()) l->text = text.empty() ? placeholder : text;
}

void UiTextInput::update() {
    if (!m_selected) return;
    const Input& in = world().input();
    if (in.getKeyDown(Key::Backspace) && !text.empty()) {
        // Steps back over continuation bytes to the lead byte, so a multi-byte character goes
        // whole.
        size_t end = text.size() - 1;
        while (end > 0 && isContinuation(text[end])) --end;
        setText(text.substr(0, end));
    }
    if (in.getKeyDown(Key::Return)) submit();
}

void UiTextInput::appendDumpText(std::string& out) const {
    out += dumpQuoted(text);
    if (m_selected) out += " selected";
}

}  // namespace sb

#pragma once

#include <Qt>

class QKeyEvent;

namespace brintle {

// What a key means to the controls. One table for the whole interface, so a remote, a keyboard
// and a keypad press the same things.
enum class KeyRole {
    none,
    // Presses the focused control: Select, Return, keypad Enter, Space.
    activate,
    // Closes the top sheet or dialog, or leaves a text field: Back, Escape.
    back,
    // Runs a surface's long-press action: Menu, Info, Yellow.
    menu,
    up,
    down,
    left,
    right,
};

[[nodiscard]] KeyRole keyRole(int key);
// The role of a key-down event; repeats and key-up events have none (the controls act once per press).
[[nodiscard]] KeyRole pressRole(const QKeyEvent &event);
// A text field's display box opens on the activate keys but Space, which a viewer may mean as text.
[[nodiscard]] bool opensTextField(int key);
[[nodiscard]] bool isArrow(KeyRole role);

} // namespace brintle

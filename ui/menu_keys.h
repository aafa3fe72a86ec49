#pragma once

class QMenuBar;

namespace corvane {

// While the menu bar has the keyboard (Alt pressed and released alone, or F10), the arrow keys,
// Home, End and the page keys move among the menus instead of stepping the frames.
void EnableMenuKeys(QMenuBar* bar);

} // namespace corvane

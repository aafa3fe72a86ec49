#pragma once

class QMenuBar;

namespace corvane {

// Lets the keyboard reach the menus whatever the style: Alt pressed and released alone
// highlights the first menu, as on every desktop, and while the menu bar has the keyboard the
// arrow keys, Home, End and the page keys move among the menus instead of stepping the frames.
void EnableMenuKeys(QMenuBar* bar);

} // namespace corvane

#pragma once

class QGroupBox;

namespace corvane {

// Makes the inside of a framed group show its window colour. Some styles (Fusion among them)
// shade the inside of a group box a little darker than the window around it.
void KeepWindowColourInside(QGroupBox* box);

} // namespace corvane

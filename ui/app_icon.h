#pragma once

#include <QIcon>

namespace corvane {

// The application icon: a small satellite with two solar panels.
QIcon ApplicationIcon();

} // namespace corvane

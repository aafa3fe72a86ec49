#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The SatNOGS DB API token is a secret: it is kept in a file of its own beside the settings
// (~/.config/corvane-telemetry/satnogs-db-token), readable by the user alone (mode 0600), never
// in the settings, a log or a CSV, and never shown.
QString NetworkTokenPath();

// The token kept; an empty text when none is; nothing and why when the file cannot be read or
// is readable by others than its owner (then it is not used).
std::optional<QString> LoadNetworkToken(QString* why);
// Keeps token (an empty one removes the file); why not when it cannot.
std::optional<QString> SaveNetworkToken(const QString& token);

} // namespace corvane

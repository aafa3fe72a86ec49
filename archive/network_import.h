#pragma once

#include "archive_import.h"
#include "network_frames.h"

namespace corvane {

// The largest telemetry JSON file read: it is parsed in memory.
constexpr qint64 MaxJsonFileBytes = 256LL * 1024 * 1024;

// What the file at path is, from its first bytes; None when it cannot be read or is neither
// shape (then it is read as a KISS log).
NetworkFileKind NetworkFileKindOf(const QString& path);

// Imports a file of the SatNOGS database (ImportLog's part for them): the data export streams
// through line by line, the JSON is read whole up to MaxJsonFileBytes. A bad line or object is
// named in the result's problems and left out, the good frames stored; a JSON file cut off keeps
// the frames before the cut and fails naming the byte.
ImportResult ImportNetworkFile(Archive& archive, const ImportRequest& request, NetworkFileKind kind);

} // namespace corvane

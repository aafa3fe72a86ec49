#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The memory this process may still take, in bytes: the system's available memory
// (MemAvailable), and where the process's control group or one above it has a limit, that
// limit less what the group uses already; the smallest of these. Nothing when none is known.
std::optional<qint64> AvailableMemory();

// The same from other places than /proc/meminfo, /proc/self/cgroup and /sys/fs/cgroup.
std::optional<qint64> AvailableMemory(const QString& meminfo, const QString& ownCgroup,
                                      const QString& cgroupRoot);

} // namespace corvane

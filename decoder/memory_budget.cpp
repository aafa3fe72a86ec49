/*
 * Estimates the memory left to the process from /proc/meminfo and cgroup v2 files: each file is
 * read in small form, parsed to an integer, and the smallest room found wins. Anything unreadable
 * or unparsable counts as unknown, not as zero.
 */
#include "memory_budget.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace corvane {

namespace {

QByteArray ReadSmallFile(const QString& path) {
    QFile f(path);
    // Reads at most 64 KiB; a file that cannot be opened reads as empty, which Number() then
    // rejects.
    return f.open(QIODevice::ReadOnly) ? f.read(64 * 1024) : QByteArray();
}

std::optional<qint64> Number(const QByteArray& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// "MemAvailable:   123456 kB"
std::optional<qint64> MemAvailable(const QString& meminfo) {
    for (const QByteArray& line : ReadSmallFile(meminfo).split('\n'))
        if (line.startsWith("MemAvailable:"))
            if (const auto kb = Number(line.mid(13).trimmed().split(' ').value(0))) return *kb * 1024;
    return std::nullopt;
}

// The room left under every limit from the process's own control group up to the root
// (cgroup v2: the line "0::/path" of /proc/self/cgroup).
std::optional<qint64> CgroupRoom(const QString& ownCgroup, const QString& cgroupRoot) {
    QString path;
    for (const QByteArray& line : ReadSmallFile(ownCgroup).split('\n'))
        if (line.startsWith("0::")) path = QString::fromUtf8(line.mid(3).trimmed());
    // A path with ".." could lead out of cgroupRoot, so it gives no answer.
    if (path.isEmpty() || path.contains(QLatin1String(".."))) return std::nullopt;
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    std::optional<qint64> room;
    for (;;) { // this group, then each one above it up to the root
        const QString group = QDir(cgroupRoot).filePath(parts.join(u'/'));
        // A limit of "max" is not a number, so a level without a limit is skipped.
        const auto max = Number(ReadSmallFile(group + QLatin1String("/memory.max")));
        const auto current = Number(ReadSmallFile(group + QLatin1String("/memory.current")));
        // A group using more than its limit leaves 0 (max 1000, current 1200 gives 0), and the
        // smallest room over all levels is kept.
        if (max && current) room = std::min(room.value_or(*max), std::max<qint64>(*max - *current, 0));
        // With parts empty, the path is cgroupRoot itself, the last level checked.
        if (parts.isEmpty()) break;
        parts.removeLast();
    }
    return room;
}

} // namespace

std::optional<qint64> AvailableMemory(const QString& meminfo, const QString& ownCgroup,
                                      const QString& cgroupRoot) {
    const std::optional<qint64> system = MemAvailable(meminfo);
    const std::optional<qint64> group = CgroupRoom(ownCgroup, cgroupRoot);
    if (system && group) return std::min(*system, *group);
    return system ? system : group;
}

std::optional<qint64> AvailableMemory() {
    return AvailableMemory(QStringLiteral("/proc/meminfo"), QStringLiteral("/proc/self/cgroup"),
                           QStringLiteral("/sys/fs/cgroup"));
}

} // namespace corvane

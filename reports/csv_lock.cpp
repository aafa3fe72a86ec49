#include "csv_lock.h"

#include "file_names.h"
#include "output_file.h"
#include "temp_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvane {

namespace {

constexpr qsizetype MaxNameBytes = 255;
// QLockFile adds ".rmlock" to the lock's name while it takes over a stale lock.
constexpr qsizetype RmlockBytes = 7;
constexpr qsizetype ShortNamePrefixBytes = 160;
// Lock files hold a line each of process, program, host and two ids.
constexpr qint64 MostLockBytes = 4096;

// "pass.csv.lock", or for a name that is too long or not UTF-8 its beginning, "~" and a hash of
// it all: "pass~1f3a...lock".
QByteArray LockName(const QByteArray& csvName) {
    const QByteArray suffix = ".lock";
    if (!HasKeptBytes(PathFromNative(csvName)) &&
        csvName.size() + suffix.size() + RmlockBytes <= MaxNameBytes)
        return csvName + suffix;
    QString start =
        PathFromNative(QByteArrayView(csvName).first(std::min(csvName.size(), ShortNamePrefixBytes)));
    for (QChar& c : start)
        if (c.isSurrogate()) c = QLatin1Char('_');
    const QByteArray hash = QCryptographicHash::hash(csvName, QCryptographicHash::Sha1).toHex().left(16);
    return start.toUtf8() + '~' + hash + suffix;
}

QString Holder(qint64 pid, const QString& host, const QString& program) {
    return QStringLiteral("%1, process %2 on %3")
        .arg(program.isEmpty() ? QStringLiteral("a program") : program)
        .arg(pid)
        .arg(host.isEmpty() ? QSysInfo::machineHostName() : host);
}

// The file at /proc/PID/FD as text; empty when it cannot be read.
QByteArray ProcText(const QByteArray& path) {
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.read(MostLockBytes) : QByteArray();
}

// The program of process pid, as a lock names it.
QString ProgramOf(qint64 pid) {
    if (pid == QCoreApplication::applicationPid()) return QCoreApplication::applicationName();
    return QString::fromUtf8(ProcText("/proc/" + QByteArray::number(pid) + "/comm").trimmed());
}

// Which descriptor of which process holds the identity lock of the file that fd (not it) is
// open on: the one whose entry in /proc lists a lock of its own on it. The system's list of
// locks shows no process for such a lock, so the descriptors are looked through, those of the
// processes this user may see.
// The names in a folder of /proc (a process's descriptors: links that QDir would filter).
std::vector<QByteArray> Entries(const QByteArray& folder) {
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

std::optional<LockHolder> IdentityHolder(int fd) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return std::nullopt;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QByteArray& pid : Entries("/proc")) {
        if (pid.isEmpty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        const QByteArray base = "/proc/" + pid;
        for (const QByteArray& n : Entries(base + "/fd")) {
            const QByteArray link = base + "/fd/" + n;
            struct stat st {};
            if ((pid == self && n.toInt() == fd) || ::stat(link.constData(), &st) != 0 ||
                st.st_dev != own.st_dev || st.st_ino != own.st_ino ||
                !ProcText(base + "/fdinfo/" + n).contains("OFDLCK"))
                continue;
            char name[4096];
            const ssize_t size = ::readlink(link.constData(), name, sizeof name);
            return LockHolder{Holder(pid.toLongLong(), QString(), ProgramOf(pid.toLongLong())),
                              size > 0 ? ShownPath(PathFromNative(QByteArrayView(name, size))) : QString(),
                              {}};
        }
    }
    return std::nullopt;
}

} // namespace

CsvLock::CsvLock(const QString& csvPath) {
    const QByteArray native = NativePath(csvPath);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = native.left(slash + 1); // with its slash; empty for the current folder
    const QByteArray name = LockName(native.mid(slash + 1));
    nativeLockPath_ = folder + name;
    if (!HasKeptBytes(PathFromNative(folder))) {
        lockPath_ = QString::fromUtf8(nativeLockPath_);
        return;
    }
    // QLockFile names files by QString, which cannot spell this folder: it goes by a descriptor.
    folder_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    lockPath_ = QStringLiteral("/proc/self/fd/%1/").arg(folder_) + QString::fromUtf8(name);
}

CsvLock::~CsvLock() {
    release();
    if (folder_ >= 0) ::close(folder_);
}

std::optional<LockHolder> CsvLock::acquire() {
    release();
    struct stat st {};
    if (::lstat(nativeLockPath_.constData(), &st) == 0 &&
        (KindOfMode(st.st_mode) != FileKind::Regular || st.st_size > MostLockBytes))
        return LockHolder{QString(), shownPath()};
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0); // a recording holds it for days: only an ended process frees it
    bool locked = false;
    {
        const CreatingListed creating;
        locked = lock_->tryLock(0);
        if (locked) listed_ = ListForRemoval(lockPath_.toUtf8());
    }
    if (locked) return std::nullopt;
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();
        return std::nullopt;
    }
    qint64 pid = 0;
    QString host, program;
    const bool known = lock_->getLockInfo(&pid, &host, &program);
    lock_.reset();
    const bool elsewhere = known && !host.isEmpty() && host != QSysInfo::machineHostName();
    return LockHolder{known ? Holder(pid, host, program) : QStringLiteral("another program"), shownPath(),
                      elsewhere ? host : QString()};
}

void CsvLock::release() {
    Unlist(std::exchange(listed_, -1));
    lock_.reset(); // unlocks
}

bool CsvLock::held() const {
    return lock_ && lock_->isLocked();
}

QString CsvLock::shownPath() const {
    return ShownPath(PathFromNative(nativeLockPath_));
}

QString CsvInUse(const LockHolder& holder) {
    if (holder.who.isEmpty())
        return QStringLiteral("the place of its lock %1 is taken by a file that is no lock")
            .arg(holder.lockFile);
    const QString held = QStringLiteral("%1 is recording into it or writing it (its lock: %2)")
                             .arg(holder.who, holder.lockFile);
    return held + StaleElsewhere(holder);
}

QString StaleElsewhere(const LockHolder& holder) {
    if (holder.otherHost.isEmpty()) return {};
    return QStringLiteral("; the lock was made on %1, where this computer cannot see whether that process "
                          "still runs, so it is never taken over: it may be stale. If nothing on %1 writes "
                          "the CSV any more, remove the lock: rm %2")
        .arg(holder.otherHost, ShellWord(holder.lockFile));
}

std::optional<LockHolder> LockByIdentity(int fd) {
    struct flock whole {}; // l_start and l_len 0: the whole file, however it grows
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return std::nullopt;
    // A file system that takes no such lock is no refusal: the lock by name still holds.
    if (errno != EAGAIN && errno != EACCES) return std::nullopt;
    return IdentityHolder(fd).value_or(LockHolder{QStringLiteral("another program"), QString(), QString()});
}

} // namespace corvane

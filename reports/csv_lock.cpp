#include "csv_lock.h"

#include "file_names.h"
#include "output_file.h"
#include "temp_file.h"

#include <QCryptographicHash>
#include <QLockFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return LockHolder{known ? Holder(pid, host, program) : QStringLiteral("another program"), shownPath()};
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
    return QStringLiteral("%1 is recording into it or writing it (its lock: %2)")
        .arg(holder.who, holder.lockFile);
}

} // namespace corvane

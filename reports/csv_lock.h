#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace corvane {

// Who holds a CSV's lock, as a refusal says it.
struct LockHolder {
    QString who;       // "corvane-decode, process 4242 on radio"; empty: no lock is at its place
    QString lockFile;  // the lock file, to remove by hand should it ever outlive its process
    QString otherHost; // the computer that made the lock, when it is not this one
};

// The lock of a CSV: a QLockFile beside it (pass.csv.lock for pass.csv), held by a recording for
// as long as it appends to the CSV and by a load while it writes the CSV whole. Every log that
// maps to the CSV (pass.kss, pass.log) shares it, so a second recorder, a batch conversion or a
// File > Open that would replace a CSV being written is refused with a message naming the
// process that holds it. A lock left by a process of this computer that has ended is taken over;
// one made on another computer (a shared folder) is not, as no process there can be asked. The lock file's
// name fits the file system whatever the CSV's name (a long or non-UTF-8 name gets a short one of
// its own), and a planted link, pipe or device at its path is never opened.
class CsvLock {
public:
    explicit CsvLock(const QString& csvPath);
    ~CsvLock();
    CsvLock(const CsvLock&) = delete;
    CsvLock& operator=(const CsvLock&) = delete;

    // Takes the lock: the holder when another process (or another lock in this one) holds it.
    // A lock that cannot be made for any other reason (a folder that takes no new file) is no
    // refusal: the write that follows then fails with its own reason.
    std::optional<LockHolder> acquire();
    void release();
    bool held() const;
    // The lock file, as messages show it.
    QString shownPath() const;

private:
    int folder_ = -1;  // the CSV's folder, when only a descriptor can name it to QLockFile
    QString lockPath_; // as QLockFile takes it
    QByteArray nativeLockPath_;
    std::unique_ptr<QLockFile> lock_;
    int listed_ = -1;
};

// The refusal of a CSV whose lock another holds: "corvane-decode, process 4242 on radio, is
// recording into it or writing it (its lock: /x/pass.csv.lock)", or that a file that is no lock
// (a link, a pipe) is in the lock's place.
// A lock from another computer also says that it may be stale, and how to remove it then.
QString CsvInUse(const LockHolder& holder);
// That part of it alone: empty for a lock of this computer.
QString StaleElsewhere(const LockHolder& holder);

// The lock of a file by its identity (device and inode), whatever name it is reached by: every
// name of the file (a hard link, another spelling or folder) shares it, in any process or thread.
// It is held on the open descriptor fd (open for writing) until that is closed, so a process that
// ends frees it and it is never stale. A recording holds it on its log, so that no second
// recording appends to the same file through a hard link. Nothing when taken; otherwise who holds
// it and by which name (in lockFile): "corvane-decode, process 4242 on radio" and "/x/pass.kss".
std::optional<LockHolder> LockByIdentity(int fd);

} // namespace corvane

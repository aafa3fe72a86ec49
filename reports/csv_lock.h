#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace corvane {

// Who holds a CSV's lock, as a refusal says it.
struct LockHolder {
    QString who;      // "corvane-decode, process 4242 on radio"; empty: no lock is at its place
    QString lockFile; // the lock file, to remove by hand should it ever outlive its process
};

// The lock of a CSV: a QLockFile beside it (pass.csv.lock for pass.csv), held by a recording for
// as long as it appends to the CSV and by a load while it writes the CSV whole. Every log that
// maps to the CSV (pass.kss, pass.log) shares it, so a second recorder, a batch conversion or a
// File > Open that would replace a CSV being written is refused with a message naming the
// process that holds it. A lock left by a process that has ended is taken over. The lock file's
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
QString CsvInUse(const LockHolder& holder);

} // namespace corvane

#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>
#include <memory>

namespace corvane {

// The new file in the making: created beside the target under a name of its own that no link
// can stand in for, and renamed over the target only when complete; without a commit it is
// removed. Its name is the target's file name cut to leave room for "." and six random
// characters, so every name the file system takes as a target works. While it exists it is
// listed for RemoveListedFilesNow, so a program ended by a signal leaves nothing behind. Once it
// holds some megabytes, a thread of its own flushes what is written to the disk as it grows, so
// the flush of the commit has only the last bytes left: on many disks flushing a large file takes
// as long as a second write of it.
class TempFile {
public:
    TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    // Creates the file beside target; an existing target's permissions carry over to it. Its name
    // leaves room for roomAfter more bytes (the files another library keeps beside it).
    bool create(const QString& target, QString* reason, int roomAfter = 0);
    // Writes all of data; a short write is retried, so a full disk ends in an error with its
    // reason.
    bool write(const std::string& data, QString* reason);
    // Bytes in the file, or -1.
    qint64 size() const;
    // Flushes the file to the disk and renames it over target. A link that has appeared at the
    // target since the checks is replaced, never followed. A flush that failed on the way fails
    // the commit.
    bool commit(const QString& target, QString* reason);
    void discard();
    // For a file that another library fills by its name: the name, the descriptor closed (the
    // file stays until discarded), and forgetting a file that was moved into place.
    QString path() const;
    void close();
    void release();

private:
    class Flusher;

    bool fail(const QString& why, QString* reason);

    int fd_ = -1;
    qint64 written_ = 0;
    std::unique_ptr<Flusher> flusher_; // once the file is large
    QByteArray name_;
    int listed_ = -1; // its entry in the list of files to remove on a signal
};

// Files that must go when the program is ended by a signal (a temporary file being written, a
// lock being held), listed by the bytes of their paths. Listing may fail when many files are
// listed at once; such a file is then only left behind, never wrongly removed.
int ListForRemoval(const QByteArray& nativePath);
void Unlist(int entry);
// Removes every listed file. Safe in a signal handler: it only reads the list and unlinks. It first
// waits for files being created and listed (see CreatingListed), a second at most.
void RemoveListedFilesNow();

// While it lives, the file this thread creates and lists is created and listed as one step to
// RemoveListedFilesNow: this thread takes no SIGINT or SIGTERM until the guard ends (a signal waits
// until then), and a handler on another thread waits for it. Without it, a signal between the
// file's creation and its listing would leave the file behind.
class CreatingListed {
public:
    CreatingListed();
    ~CreatingListed();
    CreatingListed(const CreatingListed&) = delete;
    CreatingListed& operator=(const CreatingListed&) = delete;

private:
    sigset_t old_;
};

// Runs commit on another thread and calls wait about every 20 ms meanwhile: flushing a large file
// to the disk and renaming it over a large old one can take a while. Once begun, the commit runs
// to its end, so the target is always the old file or the complete new one.
bool CommitWhile(TempFile& file, const QString& target, QString* reason, const std::function<bool()>& wait);

} // namespace corvane

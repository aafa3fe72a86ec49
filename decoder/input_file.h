#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

// An input (a log, a calibration table), opened read-only: the one check every reader makes.
// The path is followed through symbolic links first, and what it names must be a regular file:
// a folder, a pipe, a socket or a device is refused. Neither opening nor reading blocks: a pipe
// is not waited on for a writer, and a file the system calls regular but whose reads would wait
// (/proc/kmsg) fails with its reason instead of hanging. A reason that comes from behind a link
// names the link's target, the file the user can act on.
class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path; the reason it cannot be read otherwise ("it is a folder", "it is a link to
    // /etc/x.csv: No such file or directory").
    std::optional<QString> open(const QString& path);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    // Bytes in the file when it was opened.
    qint64 size() const { return size_; }
    // Reads up to max bytes: the number read, 0 at the end, -1 on a failure (errorString()).
    qint64 read(char* buf, qint64 max);
    const QString& errorString() const { return error_; }

private:
    int fd_ = -1;
    qint64 size_ = 0;
    QString error_;
};

// Where the symbolic link at path leads in the end, following a chain of links (a relative
// target is taken from the link's folder); nothing when path is no link.
std::optional<QString> LinkTarget(const QString& path);

} // namespace corvane

#pragma once

#include "output_file.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

namespace corvane {

// A file that grows by whole records: the KISS log and the CSV beside it while a station
// records, the lines of the sharing dry run. The path comes from outside, so it is opened only
// when the one check of an output's target (TargetRefusal) lets it: a protected file, a symbolic
// link (also one put in its place while it is opened), a folder, a pipe or a device is refused,
// and opening never blocks.
class AppendFile {
public:
    enum Mode {
        ContinueOrCreate, // read and append; created when missing (the log)
        AppendExisting,   // append only; it must exist (the CSV, just written whole)
        AppendOrCreate,   // append only; created when missing (the dry run's lines)
    };

    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens path; the reason when it is refused or cannot be opened.
    std::optional<QString> open(const QString& path, Mode mode,
                                const std::vector<ProtectedFile>& protectedFiles = {});
    void close();
    // Closes it, and removes it again when open() created it and nothing was appended.
    void abandon();

    bool isOpen() const { return fd_ >= 0; }
    // The open descriptor, for a lock on the file (-1 when closed).
    int descriptor() const { return fd_; }
    const QString& path() const { return path_; }
    // Bytes in the file: what it held when opened and what was appended since.
    qint64 size() const { return size_; }
    bool created() const { return created_; }
    // True when both are open on the same file, whatever the paths.
    bool sameFileAs(const AppendFile& other) const;
    // True while path still names the file this one has open: nothing has replaced or removed it.
    bool stillAt(const QString& path) const;

    // Reads up to max bytes from offset: the number read, 0 at the end, -1 on a failure.
    qint64 readAt(qint64 offset, char* buf, qint64 max);
    // Appends all of data. On a failure (a full disk, say) the file is cut back to its size
    // before, so it never ends in part of a record.
    bool append(const std::string& data);
    // Why the last read or append failed.
    const QString& errorString() const { return error_; }

private:
    int fd_ = -1;
    QString path_;
    qint64 size_ = 0;
    bool created_ = false;
    QString error_;
};

} // namespace corvane

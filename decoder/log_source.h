#pragma once

#include "input_file.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// Where the bytes of a KISS stream come from when they can be read at the reader's pace.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Bytes in all when known (for the progress shown), otherwise -1.
    virtual qint64 size() const = 0;
    // Reads up to max bytes into buf: the number read, 0 at the end, -1 on a failure.
    virtual qint64 read(std::uint8_t* buf, qint64 max) = 0;
    // Why the last read failed.
    virtual QString errorString() const = 0;
};

// A KISS log file, opened read-only as every input is (InputFile).
class LogFileSource final : public ByteSource {
public:
    explicit LogFileSource(const QString& path) : path_(path) {}

    // Opens the log; the reason it cannot be read otherwise. A folder, a pipe or a device is
    // refused: it could block the read for ever or never end.
    std::optional<QString> open() { return file_.open(path_); }

    qint64 size() const override { return file_.size(); }
    qint64 read(std::uint8_t* buf, qint64 max) override {
        return file_.read(reinterpret_cast<char*>(buf), max);
    }
    QString errorString() const override { return file_.errorString(); }

private:
    QString path_;
    InputFile file_;
};

} // namespace corvane

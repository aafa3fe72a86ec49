#pragma once

// Standard KISS deframing of a byte stream for the test tools, independent of the decoder's own
// reader: every FEND ends a frame, empty frames are skipped, FESC TFEND and FESC TFESC stand for
// FEND and FESC. Bytes before the first FEND are skipped, since the stream may have been joined
// in the middle of a frame.

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace corvane::radiotools {

class KissDeframer {
public:
    // The next bytes of the stream, in any pieces.
    void feed(QByteArrayView bytes);
    // The frames completed so far (KISS type byte first, unescaped), which are then forgotten.
    std::vector<QByteArray> take();

    // Bytes of a frame begun but not yet closed.
    qsizetype pending() const { return inFrame_ ? frame_.size() : 0; }
    // FESC followed by anything but TFEND or TFESC: both bytes were dropped.
    int badEscapes() const { return badEscapes_; }

private:
    void put(char c);

    std::vector<QByteArray> done_;
    QByteArray frame_;
    bool inFrame_ = false;
    bool escaped_ = false;
    int badEscapes_ = 0;
};

// Every frame of a whole KISS stream.
std::vector<QByteArray> KissFrames(QByteArrayView stream);

} // namespace corvane::radiotools

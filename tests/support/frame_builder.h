#pragma once

// Test shorthands over the sample-log generator's frame builder: frames as the KISS reader
// hands them over (closing FEND included), and the KISS framing of such a frame.

#include "sample_log.h"

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace corvane::testing {

inline QByteArray Address(const char* call, int ssid) {
    return samplelog::Ax25Address(call, ssid, false);
}

struct Triple {
    int channel;
    int raw;
};

// The bytes of a frame as the KISS reader hands them over, closing FEND included.
inline QByteArray Frame(const std::vector<Triple>& triples, std::uint32_t time = 0x4AC9AB22u, int type = 0,
                        const char* dest = "TLMI", int destSsid = 1, const char* src = "PACB",
                        int srcSsid = 1) {
    QByteArray info;
    for (int i = 0; i < 4; ++i)
        info.append(char(time >> (8 * i)));
    for (const Triple& t : triples)
        info.append(char(t.channel)).append(char(t.raw & 0xFF)).append(char(t.raw >> 8));
    return samplelog::UiFrame({dest, destSsid}, {src, srcSsid}, info, std::uint8_t(type)) + char(0xC0);
}

// The frame grown to length by bytes before its closing FEND.
inline QByteArray Padded(QByteArray frame, int length) {
    frame.insert(frame.size() - 1, QByteArray(length - int(frame.size()), '\x01'));
    return frame;
}

// A frame of n triples: channel i with raw 100 + i, unless given.
inline std::vector<Triple> Triples(int n, const std::vector<Triple>& overrides = {}) {
    std::vector<Triple> t;
    t.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        t.push_back({i, 100 + i});
    for (const Triple& o : overrides)
        t[std::size_t(o.channel)] = o;
    return t;
}

// KISS framing of a frame that ends with its closing FEND, as the reader hands frames over.
inline QByteArray Kiss(const QByteArray& frame) {
    return samplelog::KissFrame(frame.chopped(1));
}

} // namespace corvane::testing

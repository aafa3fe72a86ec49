#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace corvane::testing {

inline QByteArray Address(const char* call, int ssid) {
    QByteArray field;
    for (int i = 0; i < 6; ++i) {
        const char c = i < int(qstrlen(call)) ? call[i] : ' ';
        field.append(char(std::uint8_t(c) << 1));
    }
    field.append(char(0x60 | (ssid << 1)));
    return field;
}

struct Triple {
    int channel;
    int raw;
};

// The bytes of a frame as the KISS reader hands them over, closing FEND included.
inline QByteArray Frame(std::vector<Triple> triples, std::uint32_t time = 0x4AC9AB22u, int type = 0,
                        const char* dest = "TLMI", int destSsid = 1, const char* src = "PACB",
                        int srcSsid = 1) {
    QByteArray f;
    f.append(char(type));
    f += Address(dest, destSsid);
    f += Address(src, srcSsid);
    f.append(char(0x03)).append(char(0xF0));
    for (int i = 0; i < 4; ++i)
        f.append(char(time >> (8 * i)));
    for (const Triple& t : triples)
        f.append(char(t.channel)).append(char(t.raw & 0xFF)).append(char(t.raw >> 8));
    f.append(char(0xC0));
    return f;
}

// The frame grown to length by bytes before its closing FEND.
inline QByteArray Padded(QByteArray frame, int length) {
    frame.insert(frame.size() - 1, QByteArray(length - int(frame.size()), '\x01'));
    return frame;
}

// A frame of n triples: channel i with raw 100 + i, unless given.
inline std::vector<Triple> Triples(int n, std::vector<Triple> overrides = {}) {
    std::vector<Triple> t;
    for (int i = 0; i < n; ++i)
        t.push_back({i, 100 + i});
    for (const Triple& o : overrides)
        t[std::size_t(o.channel)] = o;
    return t;
}

// KISS framing: FEND, the bytes with FEND and FESC escaped, FEND. frame ends with its own
// closing FEND (as the reader hands frames over), which is not escaped.
inline QByteArray Kiss(const QByteArray& frame) {
    QByteArray out(1, char(0xC0));
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) {
        const auto b = std::uint8_t(frame[i]);
        if (b == 0xC0)
            out.append("\xDB\xDC", 2);
        else if (b == 0xDB)
            out.append("\xDB\xDD", 2);
        else
            out.append(char(b));
    }
    out.append(char(0xC0));
    return out;
}

} // namespace corvane::testing

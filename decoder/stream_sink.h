#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// Takes a KISS stream that arrives in pieces as it is received, from a connection to a TNC
// say. A source that reconnects starts a new stream each time.
class StreamSink {
public:
    virtual ~StreamSink() = default;

    // A new stream begins.
    virtual void streamStarted() = 0;
    // The next bytes, split anywhere. False when they could not be kept: the source stops.
    virtual bool streamData(const std::uint8_t* data, std::size_t size) = 0;
    // The stream has ended (the connection closed or was stopped): a frame still open is cut
    // short.
    virtual void streamEnded() = 0;
};

} // namespace corvane

#include "sample_log.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace corvane::samplelog {

namespace {

constexpr char Fend = char(0xC0);
constexpr char Fesc = char(0xDB);
constexpr char Tfend = char(0xDC);
constexpr char Tfesc = char(0xDD);
constexpr char UiControl = 0x03;
constexpr char NoLayer3 = char(0xF0);

constexpr int MaxAdc = 4095;
constexpr int CounterModulus = 65536;
constexpr qint64 BlockBytes = 1 << 20;

// splitmix64: small, fast, and defined by integer arithmetic alone, so every platform draws
// the same numbers (std:: distributions differ between standard libraries).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1, for 1 <= n < 2^31.
    int below(int n) { return int(((next() >> 32) * std::uint64_t(n)) >> 32); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True on average once in n calls; never for n <= 0.
    bool oneIn(int n) { return n > 0 && below(n) == 0; }

private:
    std::uint64_t state_;
};

// ---- The satellite's channels -------------------------------------------------------------

enum class Kind : std::uint8_t {
    Analog,  // random walk pulled towards a level that may differ between sunlight and eclipse
    Solar,   // as Analog in sunlight; photocurrent is gone at once in eclipse
    Counter, // counts up now and then, wraps at 65536
    Status,  // holds one of a few readings and switches now and then
    Uptime,  // minutes since the last processor reset
};

struct ChannelModel {
    Kind kind = Kind::Analog;
    int level = 0;         // Analog, Solar: raw level in sunlight; Counter: first reading
    int eclipseLevel = -1; // Analog: raw level in eclipse; -1: the same as in sunlight
    int step = 0;          // Analog, Solar: largest random step a frame; Counter: largest increment
    int pull = 16;         // Analog, Solar: moves 1/pull of the way back to the level each frame
    int oneIn = 0;         // Counter: counts on 1 frame in oneIn; Status: switches on 1 in oneIn
    std::array<std::uint16_t, 4> values{}; // Status: the readings it switches between, first one first
    int valueCount = 1;
    bool escapeBait = false;   // now and then sends a reading whose low byte is FEND or FESC
    bool sensorLimits = false; // reads exactly 0 when off in eclipse, 4095 when saturated by glare
    bool sinceReset = false;   // Counter: back to 0 when the processor resets
};

constexpr ChannelModel Analog(int level, int step, int eclipseLevel = -1, int pull = 16) {
    return {.kind = Kind::Analog, .level = level, .eclipseLevel = eclipseLevel, .step = step, .pull = pull};
}
constexpr ChannelModel Solar(int level, int step) {
    return {.kind = Kind::Solar, .level = level, .step = step, .pull = 4};
}
constexpr ChannelModel Counter(int start, int step, int oneIn, bool sinceReset = false) {
    return {.kind = Kind::Counter, .level = start, .step = step, .oneIn = oneIn, .sinceReset = sinceReset};
}
constexpr ChannelModel Status(std::array<std::uint16_t, 4> values, int valueCount, int oneIn) {
    return {.kind = Kind::Status, .oneIn = oneIn, .values = values, .valueCount = valueCount};
}
constexpr ChannelModel Fixed(std::uint16_t value) {
    return Status({value}, 1, 0);
}
constexpr ChannelModel Uptime() {
    return {.kind = Kind::Uptime};
}
constexpr ChannelModel Bait(ChannelModel m) {
    m.escapeBait = true;
    return m;
}
constexpr ChannelModel SensorLimits(ChannelModel m) {
    m.sensorLimits = true;
    return m;
}

// Raw levels chosen so that the shipped CorvaneCoef.csv turns them into plausible values.
constexpr std::array<ChannelModel, FullFrameChannels> Models = {{
    Analog(2000, 4, 1925),                   // 0 bus voltage
    SensorLimits(Solar(1800, 60)),           // 1 solar array +X current
    SensorLimits(Solar(1200, 60)),           // 2 solar array -X current
    Bait(Solar(2400, 60)),                   // 3 solar array +Y current
    Solar(600, 40),                          // 4 solar array -Y current
    Solar(1500, 60),                         // 5 solar array +Z current
    Solar(300, 30),                          // 6 solar array -Z current
    Solar(3000, 20),                         // 7 solar array +X voltage
    Solar(2900, 20),                         // 8 solar array -X voltage
    Solar(3050, 20),                         // 9 solar array +Y voltage
    Solar(2800, 20),                         // 10 solar array -Y voltage
    Solar(2950, 20),                         // 11 solar array +Z voltage
    Solar(2700, 20),                         // 12 solar array -Z voltage
    Analog(3160, 3, 3000),                   // 13 battery voltage
    Analog(2648, 20, 1548, 4),               // 14 battery current, charging in sunlight
    Analog(1250, 4, 1150),                   // 15 battery 1 temperature
    Analog(1230, 4, 1140),                   // 16 battery 2 temperature
    Analog(2000, 30),                        // 17 bus current
    Analog(3300, 2),                         // 18 3.3 V rail
    Analog(3333, 2),                         // 19 5 V rail
    Analog(3000, 6, 1300),                   // 20 panel +X temperature
    Analog(2600, 6, 1400),                   // 21 panel -X temperature
    Analog(2900, 6, 1350),                   // 22 panel +Y temperature
    Analog(2500, 6, 1450),                   // 23 panel -Y temperature
    Analog(2700, 6, 1300),                   // 24 panel +Z temperature
    Analog(2400, 6, 1500),                   // 25 panel -Z temperature
    Analog(1120, 4),                         // 26 OBC temperature
    Counter(12, 1, 0),                       // 27 reset count: counts on resets only
    Analog(1255, 5),                         // 28 PA temperature
    Analog(1750, 4),                         // 29 receiver temperature
    Analog(1333, 30),                        // 30 receiver RSSI
    Counter(3, 1, 25, true),                 // 31 uplink commands
    Counter(20480, 3, 1),                    // 32 frame count: frames in between went unheard
    Analog(2000, 15),                        // 33 PA current
    Analog(2000, 10),                        // 34 forward power
    Analog(320, 8),                          // 35 reflected power
    Analog(3160, 3),                         // 36 PA voltage
    Analog(1750, 10),                        // 37 receiver current
    Bait(Analog(2048, 40)),                  // 38 receiver frequency offset
    Bait(Analog(2800, 40)),                  // 39 magnetometer X
    Analog(1500, 40),                        // 40 magnetometer Y
    Analog(2300, 40),                        // 41 magnetometer Z
    Analog(2100, 20),                        // 42 gyro X
    Analog(1990, 20),                        // 43 gyro Y
    Analog(2050, 20),                        // 44 gyro Z
    Bait(Solar(2866, 60)),                   // 45 sun sensor +X
    Solar(410, 30),                          // 46 sun sensor -X
    Solar(1843, 60),                         // 47 sun sensor +Y
    Solar(205, 20),                          // 48 sun sensor -Y
    Analog(0, 10, 1500, 4),                  // 49 heater current, on in eclipse
    Analog(1875, 4),                         // 50 charger temperature
    Analog(3000, 8, 1200),                   // 51 antenna temperature
    Analog(3300, 2),                         // 52 OBC voltage
    Status({1, 2}, 2, 60),                   // 53 mode: nominal or transponder
    Analog(2400, 5, 1800),                   // 54 structure temperature
    Bait(Analog(2300, 80)),                  // 55 magnetorquer X current
    Analog(1800, 80),                        // 56 magnetorquer Y current
    Fixed(0),                                // 57 boot cause: set by resets
    Uptime(),                                // 58 uptime
    Analog(3481, 3, 3071, 32),               // 59 battery state of charge
    Status({0x23, 0x27, 0x22, 0x26}, 4, 20), // 60 status word
    Counter(2, 1, 200, true),                // 61 software errors
    Analog(1875, 3),                         // 62 oscillator temperature
    Counter(1500, 2, 2),                     // 63 text beacons
    Status({17, 42, 3, 128}, 4, 25),         // 64 last command
    Analog(1560, 5),                         // 65 transponder temperature
    Analog(1200, 10),                        // 66 transponder current
    Analog(1200, 30),                        // 67 transponder AGC
    Solar(1200, 20),                         // 68 charge current
    Analog(80, 10, 1000, 4),                 // 69 discharge current
    Analog(3125, 1),                         // 70 ADC reference
    Status({20, 10}, 2, 500),                // 71 telemetry interval
    Fixed(15),                               // 72 antenna deployment switches
    Counter(7, 1, 80),                       // 73 rejected commands
    Counter(130, 2, 30),                     // 74 I2C errors
    Counter(4, 1, 0),                        // 75 watchdog resets: counts on resets only
    Counter(311, 1, 15),                     // 76 corrected bit flips
    Fixed(0x0104),                           // 77 flight software version 1.4
}};

constexpr int ResetCountChannel = 27;
constexpr int BootCauseChannel = 57;
constexpr int WatchdogChannel = 75;
constexpr int ModeChannel = 53;
constexpr int UptimeChannel = 58;
constexpr int FrameCountChannel = 32;

constexpr int ResetOneIn = 5000;
constexpr std::uint32_t InitialUptimeSeconds = 4321 * 60;
// A 96-minute orbit, 65 % of it in sunlight. The first log frame falls 800 s before eclipse
// so that a default pass goes from sunlight through eclipse and back.
constexpr std::uint32_t OrbitSeconds = 5760;
constexpr std::uint32_t SunlitSeconds = 3744;
constexpr std::uint32_t StartPhase = SunlitSeconds - 800;

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The reading nearest to v (within 0 to 4095) whose low byte must be escaped in KISS.
int NearestEscapedReading(int v) {
    int best = -1;
    for (int base = (v & ~0xFF) - 0x100; base <= (v & ~0xFF) + 0x100; base += 0x100) {
        for (int low : {0xC0, 0xDB}) {
            const int c = base + low;
            if (c < 0 || c > MaxAdc) continue;
            if (best < 0 || std::abs(c - v) < std::abs(best - v)) best = c;
        }
    }
    return best;
}

class Satellite {
public:
    explicit Satellite(std::uint32_t start) : start_(start), bootTime_(start - InitialUptimeSeconds) {
        for (std::size_t c = 0; c < Models.size(); ++c) {
            const ChannelModel& m = Models[c];
            state_[c] = m.kind == Kind::Status ? m.values[0] : m.level;
        }
    }

    // Moves every channel on to the frame sent at time.
    void advance(std::uint32_t time, Rng& rng) {
        sunlit_ = (time - start_ + StartPhase) % OrbitSeconds < SunlitSeconds;
        if (rng.oneIn(ResetOneIn)) reset(time, rng);
        for (std::size_t c = 0; c < Models.size(); ++c) {
            state_[c] = nextState(Models[c], state_[c], rng);
            sent_[c] = sentReading(Models[c], state_[c], time, rng);
        }
    }

    int reading(int channel) const { return sent_[std::size_t(channel)]; }

    // Channels 0 to count - 1 as the last frame sent them.
    std::vector<std::pair<int, int>> readings(int count) const {
        std::vector<std::pair<int, int>> out;
        out.reserve(std::size_t(count));
        for (int c = 0; c < count; ++c)
            out.emplace_back(c, sent_[std::size_t(c)]);
        return out;
    }

private:
    void reset(std::uint32_t time, Rng& rng) {
        bootTime_ = time - std::uint32_t(rng.range(0, 59));
        const bool watchdog = rng.oneIn(2);
        state_[BootCauseChannel] = watchdog ? 1 : 2;
        state_[ResetCountChannel] = (state_[ResetCountChannel] + 1) % CounterModulus;
        if (watchdog) state_[WatchdogChannel] = (state_[WatchdogChannel] + 1) % CounterModulus;
        for (std::size_t c = 0; c < Models.size(); ++c)
            if (Models[c].sinceReset) state_[c] = 0;
    }

    int nextState(const ChannelModel& m, int v, Rng& rng) const {
        switch (m.kind) {
        case Kind::Solar:
            if (!sunlit_) return rng.below(16);
            [[fallthrough]];
        case Kind::Analog: {
            const int level = (!sunlit_ && m.eclipseLevel >= 0) ? m.eclipseLevel : m.level;
            return Clamp(v + rng.range(-m.step, m.step) + (level - v) / m.pull, 0, MaxAdc);
        }
        case Kind::Counter:
            return rng.oneIn(m.oneIn) ? (v + rng.range(1, m.step)) % CounterModulus : v;
        case Kind::Status:
            return rng.oneIn(m.oneIn) ? m.values[std::size_t(rng.below(m.valueCount))] : v;
        case Kind::Uptime:
            return v;
        }
        return v;
    }

    // The reading a frame carries: mostly the state, now and then a sensor limit or an escape bait.
    int sentReading(const ChannelModel& m, int v, std::uint32_t time, Rng& rng) const {
        if (m.kind == Kind::Uptime) return int((time - bootTime_) / 60 % CounterModulus);
        if (m.sensorLimits && !sunlit_ && rng.oneIn(3)) return 0;
        if (m.sensorLimits && sunlit_ && rng.oneIn(40)) return MaxAdc;
        if (m.escapeBait && rng.oneIn(6)) return NearestEscapedReading(v);
        return v;
    }

    std::uint32_t start_;
    std::uint32_t bootTime_;
    bool sunlit_ = true;
    std::array<int, FullFrameChannels> state_{};
    std::array<int, FullFrameChannels> sent_{};
};

// ---- Bytes --------------------------------------------------------------------------------

// Appends bytes with FEND and FESC escaped; returns how many escapes it wrote.
qint64 AppendEscaped(QByteArray& out, const QByteArray& bytes) {
    qint64 escapes = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    const char* run = p;
    for (; p < end; ++p) {
        if (*p != Fend && *p != Fesc) continue;
        out.append(run, p - run);
        out.append(Fesc).append(*p == Fend ? Tfend : Tfesc);
        ++escapes;
        run = p + 1;
    }
    out.append(run, end - run);
    return escapes;
}

void AppendDigits(QByteArray& out, int value, int width) {
    const QByteArray digits = QByteArray::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out.append('0');
    out.append(digits);
}

// Collects the log in a block and hands each full block to the device.
class LogWriter {
public:
    LogWriter(QIODevice& out, Summary& summary) : out_(out), summary_(summary) {
        buffer_.reserve(BlockBytes + 1024);
    }

    // One frame. With shareFend the frame opens on the previous frame's closing FEND, when
    // that FEND was the last byte written.
    void frame(const QByteArray& bytes, bool shareFend) {
        const qsizetype before = buffer_.size();
        if (shareFend && afterFend_)
            ++summary_.sharedFends;
        else
            buffer_.append(Fend);
        summary_.escapes += AppendEscaped(buffer_, bytes);
        buffer_.append(Fend);
        afterFend_ = true;
        written(before);
    }

    // A run of 1 to 8 stray bytes, never FEND or FESC. After a frame the next FEND closes the
    // run into a frame too short to decode; before the first FEND a reader skips it.
    void noise(Rng& rng) {
        const qsizetype before = buffer_.size();
        const int count = rng.range(1, 8);
        for (int i = 0; i < count; ++i) {
            int b = rng.below(254);
            if (b >= 0xC0) ++b; // skip FEND
            if (b >= 0xDB) ++b; // skip FESC
            buffer_.append(char(b));
        }
        if (afterFend_) ++summary_.noiseRuns;
        afterFend_ = false;
        written(before);
    }

    void flush() {
        if (buffer_.isEmpty() || !summary_.ok) return;
        if (out_.write(buffer_) != buffer_.size()) summary_.ok = false;
        buffer_.resize(0); // keeps the capacity for the next block
    }

private:
    void written(qsizetype before) {
        summary_.bytes += buffer_.size() - before;
        if (buffer_.size() >= BlockBytes) flush();
    }

    QIODevice& out_;
    Summary& summary_;
    QByteArray buffer_;
    bool afterFend_ = false;
};

// ---- Other stations -----------------------------------------------------------------------

// Made-up call signs: no station is ever given a four-letter suffix.
constexpr Station Sources[] = {{"N0CALL", 0}, {"N1CALL", 7}, {"N2CALL", 9}, {"N0TEST", 1},
                               {"N0DEMO", 5}, {"N9NONE", 0}, {"N3CALL", 10}};
constexpr Station Destinations[] = {{"APRS", 0}, {"CQ", 0}, {"BEACON", 0}, {"APZ001", 0}, {"ID", 0}};
constexpr Station Digipeaters[] = {{"WIDE1", 1}, {"WIDE2", 2}, {"RELAY", 0}};
constexpr const char* Words[] = {"73",   "QSL",    "via",    "sat",        "portable", "test", "hello",
                                 "nice", "pass",   "5W",     "yagi",       "handheld", "grid", "FN20",
                                 "JO31", "EM48",   "thanks", "de",         "QRV",      "up",   "down",
                                 "good", "signal", "rig",    "monitoring", "pse",      "QTH",  "K"};

template <typename T, std::size_t N> const T& Pick(const T (&items)[N], Rng& rng) {
    return items[rng.below(int(N))];
}

// "4903.50N" style: degrees, minutes and hundredths, then the hemisphere.
void AppendCoordinate(QByteArray& out, int degreeDigits, int maxDegrees, const char* hemispheres, Rng& rng) {
    AppendDigits(out, rng.below(maxDegrees), degreeDigits);
    AppendDigits(out, rng.below(60), 2);
    out.append('.');
    AppendDigits(out, rng.below(100), 2);
    out.append(hemispheres[rng.below(2)]);
}

// The part of an APRS-like text that gives its kind; free words follow it.
QByteArray InfoHead(Rng& rng) {
    QByteArray info;
    switch (rng.below(5)) {
    case 0: // position with a comment
        info.append('!');
        AppendCoordinate(info, 2, 90, "NS", rng);
        info.append('/');
        AppendCoordinate(info, 3, 180, "EW", rng);
        info.append("-");
        break;
    case 1: // status
        info.append('>');
        break;
    case 2: { // message to another station
        const Station& to = Pick(Sources, rng);
        info.append(':').append(QByteArray(to.call).leftJustified(9, ' ')).append(':');
        break;
    }
    case 3: // telemetry: sequence, five values, eight bits
        info.append("T#");
        AppendDigits(info, rng.below(1000), 3);
        for (int i = 0; i < 5; ++i) {
            info.append(',');
            AppendDigits(info, rng.below(256), 3);
        }
        info.append(',');
        for (int i = 0; i < 8; ++i)
            info.append(char('0' + rng.below(2)));
        break;
    default: // plain text
        info.append("CQ CQ de ").append(Pick(Sources, rng).call);
        break;
    }
    return info;
}

// 10 to 120 printable ASCII bytes.
QByteArray StationInfo(Rng& rng) {
    const int length = rng.range(10, 120);
    QByteArray info = InfoHead(rng);
    while (info.size() < length)
        info.append(' ').append(Pick(Words, rng));
    info.truncate(length);
    return info;
}

QByteArray StationPacket(Rng& rng) {
    const Station& dest = Pick(Destinations, rng);
    const Station& src = Pick(Sources, rng);
    const Station* digi = rng.oneIn(3) ? &Pick(Digipeaters, rng) : nullptr;
    return UiFrame(dest, src, StationInfo(rng), KissDataType, digi);
}

// The satellite's own text beacon: right source, wrong destination.
QByteArray SatelliteBeacon(const Satellite& sat) {
    QByteArray info("PACB beacon mode ");
    info.append(QByteArray::number(sat.reading(ModeChannel)));
    info.append(" uptime ").append(QByteArray::number(sat.reading(UptimeChannel))).append(" min frame ");
    info.append(QByteArray::number(sat.reading(FrameCountChannel)));
    return UiFrame({"BEACON", 0}, {"PACB", 1}, info);
}

QByteArray Garbage(Rng& rng) {
    QByteArray bytes;
    const int count = rng.range(2, 12);
    for (int i = 0; i < count; ++i)
        bytes.append(char(rng.below(256)));
    return bytes;
}

// ---- The log ------------------------------------------------------------------------------

// How busy the channel is. A benchmark log (sizeBytes) is mostly telemetry.
struct Traffic {
    int otherOneIn;       // another packet follows a telemetry frame
    int secondOtherOneIn; // and then a second one
    int noiseOneIn;       // stray bytes after a frame
};
constexpr Traffic PassTraffic = {2, 4, 6};
constexpr Traffic BenchmarkTraffic = {8, 0, 64};
constexpr int ShortFrameOneIn = 5;
constexpr int SharedFendOneIn = 5;
constexpr int Type9Percent = 6;
constexpr int GarbagePercent = 6;
constexpr int BeaconPercent = 10;

// One frame that is not telemetry, counted in summary. Each rng draw is a statement of its own:
// the order in which function arguments are evaluated differs between compilers.
QByteArray OtherFrame(Rng& rng, const Satellite& sat, std::uint32_t time, Summary& summary) {
    const int pick = rng.below(100);
    ++summary.otherFrames;
    if (pick < Type9Percent) {
        ++summary.type9Frames;
        return TelemetryFrame(time, sat.readings(FullFrameChannels), KissIgnoredType);
    }
    if (pick < Type9Percent + GarbagePercent) {
        ++summary.garbageFrames;
        return Garbage(rng);
    }
    if (pick < Type9Percent + GarbagePercent + BeaconPercent) return SatelliteBeacon(sat);
    return StationPacket(rng);
}

void WriteOtherFrame(LogWriter& writer, Rng& rng, const Satellite& sat, std::uint32_t time,
                     Summary& summary) {
    const QByteArray bytes = OtherFrame(rng, sat, time, summary);
    writer.frame(bytes, rng.oneIn(SharedFendOneIn));
}

void WriteTelemetryFrame(LogWriter& writer, Rng& rng, const Satellite& sat, std::uint32_t time,
                         Summary& summary) {
    const bool isShort = rng.oneIn(ShortFrameOneIn);
    ++summary.telemetryFrames;
    if (isShort) ++summary.shortFrames;
    const QByteArray bytes =
        TelemetryFrame(time, sat.readings(isShort ? ShortFrameChannels : FullFrameChannels));
    writer.frame(bytes, rng.oneIn(SharedFendOneIn));
}

} // namespace

QByteArray Ax25Address(const char* call, int ssid, bool last) {
    QByteArray field;
    const std::string_view text(call);
    for (std::size_t i = 0; i < 6; ++i)
        field.append(char((i < text.size() ? text[i] : ' ') << 1));
    field.append(char(0x60 | (ssid & 0x0F) << 1 | (last ? 1 : 0)));
    return field;
}

QByteArray UiFrame(const Station& dest, const Station& src, const QByteArray& info, std::uint8_t kissType,
                   const Station* digi) {
    QByteArray f;
    f.reserve(17 + info.size());
    f.append(char(kissType));
    f.append(Ax25Address(dest.call, dest.ssid, false));
    f.append(Ax25Address(src.call, src.ssid, digi == nullptr));
    if (digi) f.append(Ax25Address(digi->call, digi->ssid, true));
    f.append(UiControl).append(NoLayer3);
    f.append(info);
    return f;
}

QByteArray TelemetryFrame(std::uint32_t time, const std::vector<std::pair<int, int>>& channelRaw,
                          std::uint8_t kissType) {
    QByteArray info;
    info.reserve(4 + 3 * qsizetype(channelRaw.size()));
    for (int shift = 0; shift < 32; shift += 8)
        info.append(char(time >> shift & 0xFF));
    for (const auto& [channel, raw] : channelRaw)
        info.append(char(channel & 0xFF)).append(char(raw & 0xFF)).append(char(raw >> 8 & 0xFF));
    return UiFrame({"TLMI", 1}, {"PACB", 1}, info, kissType);
}

QByteArray KissFrame(const QByteArray& frameBytes) {
    QByteArray out;
    out.append(Fend);
    AppendEscaped(out, frameBytes);
    out.append(Fend);
    return out;
}

Summary WriteSampleLog(QIODevice& out, const Options& options) {
    Summary summary;
    Rng rng(options.seed);
    LogWriter writer(out, summary);
    Satellite sat(options.start);
    const bool bySize = options.sizeBytes > 0;
    const Traffic traffic = bySize ? BenchmarkTraffic : PassTraffic;

    if (options.minimal) { // the most frames a log of its size can hold
        for (qint64 n = 0; summary.ok && (bySize ? summary.bytes < options.sizeBytes : n < options.frames);
             ++n) {
            ++summary.telemetryFrames;
            writer.frame(TelemetryFrame(options.start + std::uint32_t(n), {}), false);
        }
        writer.flush();
        return summary;
    }
    writer.noise(rng); // a recording rarely starts on a frame boundary
    std::uint32_t time = options.start;
    for (qint64 n = 0; summary.ok && (bySize ? summary.bytes < options.sizeBytes : n < options.frames); ++n) {
        if (n > 0) time += std::uint32_t(rng.range(10, 30));
        sat.advance(time, rng);
        WriteTelemetryFrame(writer, rng, sat, time, summary);
        if (rng.oneIn(traffic.otherOneIn)) {
            WriteOtherFrame(writer, rng, sat, time, summary);
            if (rng.oneIn(traffic.secondOtherOneIn)) WriteOtherFrame(writer, rng, sat, time, summary);
        }
        if (rng.oneIn(traffic.noiseOneIn)) writer.noise(rng);
    }
    writer.flush();
    return summary;
}

} // namespace corvane::samplelog

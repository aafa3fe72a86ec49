// The form of one shared frame, field by field, for a frame whose bytes are written out here.

#include "sids_form.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace corvane {
namespace {

// A Corvane telemetry frame, TLMI-1 from PACB-1, satellite time 0x4AC9AB22, channel 0 raw 100,
// as AX.25 (the archive keeps a KISS type byte before it).
const QByteArray Ax25 = QByteArray::fromHex("A8989A92404062A082868440406303F022ABC94A006400");

std::vector<std::pair<std::string, std::string>> Fields(const QByteArray& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const QByteArray& field : body.split('&')) {
        const int eq = field.indexOf('=');
        fields.emplace_back(field.left(eq).toStdString(),
                            QByteArray::fromPercentEncoding(field.mid(eq + 1)).toStdString());
    }
    return fields;
}

struct FormCase {
    const char* name;
    StationSettings station;
    qint64 receivedMs;
    const char* body;
    std::vector<std::pair<std::string, std::string>> fields;
};

class SidsFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(SidsFormTest, FieldsInOrderAndForm) {
    const FormCase& c = GetParam();
    const QByteArray body = SidsFormBody(c.station, Ax25, c.receivedMs);
    EXPECT_EQ(body.toStdString(), c.body);
    EXPECT_EQ(Fields(body), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SidsFormTest,
    ::testing::Values(
        FormCase{"NorthEast",
                 {QStringLiteral("DL1ABC"), StationPosition{49.73145, 8.95564}, 43017, {}, true},
                 1254124800042, // 2009-09-28 08:00:00.042 UTC
                 "noradID=43017&source=DL1ABC&timestamp=2009-09-28T08%3A00%3A00.042Z"
                 "&frame=A8989A92404062A082868440406303F022ABC94A006400&locator=longLat&longitude=8.95564E"
                 "&latitude=49.73145N",
                 {{"noradID", "43017"},
                  {"source", "DL1ABC"},
                  {"timestamp", "2009-09-28T08:00:00.042Z"},
                  {"frame", "A8989A92404062A082868440406303F022ABC94A006400"},
                  {"locator", "longLat"},
                  {"longitude", "8.95564E"},
                  {"latitude", "49.73145N"}}},
        // Whole seconds still carry their milliseconds; south and west are letters, not signs.
        FormCase{"SouthWestOnTheSecond",
                 {QStringLiteral("CE3/DL1ABC"), StationPosition{-33.45, -70.6667}, 99999, {}, true},
                 1767225600000, // 2026-01-01 00:00:00.000 UTC
                 "noradID=99999&source=CE3%2FDL1ABC&timestamp=2026-01-01T00%3A00%3A00.000Z"
                 "&frame=A8989A92404062A082868440406303F022ABC94A006400&locator=longLat&longitude=70.66670W"
                 "&latitude=33.45000S",
                 {{"noradID", "99999"},
                  {"source", "CE3/DL1ABC"},
                  {"timestamp", "2026-01-01T00:00:00.000Z"},
                  {"frame", "A8989A92404062A082868440406303F022ABC94A006400"},
                  {"locator", "longLat"},
                  {"longitude", "70.66670W"},
                  {"latitude", "33.45000S"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane

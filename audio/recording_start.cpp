/*
 * Reads a recording's start as milliseconds since 1970 UTC, from typed text or from a file name.
 * ParseStartTime first checks the text against a strict ISO pattern and only then lets Qt parse
 * it. StartFromFileName tries three name patterns in turn, and UtcFromParts builds the time from
 * the six groups each pattern captures.
 */
#include "recording_start.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

namespace corvane {

namespace {

// Groups 1 to 6 must be year, month, day, hour, minute and second. An impossible date such as
// month 13 gives nothing rather than a rolled-over time.
std::optional<qint64> UtcFromParts(const QRegularExpressionMatch& m) {
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
}

} // namespace

std::optional<qint64> ParseStartTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    // Group 3 is the Z or ±hh:mm offset. When it is empty, Qt would read the time as local, so the
    // same date and clock time are rebuilt in UTC.
    if (m.captured(3).isEmpty())
        time = QDateTime(time.date(), time.time(), QTimeZone::utc()); // no offset: UTC, not local time
    return time.toMSecsSinceEpoch();
}

std::optional<qint64> StartFromFileName(const QString& path) {
    // Digits next to the match would make it part of a longer number (an observation ID).
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral(R"(satnogs_\d+_(\d{4})-(\d{2})-(\d{2})T(\d{2})-(\d{2})-(\d{2}))")),
        QRegularExpression(QStringLiteral(R"((?<!\d)(\d{4})(\d{2})(\d{2})[-_T](\d{2})(\d{2})(\d{2})(?!\d))")),
        QRegularExpression(
            QStringLiteral(R"((?<!\d)(\d{4})-(\d{2})-(\d{2})[T_ ](\d{2})[:-]?(\d{2})[:-]?(\d{2})(?!\d))")),
    };
    const QString name = QFileInfo(path).fileName();
    for (const QRegularExpression& form : forms) {
        const QRegularExpressionMatch m = form.match(name);
        // The first pattern that matches decides, even when its parts are invalid: a satnogs name
        // with a bad date gives nothing, and the later patterns are not tried.
        if (m.hasMatch()) return UtcFromParts(m);
    }
    return std::nullopt;
}

} // namespace corvane

#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>
#include <optional>

namespace corvane {

constexpr int ChannelSlots = 130; // channels 0 to 129
constexpr int ShownChannels = 78; // rows 0 to 77 of the window and the CSV

using Coefficients = std::array<double, 6>; // A0 to A5

// The fifth-order calibration polynomial at raw reading r. Each power comes from exact lower
// powers, so every power of a 16-bit reading is rounded once; the terms are added from the left.
inline double EvaluatePolynomial(const Coefficients& a, double r) {
    const double r2 = r * r;
    const double r3 = r2 * r;
    const double r4 = r2 * r2;
    const double r5 = r3 * r2;
    return a[0] + a[1] * r + a[2] * r2 + a[3] * r3 + a[4] * r4 + a[5] * r5;
}

// One row of the calibration file.
struct CalibRecord {
    QString Tag;
    qint16 Channel = 0;
    QString Name;
    double A0 = 0, A1 = 0, A2 = 0, A3 = 0, A4 = 0, A5 = 0;
    QString Unit;
    double LowLimit = 0;
    double HighLimit = 0;
    QString Description;

    Coefficients coefficients() const { return {A0, A1, A2, A3, A4, A5}; }
};

using CalibTable = std::array<CalibRecord, ChannelSlots>;

// The six coefficients of every channel, packed for computing values: the coefficients a
// store's frames were decoded with.
class Calibrator {
public:
    Calibrator() = default; // every channel reads 0
    explicit Calibrator(const CalibTable& calib) {
        for (std::size_t c = 0; c < coefficients_.size(); ++c)
            coefficients_[c] = calib[c].coefficients();
    }
    double value(int channel, double raw) const {
        return EvaluatePolynomial(coefficients_[std::size_t(channel)], raw);
    }

private:
    std::array<Coefficients, ChannelSlots> coefficients_{};
};

// A failed load: a stable number and a description that names the line and the problem.
struct CalibError {
    enum Number {
        CannotOpen = 1,
        EmptyFile = 2,
        EmptyLine = 3,
        TooFewFields = 4,
        NotANumber = 5,
        ChannelOutOfRange = 6,
        NulByte = 7,
        LineTooLong = 8,
        OutOfRange = 9,
    };
    int number = 0;
    QString description;
};

inline constexpr char CalibrationFileName[] = "CorvaneCoef.csv";

// Parses the calibration text into table, each line as it is read: UTF-8 when the line is valid
// UTF-8, Latin-1 otherwise. Rows are stored as they are read, so the rows before a failing line
// stay; reading stops at a line that begins with "NOTES", and at the first line that fails, so a
// file that is no calibration table (a binary, a huge file of zeros) is not read to its end.
std::optional<CalibError> ParseCalibration(QIODevice& in, CalibTable& table);
std::optional<CalibError> ParseCalibration(const QByteArray& bytes, CalibTable& table);

// Reads the calibration file at path into table. A file that cannot be opened is named as the
// user can act on it: the target of a link, and how to restore the installed table when that is
// what is missing.
std::optional<CalibError> ReadCalibrationFile(const QString& path, CalibTable& table);

// Where the installed calibration table lives, the file the user edits: PREFIX/etc/corvane-telemetry/
// CorvaneCoef.csv (/etc/... for the package).
inline constexpr char InstalledCalibrationTail[] = "/etc/corvane-telemetry/CorvaneCoef.csv";
// How to get back the installed calibration table at missing (the package's for /etc, an
// install's for any other prefix); empty for any other file.
QString CalibrationRestoreHint(const QString& missing);
// The installed table that the link beside an installed program points to, when path is where
// that link belongs (PREFIX/lib/corvane-telemetry/CorvaneCoef.csv, also under a folder of lib):
// PREFIX/etc/corvane-telemetry/CorvaneCoef.csv, or /etc/... for the prefix /usr. Nothing for any
// other path.
std::optional<QString> InstalledCalibrationFor(const QString& path);
// How to repair the link beside the program at path when it is gone (deleted, say): that the link
// is broken, where it points and how to make it again; empty when path is no such place or a
// link is there (the reason names where a link that leads nowhere points).
QString CalibrationLinkHint(const QString& path);

// The three-part text of the "Open Error" message box, joined by CR LF.
QString CalibrationErrorText(const CalibError& error);
inline constexpr char CalibrationErrorTitle[] = "Open Error";

} // namespace corvane

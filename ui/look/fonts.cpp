#include "fonts.h"

#include "text_fit.h"
#include "text_forms.h"

#include <QDateTime>
#include <QLineEdit>

namespace corvane::fonts {

namespace {

constexpr int TimeBoxPixels = Pixels(13.5);
constexpr int SmallestTimeBoxPixels = Pixels(9);
constexpr int NarrowestStretch = 75;

} // namespace

QFont Make(int pixels, int stretch, bool bold) {
    QFont font{QString::fromLatin1(Family)};
    font.setPixelSize(pixels);
    font.setStretch(stretch);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QFont Plain() {
    return Make(Pixels(8.25));
}

QFont Caption(double points) {
    return Make(Pixels(points), 100, true);
}

// Eight digits at 70 % of the normal width take 40 of the 42 pixels a value box gives its text.
QFont ValueBox() {
    return Make(Pixels(8.25), 70);
}

QFont StatusLine() {
    return Make(Pixels(9));
}

// The title's label reaches under the picture: at 85 % the title ends 19 pixels before it.
QFont Title() {
    return Make(Pixels(13.5), 85);
}

// "Homepage:" takes 56 of its 57 pixels at 85 % of the normal width.
QFont AboutText(bool bold) {
    return Make(Pixels(8.25), 85, bold);
}

QList<QFont> TimeBoxCandidates() {
    QList<QFont> candidates;
    for (int stretch = 100; stretch >= NarrowestStretch; stretch -= 5)
        candidates << Make(TimeBoxPixels, stretch);
    for (int pixels = TimeBoxPixels - 1; pixels >= SmallestTimeBoxPixels; --pixels)
        candidates << Make(pixels, NarrowestStretch);
    return candidates;
}

QStringList MonthTexts(const TextForms& forms) {
    QStringList texts;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime time(QDate(2009, month, 28), QTime(8, 58, 58), Qt::UTC);
        texts << forms.satelliteTime(std::uint32_t(time.toSecsSinceEpoch()));
    }
    return texts;
}

QFont TimeBox(const QLineEdit* box, const TextForms& forms) {
    return FirstFittingFont(TimeBoxCandidates(), MonthTexts(forms), TextRoom(box), TextRoomHeight(box));
}

// Digits are all as wide as one another in the family; the widest eight-character values are
// eight digits (the locale's own, Arabic-Indic in Persian), and a sign or a decimal separator in
// place of one.
QStringList WidestValues(const TextForms& forms) {
    const QString point = QString::fromStdString(forms.decimalPoint());
    const QString eight = QString::fromStdString(forms.digits().digit(8));
    const auto digits = [&](int n) { return eight.repeated(n); };
    return {digits(8), QStringLiteral("-") + digits(7), digits(5) + point + digits(2),
            QStringLiteral("-") + digits(4) + point + digits(2)};
}

} // namespace corvane::fonts

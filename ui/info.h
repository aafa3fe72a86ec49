#pragma once

#include <QDialog>

class QLabel;

namespace corvane {

// The about box: title, credit and call sign, version line, homepage and e-mail (plain text),
// a picture, and an OK button; Escape closes it too. It does not block the main window.
class Info final : public QDialog {
    Q_OBJECT

public:
    explicit Info(QWidget* parent = nullptr);

    // "Version 1.4.1    (September 12, 2009)"
    static QString VersionLine();

private:
    QLabel* label(const char* name, const QString& text);
};

} // namespace corvane

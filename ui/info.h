#pragma once

#include <QWidget>

class QLabel;
class QGroupBox;

namespace corvane {

// The about box: title, credit and call sign, version line, homepage and e-mail (plain text),
// and a picture. It does not block the main window.
class Info : public QWidget {
    Q_OBJECT
public:
    explicit Info(QWidget* parent = nullptr);

    // "Version 1.4.1    (September 12, 2009)"
    static QString VersionLine();

private:
    QLabel* label(const char* name, const QString& text, int x, int y, int width, int height,
                  QWidget* parent = nullptr);
};

} // namespace corvane

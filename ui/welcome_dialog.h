#pragma once

#include <QDialog>

namespace corvane {

// What the user chose in the welcome.
enum class WelcomeChoice { Close, OpenSample, SetStation, ChooseArchive };

// The welcome a new station gets at its first start (no station set), and from Settings >
// Welcome... later: it offers the sample pass, the station's settings and the archive.
class WelcomeDialog {
public:
    virtual ~WelcomeDialog() = default;
    virtual WelcomeChoice ask(QWidget* parent) = 0;
};

// The dialog itself: a few lines on what the program does and a button for each first step
// (WelcomeOpenSample, WelcomeSetStation, WelcomeChooseArchive), Close for none.
class QtWelcomeDialog final : public WelcomeDialog {
public:
    WelcomeChoice ask(QWidget* parent) override;
};

} // namespace corvane

/*
 * Builds the welcome dialog in code and runs it modally, returning which first step was clicked.
 * Each step is a button with a note under it; clicking a button records its choice and accepts the
 * dialog. Closing the dialog any other way returns Close.
 */
#include "welcome_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr char Greeting[] =
    "<p><b>Welcome to the Corvane Telemetry Decoder.</b></p>"
    "<p>It reads the satellite's telemetry from KISS logs, recorded passes and a TNC, shows one "
    "frame at a time with its 78 values and charts any channel over the whole log.</p>"
    "<p>A first step, if you like:</p>";

} // namespace

WelcomeChoice QtWelcomeDialog::ask(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("WelcomeDialog"));
    dialog.setWindowTitle(QStringLiteral("Welcome"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QLatin1String(Greeting));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 56);
    layout->addWidget(text);
    // Stays Close unless a step button is clicked, so the Close button, Escape or the window's
    // close box all answer Close.
    WelcomeChoice choice = WelcomeChoice::Close;
    const auto step = [&](const char* name, const QString& caption, const QString& note,
                          WelcomeChoice chosen) {
        auto* button = new QPushButton(caption);
        button->setObjectName(QLatin1String(name));
        auto* explained = new QLabel(note);
        explained->setWordWrap(true);
        explained->setBuddy(button);
        layout->addWidget(button);
        layout->addWidget(explained);
        // Capturing dialog and choice by reference is fine here because exec runs within this
        // function, so both are still alive whenever a click arrives.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &choice, chosen] {
            choice = chosen;
            dialog.accept();
        });
        return button;
    };
    QPushButton* sample =
        step("WelcomeOpenSample", QStringLiteral("Open the &Sample Pass"),
             QStringLiteral("A pass of 150 frames: see the values, the chart and the limits."),
             WelcomeChoice::OpenSample);
    step("WelcomeSetStation", QStringLiteral("Set the S&tation..."),
         QStringLiteral("Your call sign and position, to share what you receive with the satellite team."),
         WelcomeChoice::SetStation);
    step("WelcomeChooseArchive", QStringLiteral("Choose the &Archive..."),
         QStringLiteral("The file that keeps every frame you receive or import, across passes."),
         WelcomeChoice::ChooseArchive);
    auto* later = new QLabel(QStringLiteral("Settings > Welcome... brings this back; Settings > Station and "
                                            "Sharing... and Archive File... are there too."));
    later->setWordWrap(true);
    // Half a line of space sets the hint about the Settings menu apart from the step buttons.
    layout->addSpacing(later->fontMetrics().height() / 2);
    layout->addWidget(later);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Making the sample button the default and giving it focus means Enter opens the sample pass.
    sample->setDefault(true);
    sample->setFocus();
    dialog.exec();
    return choice;
}

} // namespace corvane

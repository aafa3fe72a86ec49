#include "form1.h"
#include "locale_environment.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The settings both programs share: ~/.config/corvane-telemetry/corvane-telemetry.conf
    QCoreApplication::setOrganizationName(QStringLiteral("corvane-telemetry"));
    QCoreApplication::setApplicationName(QStringLiteral("corvane-telemetry"));
    using corvane::LocaleCategory;
    const QLocale numbers = corvane::LocaleFromEnvironment(LocaleCategory::Numbers);
    QLocale::setDefault(numbers); // the chart's numbers too
    corvane::Form1Setup setup{QCoreApplication::applicationDirPath()};
    setup.numberLocale = numbers;
    setup.dateLocale = corvane::LocaleFromEnvironment(LocaleCategory::Dates);
    setup.welcomeAtFirstStart = true;
    corvane::Form1 form(setup); // reads the calibration file
    form.show();
    // A log named on the command line opens once the window is up, as if chosen in File > Open.
    if (const QStringList args = app.arguments(); args.size() > 1)
        QTimer::singleShot(0, &form, [&form, log = args.at(1)] { form.openLogFile(log); });
    return app.exec();
}

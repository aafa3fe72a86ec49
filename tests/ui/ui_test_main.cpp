#include "isolated_settings.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The window tests need no screen: an offscreen one of 1920 x 1200 pixels, unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CORVANE_TEST_SCREENS "/desktop.json");
    // The window's settings and archive are the tests' own, never the user's.
    const corvane::testing::IsolatedSettings isolated;
    QApplication app(argc, argv);
    // Values and times are checked in US English forms: "." as decimal separator, English months.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

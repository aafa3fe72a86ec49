#include "isolated_settings.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // corvane-decode reads the settings it shares with the window: the tests' own, never the user's.
    const corvane::testing::IsolatedSettings isolated;
    QCoreApplication app(argc, argv);
    // Tests that depend on a locale name it; everything else runs under a fixed one.
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

# Precompiled headers. Most of a test file's compile time went to parsing GoogleTest's and Qt's
# headers again for every source file; a precompiled header parses them once per build. Only
# headers of libraries go in, never the project's own: these change while one works, and a
# change to one would rebuild every object of the target.

# What nearly every test without the window includes. The core's, the archive's, sharing's and
# the recordings' tests are built with the same flags and Qt modules, so they share one
# precompiled header (g++ takes a precompiled header only where the flags and macro definitions
# it saw match; -Winvalid-pch, which CMake adds, says when not).
set(CORVANE_TEST_HEADERS
    <gtest/gtest.h>
    <QTest>
    <QSignalSpy>
    <QCoreApplication>
    <QByteArray>
    <QString>
    <QDateTime>
    <QDir>
    <QFile>
    <QFileInfo>
    <QTemporaryDir>
    <QProcess>
    <QSqlDatabase>
    <QSqlQuery>
    <QTcpServer>
    <QTcpSocket>
    <functional>
    <string>
    <vector>)

# The window's tests: the same and the widgets and chart classes they drive.
set(CORVANE_WINDOW_TEST_HEADERS
    ${CORVANE_TEST_HEADERS}
    <QApplication>
    <QAction>
    <QChart>
    <QChartView>
    <QLabel>
    <QLineEdit>
    <QLineSeries>
    <QMenu>
    <QMenuBar>
    <QRadioButton>
    <QScrollBar>
    <QStatusBar>
    <QWidget>)

# The window's library: Qt's widget classes its dialogs and parts are made of.
set(CORVANE_WINDOW_HEADERS
    <QAction>
    <QDateTime>
    <QDialog>
    <QDialogButtonBox>
    <QDir>
    <QFileInfo>
    <QFormLayout>
    <QGridLayout>
    <QGroupBox>
    <QHBoxLayout>
    <QLabel>
    <QLineEdit>
    <QPainter>
    <QPushButton>
    <QSettings>
    <QString>
    <QTimer>
    <QVBoxLayout>
    <QWidget>
    <functional>
    <memory>
    <optional>
    <vector>)

# ccache caches an object built with a precompiled header only with these sloppiness settings
# (it cannot see which macros the header's users define, nor whether __DATE__ or __TIME__ are in
# it, and the header is always newer than the compile that follows it). Set for the targets that
# use one, through the launcher's environment, so a developer's ccache needs no configuration.
function(corvane_ccache_for_pch target)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    set_property(
      TARGET ${target}
      PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
               CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${launcher})
  endif()
endfunction()

# Gives TARGET a precompiled header of the headers after it.
function(corvane_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  corvane_ccache_for_pch(${target})
endfunction()

# Builds TARGET with the precompiled header of FROM (same flags, same Qt modules).
function(corvane_reuse_precompiled_headers target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
  corvane_ccache_for_pch(${target})
endfunction()

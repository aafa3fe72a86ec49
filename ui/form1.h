#pragma once

#include "load_log.h"
#include "module1.h"
#include "text_forms.h"
#include "tnc_link.h"
#include "window_ops.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace corvane {

class ChannelRows;
class CriticalMessageBox;
class FileDialog;
class FrameDisplay;
class HistoryChart;
class Info;
class ListenDialog;
class LiveView;
class LoadingState;

// What the main window takes from outside.
struct Form1Setup {
    QString programFolder;                                  // the folder that holds the calibration file
    FileDialog* fileDialog = nullptr;                       // not owned; none: the toolkit's dialog
    CriticalMessageBox* messageBox = nullptr;               // not owned; none: the toolkit's message box
    int eventIntervalMs = DefaultProgressIntervalMs;        // how often a load lets window events run
    std::function<std::optional<qint64>()> availableMemory; // none: the system's figure
    QLocale numberLocale;                                   // values; the default locale unless given
    QLocale dateLocale;                                     // satellite and CSV times
    ListenDialog* listenDialog = nullptr;                   // not owned; none: the toolkit's dialog
    LinkTiming linkTiming = {};                             // how long a link to a TNC waits to try again
};

// The main window: menus, the 78 channel rows, the satellite time, the status line, the frame
// counter and navigator, and the history chart. It builds the controls, wires the menus to
// the parts that do the work (the frame display, the loading state, the live view of a TNC)
// and is the core's WindowOps.
class Form1 final : public QMainWindow, private WindowOps {
    Q_OBJECT

public:
    // Builds the window and runs its load action (the calibration file is read), so that a
    // calibration error is reported before the window is first shown.
    explicit Form1(const Form1Setup& setup);
    explicit Form1(const QString& programFolder) : Form1(Form1Setup{programFolder}) {}
    ~Form1() override;

    const Module1& module() const { return module_; }
    Info* infoBox() const; // the about box while it is open
    bool isLoading() const;

    // File > Open with the dialog's answer (empty: cancelled): the calibration is read again
    // and, for a path, the log is decoded and shown.
    void openLogFile(const QString& path);
    // Reads and decodes the log, writes its CSV and shows frame 1 with channel 0 selected.
    void DecodeLog(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout
    void buildMenus();
    void buildTelemetryFrame(QWidget* client);
    void buildChartFrame(QWidget* client);
    void buildStatusLine(QWidget* client);
    void fixSizeAndCentre();

    // Menu actions
    void openLog();
    void writeTlmFile();
    void showInfo();
    void exitProgram();

    void showLoadResult(const QString& path, LoadResult& result);
    QStringList channelNames() const;

    // WindowOps
    void showCritical(const QString& title, const QString& text) override;
    void relabelRows(const CalibTable& calib) override;

    Module1 module_;
    const QString programFolder_;
    const int eventIntervalMs_;
    const std::function<std::optional<qint64>()> availableMemory_;
    std::unique_ptr<FileDialog> ownFileDialog_;
    std::unique_ptr<CriticalMessageBox> ownMessageBox_;
    FileDialog* CommonDialog1 = nullptr;
    CriticalMessageBox* messageBox_ = nullptr;
    const TextForms forms_; // values and times in the user's number and date locales
    QPointer<Info> info_;   // the about box while it is open

    QMenu* MnuFile = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MenuFileListen = nullptr;
    QAction* MenuFileStopListening = nullptr;
    QAction* MenuFileExit = nullptr;
    QMenu* MnuSettings = nullptr;
    QAction* WriteTLMFile = nullptr;
    QMenu* MnuLimits = nullptr;
    QAction* MnuCheckLimits = nullptr;
    QAction* MnuInfo = nullptr;

    QGroupBox* ROM = nullptr;
    ChannelRows* rows_ = nullptr; // Option1(i), Label1(i), Text1(i), Label2(i)
    QLineEdit* Text5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::unique_ptr<HistoryChart> chart_; // MSChart1
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;

    FrameDisplay* display_ = nullptr;
    LoadingState* loading_ = nullptr;
    std::unique_ptr<LiveView> live_; // listening to a TNC; goes first, while all it uses is there
};

} // namespace corvane

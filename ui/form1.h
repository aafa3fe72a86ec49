#pragma once

#include "archive_menu.h"
#include "load_log.h"
#include "module1.h"
#include "text_forms.h"
#include "tnc_link.h"
#include "uploader.h"
#include "window_ops.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QMenu;

namespace corvane {

class ChartFrame;
class CriticalMessageBox;
class ExportDialog;
class FileDialog;
class FrameList;
class FrameNavigator;
class FrameView;
class HistoryChart;
class Info;
class ListenDialog;
class RecordingDialog;
struct RecordingChoice;
struct RecordingLogResult;
class SharingDialog;
class SharingHost;
struct ListenChoice;
struct RecordingOpening;
class LiveIndicator;
class LiveView;
class LogModel;
struct JobLanes;
class StatusLine;
class WelcomeDialog;
class WindowSettings;

// What the main window takes from outside.
struct Form1Setup {
    QString programFolder;                                  // the folder that holds the calibration file
    FileDialog* fileDialog = nullptr;                       // not owned; none: the toolkit's dialogs
    CriticalMessageBox* messageBox = nullptr;               // not owned; none: the toolkit's message box
    int eventIntervalMs = DefaultProgressIntervalMs;        // how often a load reports its progress
    std::function<std::optional<qint64>()> availableMemory; // none: the system's figure
    QLocale numberLocale;                                   // values; the default locale unless given
    QLocale dateLocale;                                     // satellite and CSV times
    ListenDialog* listenDialog = nullptr;                   // not owned; none: the toolkit's dialog
    LinkTiming linkTiming = {};                             // how long a link to a TNC waits to try again
    QString settingsFile;                                   // empty: the user's settings of the program
    int noKissAfterMs = 30000;            // bytes from a TNC without a KISS frame for this long: a wrong port
    ExportDialog* exportDialog = nullptr; // not owned; none: the toolkit's dialog
    SharingDialog* sharingDialog = nullptr; // not owned; none: the toolkit's dialog
    UploaderOptions sharing = {};           // how the window's sharing sends (tests: quicker)
    // The welcome at the first start of a station (no station set); off unless asked for.
    bool welcomeAtFirstStart = false;
    WelcomeDialog* welcomeDialog = nullptr; // not owned; none: the toolkit's dialog
};

// The main window: menus, the frame on screen (the 78 channel rows and the satellite time), the
// chart of the selected channel, and the status bar with the status line, the word on listening,
// the frame counter and the navigator. It composes those parts, wires them together by signals,
// runs its long jobs in lanes (JobLanes) and is the core's WindowOps. It opens at its designed size
// where the screen takes it, otherwise at the largest the screen's free area allows; it can be
// resized and maximised: room beyond the designed size goes to the chart, and below it the
// channel rows scroll.
class Form1 final : public QMainWindow, private WindowOps, private ArchiveHost {
    Q_OBJECT

public:
    // The designed size of the area below the menu bar (8 + 793 + 8 by 825 pixels).
    static constexpr QSize DesignedClientSize{809, 825};

    // Builds the window and runs its load action (the calibration file is read), so that a
    // calibration error is reported before the window is first shown.
    explicit Form1(const Form1Setup& setup);
    explicit Form1(const QString& programFolder) : Form1(Form1Setup{programFolder}) {}
    ~Form1() override;

    const Module1& module() const;
    Info* infoBox() const; // the about box while it is open
    // A job of the window is under way in one of its lanes (a load, the opening of a recording,
    // work on the archive or queueing frames to share), or the archive shown is being read.
    bool isLoading() const;
    bool isListening() const;

    // File > Open with the dialog's answer (empty: cancelled): the calibration is read again
    // and, for a path, the log is read on the worker, its CSV written and the log shown.
    void openLogFile(const QString& path);
    // File > Listen to TNC... with the dialog's answer.
    void listenTo(const ListenChoice& choice);

    // The size the window opens at on a screen whose free area is available (outer size, frame
    // included): the designed size where it fits, otherwise as much of it as fits.
    QSize openingSize(const QSize& available) const;

signals:
    // A load started by the window has ended, however it ended.
    void loadFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Building
    void buildMenus();
    void buildKeys();
    QWidget* buildClient();
    void buildStatusBar();
    void buildFrameList();
    void wireParts();
    void placeOnScreen();

    // Menu actions
    void openLog();
    void listen();
    void openRecording();
    void decodeRecording(RecordingDialog* dialog, const RecordingChoice& choice);
    void recordingDecoded(RecordingLogResult& result);
    void stopListening();
    void writeTlmFile();
    void showInfo();
    // Settings > Welcome..., and at the first start of a station.
    void showWelcome();
    void welcomeIfNew();
    void openSamplePass();
    void exitProgram();

    // The log on screen
    void DecodeLog(const QString& path);
    void showLoadResult(const QString& path, LoadResult& result);
    void recordingOpened(const ListenChoice& choice, RecordingOpening& opened);
    void showLoaded(const QString& path, const LoadResult& result);
    void archiveFailed(const QString& message);
    void showNewLog(bool atLastFrame, bool byTime = false);
    void showFrame(int frame);
    void chartChannels();
    void markFrame(int frame);
    void timeChosen(std::uint32_t time);
    void framesArrived();
    void listeningChanged(bool listening);
    void showProgress(const LoadProgress& progress);
    void wireLanes();
    void critical(const QString& title, const QString& text);

    // WindowOps
    void showCritical(const QString& title, const QString& text) override;
    void showCalibrationError(const CalibError& error, const QString& path) override;
    void relabelRows(const CalibTable& calib) override;

    // ArchiveHost
    QWidget* dialogParent() override { return this; }
    bool reloadCalibration() override;
    QString calibrationPath() const override;
    const TextForms& textForms() const override { return forms_; }
    void showArchive(const QString& path, ArchiveOpening& opening) override;
    void setStatus(const QString& text, const QString& detail = QString()) override;

    LogModel* model_ = nullptr; // what the window shows
    const QString programFolder_;
    const int progressIntervalMs_;
    const std::function<std::optional<qint64>()> availableMemory_;
    std::unique_ptr<FileDialog> ownFileDialog_;
    std::unique_ptr<CriticalMessageBox> ownMessageBox_;
    std::unique_ptr<ListenDialog> ownListenDialog_;
    std::unique_ptr<ExportDialog> ownExportDialog_;
    std::unique_ptr<SharingDialog> ownSharingDialog_;
    std::unique_ptr<WelcomeDialog> ownWelcomeDialog_;
    FileDialog* CommonDialog1 = nullptr;
    CriticalMessageBox* messageBox_ = nullptr;
    ListenDialog* listenDialog_ = nullptr;
    ExportDialog* exportDialog_ = nullptr;
    SharingDialog* sharingDialog_ = nullptr;
    WelcomeDialog* welcomeDialog_ = nullptr;
    const UploaderOptions sharingOptions_;
    const TextForms forms_; // values and times in the user's number and date locales
    std::unique_ptr<WindowSettings> settings_;
    QPointer<Info> info_; // the about box while it is open
    bool placed_ = false; // fitted to the screen once it was shown with its frame

    QMenu* MnuFile = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MenuFileListen = nullptr;
    QAction* MenuFileStopListening = nullptr;
    QAction* MenuFileExit = nullptr;
    QMenu* MnuArchive = nullptr;
    ArchiveMenu* archive_ = nullptr;
    SharingHost* sharing_ = nullptr;
    QMenu* MnuSettings = nullptr;
    QAction* WriteTLMFile = nullptr;
    QMenu* MnuLimits = nullptr;
    QAction* MnuCheckLimits = nullptr;
    QMenu* MnuView = nullptr;
    QMenu* MnuStationSettings = nullptr; // Settings: the station, the archive, the welcome
    QAction* MenuViewFrameList = nullptr;
    QAction* MnuInfo = nullptr;

    QFrame* Line1 = nullptr;
    FrameView* frameView_ = nullptr;   // ROM: the channel rows and Text5
    ChartFrame* chartFrame_ = nullptr; // Frame1 with MSChart1
    StatusLine* Text4 = nullptr;
    LiveIndicator* liveStatus_ = nullptr;
    FrameNavigator* navigator_ = nullptr; // Text2 and HScroll1
    FrameList* frameList_ = nullptr;      // in the dock FrameListDock, hidden until asked for

    std::unique_ptr<JobLanes> lanes_;
    std::unique_ptr<LiveView> live_; // goes first, while all it uses is there
};

} // namespace corvane

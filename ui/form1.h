#pragma once

#include "decode_log.h"
#include "module1.h"
#include "text_forms.h"
#include "window_ops.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace corvane {

class ChannelRows;
class CriticalMessageBox;
class FileDialog;
class HistoryChart;
class Info;

// What the main window takes from outside.
struct Form1Setup {
    QString programFolder;                        // the folder that holds the calibration file
    FileDialog* fileDialog = nullptr;             // not owned; none: the toolkit's dialog
    CriticalMessageBox* messageBox = nullptr;     // not owned; none: the toolkit's message box
    int eventIntervalMs = DefaultEventIntervalMs; // how often a load lets window events run
};

// The application icon: a small satellite with two solar panels.
QIcon ApplicationIcon();

// The main window: menus, the 78 channel rows, the satellite time, the status line, the frame
// counter and navigator, and the history chart. Its event actions are short and leave the work
// to the decoding core, which reaches the window through WindowOps.
class Form1 final : public QMainWindow, private WindowOps {
    Q_OBJECT

public:
    // Builds the window and runs its load action (the calibration file is read), so that a
    // calibration error is reported before the window is first shown.
    explicit Form1(const Form1Setup& setup);
    explicit Form1(const QString& programFolder) : Form1(Form1Setup{programFolder}) {}
    ~Form1() override;

    const Module1& module() const { return m_; }
    Info* infoBox() const; // the about box while it is open
    bool isLoading() const { return loading_; }

    // File > Open with the dialog's answer: path becomes InputPath (empty: cancelled), the
    // calibration is read again and, for a path, the log is decoded and shown.
    void openLogFile(const QString& path);

    // Reads and decodes the log, writes its CSV and shows frame 1 with channel 0 selected.
    void DecodeLog(const QString& path);
    // Highlights channel's value box, charts it and applies the limit check.
    void SelectChannel(int channel);
    // With Limits > Check Limits on, paints every value box green or red against its limits.
    void CheckLimits();
    // Shows frame n (1 to FrameCount): its satellite time and 78 values.
    void ShowFrame(int frame);
    // Captions the chart frame with the channel's name and unit and charts it over all frames.
    void ShowChannelChart(int channel);

public slots:
    void writeTlmFile();
    void showInfo();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void openLog();
    void exitProgram();
    void checkLimitsClicked(bool checked);
    void navigatorChanged(int value);

private:
    // Layout
    void buildMenus();
    void buildTelemetryFrame(QWidget* client);
    void buildChartFrame(QWidget* client);
    void buildStatusLine(QWidget* client);
    void fixSizeAndCentre();

    // The open road
    void setLoading(bool loading);
    void showLog();
    void showPreviousLog();
    QString counterText(int frame) const;

    // WindowOps
    void showCritical(const QString& title, const QString& text) override;
    void relabelRows(const CalibTable& calib) override;
    void markRows(RowMark mark) override;
    void applyRowMark();
    bool letEventsRun(qint64 bytesDone, qint64 bytesTotal) override;
    QString programFolder() const override;
    QString channelName(int channel) const override;

    Module1 m_;
    const QString programFolder_;
    const int eventIntervalMs_;
    std::unique_ptr<FileDialog> ownFileDialog_;
    std::unique_ptr<CriticalMessageBox> ownMessageBox_;
    FileDialog* CommonDialog1 = nullptr;
    CriticalMessageBox* messageBox_ = nullptr;
    const TextForms forms_; // the text forms of the locale in force when the window was built
    bool loading_ = false;
    bool exiting_ = false;
    QString progressText_;               // "Reading <log>" or "Writing <csv>", with the share done after it
    QString shownPath_;                  // the log whose frames the store holds
    QPointer<Info> info_;                // the about box while it is open
    std::optional<RowMark> pendingMark_; // decoded, not yet shown on the rows

    QMenu* MnuFile = nullptr;
    QAction* MenuFileOpen = nullptr;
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
};

} // namespace corvane

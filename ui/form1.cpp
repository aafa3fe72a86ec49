#include "form1.h"

#include "app_icon.h"
#include "channel_rows.h"
#include "colours.h"
#include "file_dialog.h"
#include "fixed_boxes.h"
#include "fonts.h"
#include "frame_display.h"
#include "history_chart.h"
#include "info.h"
#include "live_view.h"
#include "loading_state.h"
#include "message_box.h"
#include "navigator.h"
#include "plain_frame.h"
#include "text_fit.h"
#include "tlm_writer.h"
#include "twips.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>

namespace corvane {

namespace {

// The client area below the menu bar holds every control with an even margin around them:
// the frames start at 120 twips, the status line ends at 11880 + 375.
constexpr int ClientWidth = Px(120 + 11895 + 120);
constexpr int ClientHeight = Px(11880 + 375 + 120);

constexpr char LogFilters[] = "Log Files (*.kss);;Text Files (*.txt);;All Files (*.*)";
constexpr char ReadErrorTitle[] = "Open Error";
constexpr char WriteErrorTitle[] = "Write Error";

// The status line after a load: the log first, then what it held.
QString LoadSummary(const QString& path, const LoadResult& result) {
    const qint64 stored = result.stats.stored;
    QString held = stored == 0   ? QStringLiteral("no telemetry frame in this log")
                   : stored == 1 ? QStringLiteral("1 telemetry frame")
                                 : QStringLiteral("%1 telemetry frames").arg(stored);
    if (result.status == LoadResult::CannotWrite) held += QStringLiteral("; the CSV file was not written");
    return QStringLiteral("%1  (%2)").arg(path, held);
}

} // namespace

Form1::Form1(const Form1Setup& setup)
    : programFolder_(setup.programFolder), eventIntervalMs_(setup.eventIntervalMs),
      availableMemory_(setup.availableMemory), CommonDialog1(setup.fileDialog), messageBox_(setup.messageBox),
      forms_(setup.numberLocale, setup.dateLocale) {
    if (!CommonDialog1) {
        ownFileDialog_ = std::make_unique<QtFileDialog>();
        CommonDialog1 = ownFileDialog_.get();
    }
    if (!messageBox_) {
        ownMessageBox_ = std::make_unique<QtCriticalMessageBox>();
        messageBox_ = ownMessageBox_.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Corvane Telemetry Decoder"));
    setWindowIcon(ApplicationIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colours::Window);
    setPalette(palette);

    buildMenus();
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    auto* line1 = new QFrame(client);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    line1->setGeometry(0, 0, Px(13560), 2);
    buildTelemetryFrame(client);
    buildChartFrame(client);
    buildStatusLine(client);
    setCentralWidget(client);
    fixSizeAndCentre();

    display_ = new FrameDisplay(module_, forms_,
                                {rows_, Text5, Text2, HScroll1, Frame1, chart_.get(), MnuCheckLimits}, this);
    connect(rows_, &ChannelRows::radioClicked, display_, &FrameDisplay::SelectChannel);
    connect(MnuCheckLimits, &QAction::triggered, display_, &FrameDisplay::checkLimitsClicked);
    connect(chart_.get(), &HistoryChart::frameChosen, HScroll1, &QScrollBar::setValue);
    loading_ = new LoadingState(Text4, this);
    connect(loading_, &LoadingState::loadingChanged, this, [this](bool loading) {
        for (QAction* action : {MenuFileOpen, MenuFileListen, WriteTLMFile, MnuCheckLimits})
            action->setEnabled(!loading);
        display_->setInteractive(!loading);
    });
    live_ = std::make_unique<LiveView>(LiveView::Setup{module_, *this, forms_, display_, rows_, Text4,
                                                       loading_, this, setup.listenDialog, programFolder_,
                                                       setup.linkTiming, eventIntervalMs_});
    connect(live_.get(), &LiveView::listeningChanged, MenuFileStopListening, &QAction::setEnabled);

    LoadCalibration(module_, *this,
                    CalibrationPath(programFolder_)); // the load action: before the window shows
}

Form1::~Form1() = default;

Info* Form1::infoBox() const {
    return info_;
}

bool Form1::isLoading() const {
    return loading_->isLoading();
}

void Form1::buildMenus() {
    MnuFile = menuBar()->addMenu(QStringLiteral("File"));
    MnuFile->setObjectName(QStringLiteral("MnuFile"));
    MenuFileOpen = MnuFile->addAction(QStringLiteral("Open"), this, &Form1::openLog);
    MenuFileOpen->setObjectName(QStringLiteral("MenuFileOpen"));
    MenuFileListen =
        MnuFile->addAction(QStringLiteral("Listen to TNC..."), this, [this] { live_->listen(); });
    MenuFileListen->setObjectName(QStringLiteral("MenuFileListen"));
    MenuFileStopListening =
        MnuFile->addAction(QStringLiteral("Stop Listening"), this, [this] { live_->stop(); });
    MenuFileStopListening->setObjectName(QStringLiteral("MenuFileStopListening"));
    MenuFileStopListening->setEnabled(false);
    MenuFileExit = MnuFile->addAction(QStringLiteral("Exit"), this, &Form1::exitProgram);
    MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));

    MnuSettings = menuBar()->addMenu(QStringLiteral("TLM File"));
    MnuSettings->setObjectName(QStringLiteral("MnuSettings"));
    WriteTLMFile = MnuSettings->addAction(QStringLiteral("Write TLM File"), this, &Form1::writeTlmFile);
    WriteTLMFile->setObjectName(QStringLiteral("WriteTLMFile"));

    MnuLimits = menuBar()->addMenu(QStringLiteral("Limits"));
    MnuLimits->setObjectName(QStringLiteral("MnuLimits"));
    MnuCheckLimits = MnuLimits->addAction(QStringLiteral("Check Limits"));
    MnuCheckLimits->setObjectName(QStringLiteral("MnuCheckLimits"));
    MnuCheckLimits->setCheckable(true);

    // The menu bar's own command, without a menu below it.
    MnuInfo = menuBar()->addAction(QStringLiteral("Info"), this, &Form1::showInfo);
    MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
}

void Form1::buildTelemetryFrame(QWidget* client) {
    ROM = new QGroupBox(QStringLiteral("Telemetry"), client);
    ROM->setObjectName(QStringLiteral("ROM"));
    ROM->setGeometry(TwipRect(120, 120, 11895, 7095));
    ROM->setFont(fonts::Caption(8.25));
    KeepWindowColourInside(ROM);
    // The rows sit on a transparent sheet over the whole frame, in the normal font.
    auto* sheet = new QWidget(ROM);
    sheet->setGeometry(ROM->rect());
    sheet->setFont(fonts::Plain());
    rows_ = new ChannelRows(sheet);
    Text5 = MakeTimeBox(sheet, forms_);
}

void Form1::buildChartFrame(QWidget* client) {
    Frame1 = new QGroupBox(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipRect(120, 7320, 11895, 4455));
    Frame1->setFont(fonts::Caption(9.75));
    KeepWindowColourInside(Frame1);
    chart_ = std::make_unique<HistoryChart>(Frame1, TwipRect(120, 240, 11655, 4095));
    chart_->view()->setFont(fonts::Plain());
    chart_->setTextForms(&forms_);
    connect(chart_.get(), &HistoryChart::saveFailed, this,
            [this](const QString& text) { showCritical(QLatin1String(WriteErrorTitle), text); });
}

void Form1::buildStatusLine(QWidget* client) {
    Text4 = MakeStatusLine(client);
    Text2 = MakeCounter(client);
    HScroll1 = new Navigator(client); // arrows and track step by 1; keys move it too
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(TwipRect(10680, 11880, 1335, 375));
    HScroll1->setRange(1, 1);
    HScroll1->setValue(1);
    HScroll1->setEnabled(false);
}

void Form1::fixSizeAndCentre() {
    layout()->setSizeConstraint(QLayout::SetFixedSize); // menu bar plus client area, not resizable
    layout()->activate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// File > Open: the dialog, then the log it names.
void Form1::openLog() {
    if (isLoading()) return;
    live_->stop(); // the recording is complete before another log is chosen
    const QString filters = QLatin1String(LogFilters);
    openLogFile(CommonDialog1->getOpenFileName(this, QStringLiteral("Open"), filters, FirstFilter(filters)));
}

void Form1::openLogFile(const QString& path) {
    if (isLoading()) return;
    live_->stop();
    LoadCalibration(module_, *this, CalibrationPath(programFolder_)); // edits count from the next log on
    Text4->setText(path);
    Text4->setToolTip(QString());
    if (!path.isEmpty()) DecodeLog(path);
}

void Form1::DecodeLog(const QString& path) {
    if (isLoading()) return;
    LoadRequest request{path, channelNames(), Calibrator(module_.Calib)};
    request.availableMemory = availableMemory_;
    request.protectedFiles = {CalibrationInUse(CalibrationPath(programFolder_))};
    request.progressIntervalMs = eventIntervalMs_;
    request.progress = [this](const LoadProgress& progress) { return loading_->letEventsRun(progress); };
    LoadResult result = loading_->run([&] {
        rows_->clearValues();
        return LoadLogFile(forms_, request);
    });
    showLoadResult(path, result);
}

void Form1::showLoadResult(const QString& path, LoadResult& result) {
    switch (result.status) {
    case LoadResult::Stopped: // the program is ending
        return;
    case LoadResult::CannotRead: // the store still holds the log shown before
        Text4->setToolTip(QStringLiteral("%1  (could not be read)").arg(path));
        display_->showAgain();
        showCritical(QLatin1String(ReadErrorTitle), result.error);
        return;
    case LoadResult::Done:
    case LoadResult::CannotWrite:
        module_.Frames = std::move(result.frames);
        module_.FramesLog = path;
        display_->showNewLog();
        Text4->setText(path); // the log alone; what it held, in the tooltip
        Text4->setToolTip(LoadSummary(path, result));
        if (result.status == LoadResult::CannotWrite)
            showCritical(QLatin1String(WriteErrorTitle), result.error);
        return;
    }
}

QStringList Form1::channelNames() const {
    QStringList names;
    for (int c = 0; c < ChannelRows::Count; ++c)
        names << rows_->name(c);
    return names;
}

// TLM File > Write TLM File: the report of the frame on screen, copied from the window, beside
// the log whose frames are shown.
void Form1::writeTlmFile() {
    if (isLoading()) return;
    if (module_.FramesLog.isEmpty()) {
        Text4->setText(QStringLiteral("no input file"));
        return;
    }
    TlmContent content;
    content.time = Text5->text();
    for (int i = 0; i < ReportChannels; ++i) {
        const auto k = std::size_t(i);
        content.names[k] = rows_->name(i);
        content.values[k] = rows_->valueText(i);
        content.units[k] = rows_->unit(i);
    }
    Text4->setText(TlmStatus(WriteTlmFile(module_.FramesLog, content)));
}

void Form1::showInfo() {
    if (!info_) {
        info_ = new Info(this); // a window of its own; gone with the main window
        info_->setAttribute(Qt::WA_DeleteOnClose);
        info_->move(geometry().center() - info_->rect().center());
    }
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void Form1::exitProgram() {
    live_->stop(); // everything received is written
    loading_->stop();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    live_->stop();
    loading_->stop();
    event->accept();
    // Closing the main window ends the program: no other window stays open without it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->close();
}

// WindowOps: what the decoding core asks of the window.

void Form1::showCritical(const QString& title, const QString& text) {
    messageBox_->critical(this, title, text);
}

void Form1::relabelRows(const CalibTable& calib) {
    rows_->relabel(calib);
}

} // namespace corvane

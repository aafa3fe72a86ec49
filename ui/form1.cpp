/*
 * Builds the main window and connects its parts. A LogModel holds the log, the frame shown and the
 * chosen channels; a LiveView feeds frames heard from a TNC; job lanes run loading, archive work
 * and sharing in the background. The frame view, chart frame, frame list and status-bar navigator
 * show the model. The constructor fills each dialog the setup leaves null with a Qt one, then
 * builds the menus, client area, status bar, frame list and keys before wireParts, because the
 * connections need all of them. The destructor stops the lanes before any part is destroyed.
 */
#include "form1.h"
#include "observer_line.h"

#include "app_icon.h"
#include "chart_frame.h"
#include "colours.h"
#include "export_dialog.h"
#include "file_dialog.h"
#include "form1_texts.h"
#include "frame_list.h"
#include "frame_view.h"
#include "history_chart.h"
#include "info.h"
#include "job_lane.h"
#include "listen_dialog.h"
#include "live_indicator.h"
#include "live_view.h"
#include "log_model.h"
#include "menu_keys.h"
#include "message_box.h"
#include "navigator.h"
#include "sharing_dialog.h"
#include "sharing_host.h"
#include "shown_archive.h"
#include "status_line.h"
#include "tlm_writer.h"
#include "welcome_dialog.h"
#include "window_settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Around the frames: 8 pixels (120 twips) on the left and right; the "Telemetry" frame begins 8
// pixels below the top, the chart frame 7 below it, the status bar's row 7 below that.
constexpr int SideMargin = 8;
constexpr int FrameGap = 7;
constexpr QMargins StatusMargins(6, 4, 8, 6); // with the status bar's own 2, 3 and 2 pixels

// The application's style, except that Alt pressed and released alone opens the menu bar, as on
// every desktop.
class MenuBarStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning 1 for this hint is what lets a lone Alt press and release open the menu bar.
        // Every other hint goes to the base style.
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

Form1::Form1(const Form1Setup& setup)
    : programFolder_(setup.programFolder), progressIntervalMs_(setup.eventIntervalMs),
      availableMemory_(setup.availableMemory), CommonDialog1(setup.fileDialog), messageBox_(setup.messageBox),
      listenDialog_(setup.listenDialog), exportDialog_(setup.exportDialog),
      sharingDialog_(setup.sharingDialog), sharingOptions_(setup.sharing),
      forms_(setup.numberLocale, setup.dateLocale),
      settings_(std::make_unique<WindowSettings>(setup.settingsFile)) {
    // Each dialog the setup supplies may be null. The window then owns a Qt implementation in an
    // own*_ member and points at it, so the rest of the class uses the pointer alone and never
    // asks who owns it.
    if (!CommonDialog1) {
        ownFileDialog_ = std::make_unique<QtFileDialog>();
        CommonDialog1 = ownFileDialog_.get();
    }
    if (!messageBox_) {
        ownMessageBox_ = std::make_unique<QtCriticalMessageBox>();
        messageBox_ = ownMessageBox_.get();
    }
    if (!listenDialog_) {
        ownListenDialog_ = std::make_unique<QtListenDialog>();
        listenDialog_ = ownListenDialog_.get();
    }
    if (!exportDialog_) {
        ownExportDialog_ = std::make_unique<QtExportDialog>();
        exportDialog_ = ownExportDialog_.get();
    }
    if (!sharingDialog_) {
        ownSharingDialog_ = std::make_unique<QtSharingDialog>();
        sharingDialog_ = ownSharingDialog_.get();
    }
    welcomeDialog_ = setup.welcomeDialog;
    if (!welcomeDialog_) {
        ownWelcomeDialog_ = std::make_unique<QtWelcomeDialog>();
        welcomeDialog_ = ownWelcomeDialog_.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(texts::ProgramName));
    setWindowIcon(ApplicationIcon());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colours::Window);
    setPalette(palette);

    // lanes_ must exist before buildMenus, which hands lane references to ArchiveMenu and
    // SharingHost. model_ must exist before live_, which takes the model's core.
    lanes_ = std::make_unique<JobLanes>();
    model_ = new LogModel(forms_, this);
    live_ = std::make_unique<LiveView>(model_->core(), forms_, setup.linkTiming, setup.noKissAfterMs);
    buildMenus();
    setCentralWidget(buildClient());
    // buildStatusBar comes after buildMenus because it shows sharing_->statusWord(), and
    // buildFrameList also comes after buildMenus because it adds to MnuView.
    buildStatusBar();
    buildFrameList();
    buildKeys();
    wireParts();
    // The kept channels are restored after wireParts, so any signal the model sends for them
    // reaches the handlers connected there.
    model_->setKeptChannels(settings_->keptChannels());
    placeOnScreen();

    LoadCalibration(model_->core(), *this, calibrationPath()); // the load action: before the window shows
    // A zero-delay timer runs the welcome from the event loop, after the constructor has returned.
    if (setup.welcomeAtFirstStart) QTimer::singleShot(0, this, &Form1::welcomeIfNew);
}

const Module1& Form1::module() const {
    return model_->module();
}

Form1::~Form1() {
    lanes_->stopAndWait(); // a job may be using what the window shows
}

Info* Form1::infoBox() const {
    return info_;
}

bool Form1::isLoading() const {
    const ShownArchive* archive = model_->shownArchive();
    // A load counts as running while any lane runs a job or the archive on screen is still busy.
    return lanes_->anyRunning() || (archive && archive->busy());
}

bool Form1::isListening() const {
    return live_->isListening();
}

void Form1::buildMenus() {
    // The proxy style is built from the name of the application's current style. setStyle does not
    // take ownership, so the next line parents the style to the menu bar, which then deletes it.
    menuBar()->setStyle(new MenuBarStyle(QApplication::style()->name()));
    menuBar()->style()->setParent(menuBar());
    EnableMenuKeys(menuBar());
    MnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    MnuFile->setObjectName(QStringLiteral("MnuFile"));
    MenuFileOpen = MnuFile->addAction(QStringLiteral("&Open..."), this, &Form1::openLog);
    MenuFileOpen->setObjectName(QStringLiteral("MenuFileOpen"));
    MenuFileOpen->setShortcut(QKeySequence::Open);
    MnuFile
        ->addAction(QStringLiteral("Open &Recording..."), QKeySequence(Qt::CTRL | Qt::Key_R), this,
                    &Form1::openRecording)
        ->setObjectName(QStringLiteral("MenuFileOpenRecording"));
    MenuFileListen = MnuFile->addAction(QStringLiteral("&Listen to TNC..."), this, &Form1::listen);
    MenuFileListen->setObjectName(QStringLiteral("MenuFileListen"));
    MenuFileListen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    MenuFileStopListening =
        MnuFile->addAction(QStringLiteral("&Stop Listening"), this, &Form1::stopListening);
    MenuFileStopListening->setObjectName(QStringLiteral("MenuFileStopListening"));
    MenuFileStopListening->setEnabled(false);
    MnuFile->addSeparator();
    MenuFileExit = MnuFile->addAction(QStringLiteral("E&xit"), this, &Form1::exitProgram);
    MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
    MenuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    MnuArchive = menuBar()->addMenu(QStringLiteral("&Archive"));
    archive_ =
        new ArchiveMenu(MnuArchive, *this,
                        ArchiveMenuSetup{*model_, lanes_->shown, lanes_->archive, *settings_, *CommonDialog1,
                                         *messageBox_, *exportDialog_, availableMemory_, progressIntervalMs_},
                        this);
    connect(archive_, &ArchiveMenu::jobFinished, this, &Form1::loadFinished);
    UploaderOptions sending = sharingOptions_; // a dry run never writes into the calibration in use
    // Only the copy handed to SharingHost gains the calibration in use; sharingOptions_ is left
    // unchanged.
    sending.protectedFiles.push_back(CalibrationInUse(calibrationPath()));
    sharing_ = new SharingHost(MnuArchive,
                               {*settings_, *messageBox_, *sharingDialog_, lanes_->sharing,
                                [this] { return archive_->archivePath(); }, sending},
                               this);

    MnuSettings = menuBar()->addMenu(QStringLiteral("&TLM File"));
    MnuSettings->setObjectName(QStringLiteral("MnuSettings"));
    WriteTLMFile = MnuSettings->addAction(QStringLiteral("&Write TLM File"), this, &Form1::writeTlmFile);
    WriteTLMFile->setObjectName(QStringLiteral("WriteTLMFile"));
    WriteTLMFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    MnuLimits = menuBar()->addMenu(QStringLiteral("&Limits"));
    MnuLimits->setObjectName(QStringLiteral("MnuLimits"));
    MnuCheckLimits = MnuLimits->addAction(QStringLiteral("&Check Limits"));
    MnuCheckLimits->setObjectName(QStringLiteral("MnuCheckLimits"));
    MnuCheckLimits->setCheckable(true);

    MnuView = menuBar()->addMenu(QStringLiteral("&View"));
    MnuView->setObjectName(QStringLiteral("MnuView"));

    // The station's settings in one place, and the welcome again.
    MnuStationSettings = menuBar()->addMenu(QStringLiteral("&Settings"));
    MnuStationSettings->setObjectName(QStringLiteral("MnuStationSettings"));
    MnuStationSettings
        ->addAction(QStringLiteral("&Station and Sharing..."), sharing_, &SharingHost::editSettings)
        ->setObjectName(QStringLiteral("MenuSettingsStation"));
    MnuStationSettings
        ->addAction(QStringLiteral("&Archive File..."), this,
                    [this] { findChild<QAction*>(QStringLiteral("MenuArchiveFile"))->trigger(); })
        ->setObjectName(QStringLiteral("MenuSettingsArchive"));
    MnuStationSettings->addAction(QStringLiteral("&Welcome..."), this, &Form1::showWelcome)
        ->setObjectName(QStringLiteral("MenuSettingsWelcome"));

    // The menu bar's own command, without a menu below it.
    MnuInfo = menuBar()->addAction(QStringLiteral("&Info"), this, &Form1::showInfo);
    MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
    MnuInfo->setShortcut(QKeySequence(Qt::Key_F1));
    // With a window context, F1 works from any widget in the window, not only while the menu bar
    // has focus.
    MnuInfo->setShortcutContext(Qt::WindowShortcut);
}

// The navigator's keys work wherever the focus is, but in a text field; F10 opens the menus.
void Form1::buildKeys() {
    for (const Qt::Key key :
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // A text field takes these keys itself (ShortcutOverride): there they edit the text.
        connect(shortcut, &QShortcut::activated, this, [this, key] { navigator_->scrollBar()->step(key); });
    }
    auto* menus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menus, &QShortcut::activated, this, [this] {
        // Focusing the menu bar and making File its active action opens the menus from the
        // keyboard, the same as Alt does.
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(MnuFile->menuAction());
    });
}

QWidget* Form1::buildClient() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    Line1 = new QFrame(client);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line1->setFixedHeight(2);
    frameView_ = new FrameView(*model_, forms_, client);
    // Capping the frame view at its designed height leaves every extra pixel to the chart frame,
    // which has stretch 1 below.
    frameView_->setMaximumHeight(FrameView::DesignedSize.height());
    chartFrame_ = new ChartFrame(client);
    chartFrame_->chart()->setTextForms(&forms_);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Line1);
    auto* frames = new QVBoxLayout;
    // The top margin subtracts the separator line's height, so the first frame starts SideMargin
    // below the top of the client area: 8 - 2 = 6 below the line.
    frames->setContentsMargins(SideMargin, SideMargin - Line1->height(), SideMargin, 0);
    frames->setSpacing(FrameGap);
    frames->addWidget(frameView_, 0);
    frames->addWidget(chartFrame_, 1);
    layout->addLayout(frames, 1);
    return client;
}

void Form1::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    bar->setContentsMargins(StatusMargins);
    Text4 = new StatusLine(bar);
    liveStatus_ = new LiveIndicator(bar);
    navigator_ = new FrameNavigator(forms_.numberLocale(), bar);
    bar->addWidget(Text4, 1);
    bar->addPermanentWidget(new ObserverLine(
        *model_, [this] { return archive_ ? archive_->archivePath() : QString(); }, bar));
    bar->addPermanentWidget(sharing_->statusWord());
    bar->addPermanentWidget(liveStatus_);
    bar->addPermanentWidget(navigator_);
    // The live indicator starts hidden; the status bar keeps its place for it.
    liveStatus_->hide();
}

// View > Frame List: the frames as a list in a dock beside the rows, hidden until asked for.
void Form1::buildFrameList() {
    auto* dock = new QDockWidget(QStringLiteral("Frames"), this);
    dock->setObjectName(QStringLiteral("FrameListDock"));
    frameList_ = new FrameList(*model_, forms_, dock);
    dock->setWidget(frameList_);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    MenuViewFrameList = dock->toggleViewAction();
    MenuViewFrameList->setText(QStringLiteral("Frame &List"));
    MenuViewFrameList->setObjectName(QStringLiteral("MenuViewFrameList"));
    MenuViewFrameList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    MnuView->addAction(MenuViewFrameList);
    connect(MenuViewFrameList, &QAction::toggled, this, [this](bool shown) {
        // Showing the list also gives it keyboard focus, so the arrow keys move through the frames
        // at once.
        if (shown) frameList_->setFocus(Qt::ShortcutFocusReason);
    });
}

void Form1::wireParts() {
    connect(live_.get(), &LiveView::queuedToShare, sharing_, &SharingHost::queueChanged);
    connect(frameView_, &FrameView::channelChosen, model_, &LogModel::selectChannel);
    connect(model_, &LogModel::logReplaced, this, [this] {
        // The title follows the source of the new log whenever the model replaces it.
        setWindowTitle(texts::WindowTitle(model_->source()));
        // Save Image never writes over the log on screen (or being recorded) or the calibration.
        std::vector<ProtectedFile> protectedFiles{CalibrationInUse(calibrationPath())};
        if (!model_->source().isEmpty())
            protectedFiles.push_back(
                {model_->source(), QStringLiteral("it is the file whose frames are shown")});
        chartFrame_->chart()->setProtectedFiles(std::move(protectedFiles));
    });
    connect(model_, &LogModel::channelSelected, this, &Form1::chartChannels);
    connect(frameView_, &FrameView::keepToggled, this, [this](int channel) {
        // toggleKeptChannel returns false when the channel cannot be kept; the status bar then
        // says the chart is full for 5 seconds.
        if (!model_->toggleKeptChannel(channel))
            statusBar()->showMessage(QLatin1String(texts::ChartFull), 5000);
    });
    connect(model_, &LogModel::keptChannelsChanged, this, [this] {
        settings_->setKeptChannels(model_->keptChannels());
        // The new kept set is saved first. Charting is redone only while a channel is selected,
        // meaning an index of 0 or more.
        if (model_->selectedChannel() >= 0) chartChannels();
    });
    connect(MnuCheckLimits, &QAction::toggled, model_, &LogModel::setCheckLimits);
    connect(navigator_, &FrameNavigator::frameChanged, this, &Form1::showFrame);
    HistoryChart* chart = chartFrame_->chart();
    connect(chart, &HistoryChart::frameChosen, navigator_, &FrameNavigator::setFrame);
    connect(chart, &HistoryChart::timeChosen, this, &Form1::timeChosen);
    connect(model_, &LogModel::framesArrived, this, [this](std::size_t first, std::size_t count) {
        // A negative shown frame becomes 0 before the check. The frame is redrawn only if it lies
        // in the arrived block [first, first + count): first 10 and count 5 cover frames 10 to 14.
        const auto shown = std::size_t(std::max(model_->shownFrame(), 0));
        if (shown >= first && shown < first + count) markFrame(int(shown));
    });
    connect(frameList_, &FrameList::frameChosen, navigator_, &FrameNavigator::setFrame);
    connect(chart, &HistoryChart::saveFailed, this,
            [this](const QString& text) { critical(QLatin1String(texts::WriteErrorTitle), text); });
    connect(chart, &HistoryChart::notice, this,
            [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    wireLanes();
    connect(live_.get(), &LiveView::framesArrived, this, &Form1::framesArrived);
    connect(live_.get(), &LiveView::chartDue, chart, &HistoryChart::framesAppended);
    connect(live_.get(), &LiveView::stateChanged, this,
            [this] { liveStatus_->showState(live_->state(), live_->isListening()); });
    connect(live_.get(), &LiveView::listeningChanged, this, &Form1::listeningChanged);
    connect(live_.get(), &LiveView::failed, this,
            [this](const QString& text) { critical(QLatin1String(texts::WriteErrorTitle), text); });
    connect(live_.get(), &LiveView::archiveFailed, this, &Form1::archiveFailed);
    // Tab goes from the channels to the time box, the chart and the navigator.
    QWidget::setTabOrder(frameView_->timeBox(), chart->view());
    QWidget::setTabOrder(chart->view(), navigator_->scrollBar());
}

QSize Form1::openingSize(const QSize& available) const {
    // The designed client size plus the menu bar's height is the size wanted for the window's
    // inside.
    const QSize designed(DesignedClientSize.width(),
                         DesignedClientSize.height() + menuBar()->sizeHint().height());
    // The frame is the window frame's thickness on each axis, found as the outer size minus the
    // inner size.
    const QSize frame = frameGeometry().size() - geometry().size();
    // The size is first bounded so that the window with its frame fits the available area, then
    // raised to minimumSizeHint, which wins where the two conflict.
    return designed.boundedTo(available - frame).expandedTo(minimumSizeHint());
}

// The designed size where the screen's free area takes it, centred; otherwise as large as the
// area allows, at its top left. Once the window is on screen with its frame, again.
void Form1::placeOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    resize(openingSize(available.size()));
    const QSize outer = frameGeometry().size();
    QPoint at = available.center() - QPoint(outer.width() / 2, outer.height() / 2);
    // The max keeps the clamp's upper bound at least its lower one when the window is wider than
    // the area. For an area starting at 0 and 1024 wide, with a window 1100 wide, the upper bound
    // is max(0, 1024 - 1100) = 0, so x becomes 0 and the window sits at the left edge.
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - outer.height())));
    move(at);
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The check after showing runs only once. A zero-delay timer lets the window frame be known
    // before the window is measured again.
    if (placed_) return;
    placed_ = true;
    QTimer::singleShot(0, this, [this] {
        const QRect available = screen()->availableGeometry();
        // The window is placed again only when its frame lies partly outside the available area
        // and it is not maximized.
        if (!available.contains(frameGeometry()) && !isMaximized()) placeOnScreen();
    });
}

// The store holds a new log: the navigator spans it and stands at its first frame (or its last,
// for a log that grows while it is shown), channel 0 is selected and charted, the frame shown.
// The chart's axis is the frame number for a log, satellite time for the archive.
void Form1::showNewLog(bool atLastFrame, bool byTime) {
    // The navigator works in int, so the frame count is capped at FrameNavigator::MostFrames
    // before the cast.
    const int count = int(std::min<std::size_t>(model_->frameCount(), FrameNavigator::MostFrames));
    // An empty log gives frame 0; otherwise the navigator starts at the last frame for a growing
    // log and at the first frame for any other.
    const int frame = count == 0 ? 0 : atLastFrame ? count : 1;
    navigator_->reset(count, frame);
    HistoryChart* chart = chartFrame_->chart();
    chart->startNewLog(byTime ? HistoryChart::Axis::Time : HistoryChart::Axis::Frames);
    chart->setSource(model_->source(), settings_->lastFolder());
    model_->selectChannel(0);
    // No frame is shown for an empty log, since frame 0 is not a frame.
    if (count > 0) showFrame(frame);
}

void Form1::showFrame(int frame) {
    model_->showFrame(frame);
    // The model shows the frame first, and markFrame then marks it in the other views.
    markFrame(frame);
}

void Form1::framesArrived() {
    model_->framesAppended();
    // The navigator's range grows to the new count, under the same cap as in showNewLog.
    navigator_->extend(int(std::min<std::size_t>(model_->frameCount(), FrameNavigator::MostFrames)));
}

// Each lane's progress shows in the status line and keeps the busy cursor; a job that gave way to a
// newer one is said in the status bar, one refused in a message.
void Form1::wireLanes() {
    for (JobLane* lane : {&lanes_->shown, &lanes_->archive, &lanes_->sharing}) {
        connect(lane, &JobLane::progress, this, &Form1::showProgress);
        // Qt keeps override cursors on a stack. Each lane that starts pushes the busy cursor and
        // each that stops pops one, so the busy cursor stays until every running lane has stopped.
        connect(lane, &JobLane::runningChanged, this, [](bool running) {
            if (running)
                QApplication::setOverrideCursor(Qt::BusyCursor);
            else
                QApplication::restoreOverrideCursor();
        });
        connect(lane, &JobLane::replaced, this, [this](const QString& what, const QString& by) {
            statusBar()->showMessage(QStringLiteral("Stopped %1: %2 instead.").arg(what, by), 8000);
        });
        connect(lane, &JobLane::refused, this, [this](const QString& what, const QString& underWay) {
            messageBox_->information(this, QLatin1String(texts::BusyTitle), texts::Refusal(what, underWay));
        });
    }
}

void Form1::showProgress(const LoadProgress& progress) {
    const QString doing =
        progress.phase == LoadProgress::Reading ? QStringLiteral("Reading %1") : QStringLiteral("Writing %1");
    // Integer percent, truncated: 512 done of 2048 gives 25. A total of 0 or less shows 100.
    const qint64 percent = progress.total > 0 ? progress.done * 100 / progress.total : 100;
    // The path goes into the phase text first, then the percent into the whole, after an ellipsis.
    Text4->setText(QStringLiteral("%1\u2026 %2 %").arg(doing.arg(progress.path)).arg(percent));
}

QString Form1::calibrationPath() const {
    return CalibrationPath(programFolder_);
}

void Form1::setStatus(const QString& text, const QString& detail) {
    Text4->setText(text);
    // The detail is passed separately from the text.
    Text4->setDetail(detail);
}

void Form1::critical(const QString& title, const QString& text) {
    messageBox_->critical(this, title, text);
}

// WindowOps: what the decoding core asks of the window.

void Form1::showCritical(const QString& title, const QString& text) {
    // The core's request goes to the same message box as the window's own errors.
    critical(title, text);
}

void Form1::showCalibrationError(const CalibError& error, const QString& path) {
    // The calibration error and its path are turned into the message text by
    // texts::CalibrationFailure.
    critical(QLatin1String(CalibrationErrorTitle), texts::CalibrationFailure(error, path));
}

void Form1::relabelRows(const CalibTable& calib) {
    // New row labels come from handing the calibration to the model, not from relabelling widgets
    // here.
    model_->setCalibration(calib);
}

} // namespace corvane

// The main window's road from File > Open to the first frame on screen, and the way out.
#include "form1.h"

#include "channel_rows.h"
#include "csv_writer.h"
#include "file_dialog.h"
#include "tlm_writer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

constexpr char LogFilterPairs[] = "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
constexpr char ReadErrorTitle[] = "Open Error";
constexpr char WriteErrorTitle[] = "Write Error";

// The hourglass over the application for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The status line after a load: the log first, then what it held.
QString LoadSummary(const QString& path, const LogResult& read, const WriteResult& written) {
    QString held = read.stats.stored == 0   ? QStringLiteral("no telemetry frame in this log")
                   : read.stats.stored == 1 ? QStringLiteral("1 telemetry frame")
                                            : QStringLiteral("%1 telemetry frames").arg(read.stats.stored);
    if (!written.ok) held += QStringLiteral("; the CSV file was not written");
    return QStringLiteral("%1  (%2)").arg(path, held);
}

} // namespace

void Form1::openLog() {
    if (loading_) return;
    const QString filters = QtFilterList(QLatin1String(LogFilterPairs));
    openLogFile(CommonDialog1->getOpenFileName(this, QStringLiteral("Open"), filters, FirstFilter(filters)));
}

void Form1::openLogFile(const QString& path) {
    if (loading_) return;
    m_.InputPath = path;
    LoadCalibration(m_, *this); // edits to the calibration file count from the next log on
    Text4->setText(m_.InputPath);
    if (!m_.InputPath.isEmpty()) DecodeLog(m_.InputPath);
}

void Form1::DecodeLog(const QString& logPath) {
    if (loading_) return;
    const QString path = logPath; // logPath may be InputPath itself, which changes below
    setLoading(true);
    rows_->clearValues();
    LogResult read;
    WriteResult written;
    {
        const BusyCursor busy;
        progressText_ = QStringLiteral("Reading %1").arg(path);
        read = DecodeLogFile(m_, *this, path, eventIntervalMs_);
        applyRowMark();
        progressText_ = QStringLiteral("Writing %1").arg(CsvPathFor(path));
        if (read.status == LogResult::Done) written = WriteCsv(m_, *this, forms_, eventIntervalMs_);
    }
    setLoading(false);
    if (read.status == LogResult::Stopped || written.stopped) return; // the program is ending
    if (read.status == LogResult::CannotRead) {
        // The store still holds the log shown before, and reports go beside that one.
        m_.InputPath = shownPath_;
        Text4->setText(QStringLiteral("%1  (could not be read)").arg(path));
        showPreviousLog();
        showCritical(QLatin1String(ReadErrorTitle), read.error);
        return;
    }
    shownPath_ = path;
    showLog();
    Text4->setText(LoadSummary(path, read, written));
    if (!written.ok) showCritical(QLatin1String(WriteErrorTitle), written.error);
}

// While a log is read, nothing may start another load or read the store.
void Form1::setLoading(bool loading) {
    loading_ = loading;
    for (QAction* action : {MenuFileOpen, WriteTLMFile, MnuCheckLimits})
        action->setEnabled(!loading);
    rows_->setRadiosEnabled(!loading);
    HScroll1->setEnabled(!loading && m_.FrameCount() > 0);
}

// The store holds a new log: the navigator spans it and stands at frame 1, channel 0 is selected.
void Form1::showLog() {
    const int count = int(std::min<std::size_t>(m_.FrameCount(), INT_MAX));
    {
        const QSignalBlocker quiet(HScroll1); // frame 1 is shown once, below
        HScroll1->setRange(count > 0 ? 1 : 0, count);
        HScroll1->setValue(count > 0 ? 1 : 0);
    }
    HScroll1->setEnabled(count > 0);
    Text2->setText(counterText(HScroll1->value()));
    if (count == 0) Text5->clear();
    rows_->checkRadio(0);
    SelectChannel(0);
    if (count > 0) ShowFrame(1);
}

// A log that could not be read leaves the store as it was: show its frame again.
void Form1::showPreviousLog() {
    if (HScroll1->value() > 0 && std::size_t(HScroll1->value()) <= m_.FrameCount())
        ShowFrame(HScroll1->value());
}

bool Form1::letEventsRun(qint64 bytesDone, qint64 bytesTotal) {
    if (exiting_) return false;
    applyRowMark();
    const qint64 percent = bytesTotal > 0 ? bytesDone * 100 / bytesTotal : 100;
    Text4->setText(QStringLiteral("%1\u2026 %2 %").arg(progressText_).arg(percent));
    QCoreApplication::processEvents();
    return !exiting_;
}

// TLM File > Write TLM File: the report of the frame on screen, copied from the window.
void Form1::writeTlmFile() {
    if (loading_) return;
    if (m_.InputPath.isEmpty()) {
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
    Text4->setText(TlmStatus(WriteTlmFile(m_.InputPath, content)));
}

void Form1::exitProgram() {
    exiting_ = true; // a load in progress stops at its next look at the window
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    exiting_ = true; // a load in progress stops at its next look at the window
    event->accept();
    // Closing the main window ends the program: no other window stays open without it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->close();
}

} // namespace corvane

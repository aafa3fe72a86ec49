#pragma once

// The archive of ten million frames shown in the window (Archive > Show Archive) without holding
// it: the time to the first paint (count and first frame shown, then the chart drawn from the
// archive's summaries), the window's resident memory, navigator steps, the chart's zooms and pans,
// stepping frame by frame and the frame list scrolled to the middle. The archive is only read: it must have
// its summaries for the shipped calibration already (bench-archive-10M.sqlite beside the programs, or a link
// to it).

#include "bench_logs.h"
#include "bench_window.h"
#include "calibration.h"
#include "chart_frame.h"
#include "form1.h"
#include "frame_list.h"
#include "history_chart.h"
#include "log_model.h"
#include "navigator.h"
#include "shown_archive.h"
#include "summary_build.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace corvane::bench {

// Runs the event loop until done() holds (false after timeoutMs).
inline bool RunUntil(const std::function<bool()>& done, qint64 timeoutMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // the loop wakes now and then, whatever arrives
    wake.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The window with the archive of path shown; each figure printed as it is measured.
class ShownArchiveBench {
public:
    explicit ShownArchiveBench(const QString& path) : path_(path) {
        QSettings(QDir(folder_.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("archive/path"), path);
        form_ = std::make_unique<Form1>(WindowSetup(folder_.path()));
        form_->show();
        RunUntil([this] { return form_->isVisible(); });
        form_->repaint(); // painted once, as it is on screen before Show Archive
        QCoreApplication::processEvents();
        model_ = form_->findChild<LogModel*>();
        navigator_ = form_->findChild<Navigator*>(QStringLiteral("HScroll1"));
    }

    // Whether the archive's summaries are those of the window's calibration: otherwise Show
    // Archive would write them, and the archive is shared.
    bool summariesReady() {
        Archive archive;
        if (archive.open(path_, Archive::ReadOnly)) return false;
        QString error;
        return SummariesReady(archive, Calibrator(form_->module().Calib), &error).value_or(false);
    }

    void run() {
        const qint64 before = ResidentBytes();
        QElapsedTimer clock;
        clock.start();
        form_->findChild<QAction*>(QStringLiteral("MenuArchiveShow"))->trigger();
        if (!RunUntil([this] { return model_->shownArchive() && frameShown(); })) qFatal("never shown");
        QCoreApplication::processEvents();
        std::printf("Show Archive of %lld frames to the first paint (count and first frame): %.1f ms\n",
                    static_cast<long long>(model_->frameCount()), double(clock.nsecsElapsed()) / 1e6);
        if (!RunUntil([this] { return chart()->showsArchive() && !chart()->pending(); }))
            qFatal("the chart was never drawn");
        QCoreApplication::processEvents();
        std::printf("Show Archive to the chart drawn as well: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
        memory("after Show Archive", before);
        steps();
        chartSteps();
        frameByFrame();
        frameList();
        memory("after the steps, the frames stepped through and the frame list", before);
    }

private:
    bool frameShown() const {
        const int shown = model_->shownFrame();
        return shown > 0 && model_->frameAt(std::size_t(shown)).has_value();
    }

    // One step as the user takes it, until its frame is shown and what changed is painted, as the
    // event loop paints it: its milliseconds.
    double step(const std::function<void()>& take) {
        QElapsedTimer clock;
        clock.start();
        take();
        if (!RunUntil([this] { return frameShown(); })) qFatal("a step never showed its frame");
        QCoreApplication::processEvents();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    void steps() {
        std::vector<double> ms;
        ms.reserve(57);
        for (int i = 0; i < 10; ++i)
            ms.push_back(step([this] { navigator_->step(Qt::Key_PageDown); }));
        for (int i = 0; i < 5; ++i)
            ms.push_back(step([this] { navigator_->step(Qt::Key_PageUp); }));
        ms.push_back(step([this] { navigator_->step(Qt::Key_End); }));
        ms.push_back(step([this] { navigator_->step(Qt::Key_Home); }));
        std::uint64_t seed = 12345;
        for (int i = 0; i < 40; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const int to = 1 + int((seed >> 33) % std::uint64_t(navigator_->maximum()));
            ms.push_back(step([this, to] { navigator_->setValue(to); }));
        }
        std::printf("navigator steps (10 Page Down, 5 Page Up, End, Home, 40 jumps), each until its frame "
                    "is painted: median %.1f ms, longest %.1f ms\n",
                    Median(ms), *std::max_element(ms.begin(), ms.end()));
    }

    HistoryChart* chart() const { return form_->findChild<ChartFrame*>()->chart(); }

    // One view of the chart as the user asks for it, until its answer is drawn and painted.
    double chartStep(const std::function<void()>& take) {
        QElapsedTimer clock;
        clock.start();
        take();
        if (!RunUntil([this] { return !chart()->pending(); })) qFatal("a view of the chart never came");
        QCoreApplication::processEvents();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // Zooms in from the whole archive to a few minutes about its middle (the wheel's factor each
    // time), pans both ways at each depth, and the whole archive again.
    void chartSteps() {
        HistoryChart* c = chart();
        std::vector<double> ms;
        const AxisRange whole = c->frameRange();
        const double middle = (whole.from + whole.to) / 2;
        while (c->frameRange().to - c->frameRange().from > 600) {
            ms.push_back(chartStep([c, middle] { c->zoom(Qt::Horizontal, middle, 0.5); }));
            const double width = c->frameRange().to - c->frameRange().from;
            ms.push_back(chartStep([c, width] { c->pan(width / 4, 0); }));
            ms.push_back(chartStep([c, width] { c->pan(-width / 4, 0); }));
        }
        ms.push_back(chartStep([c] { c->showWholeLog(); }));
        std::printf("chart views (%zu: zooms from the whole archive to %.0f s and pans at each depth, then "
                    "the whole again), each until drawn: median %.1f ms, longest %.1f ms\n",
                    ms.size(), 600.0, Median(ms), *std::max_element(ms.begin(), ms.end()));
    }

    void frameByFrame() {
        navigator_->setValue(navigator_->maximum() / 2);
        RunUntil([this] { return frameShown() && !form_->isLoading(); });
        constexpr int Steps = 3000;
        std::vector<double> ms;
        ms.reserve(Steps);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Steps; ++i) {
            ms.push_back(step([this] { navigator_->step(Qt::Key_Right); }));
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("stepping frame by frame (Right, %d frames from the middle, each shown and painted): "
                    "%.0f frames/s, "
                    "longest step %.1f ms\n",
                    Steps, Steps / seconds, *std::max_element(ms.begin(), ms.end()));
    }

    void frameList() {
        auto* list = form_->findChild<FrameList*>(QStringLiteral("FrameList"));
        QElapsedTimer clock;
        clock.start();
        form_->findChild<QAction*>(QStringLiteral("MenuViewFrameList"))->trigger();
        if (!RunUntil([list] { return list->isVisible() && list->model()->rowCount() > 0; }))
            qFatal("the frame list never opened");
        QCoreApplication::processEvents();
        std::printf("View > Frame List opened (a row for each frame): %.1f ms\n",
                    double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        list->scrollTo(list->model()->index(list->model()->rowCount() / 2, 0),
                       QAbstractItemView::PositionAtTop);
        const auto filled = [list] {
            QCoreApplication::processEvents(); // the rows on screen ask for their frames
            const int top = list->rowAt(0), bottom = list->rowAt(list->viewport()->height() - 1);
            for (int row = top; row >= 0 && row <= bottom; ++row)
                if (list->model()->index(row, FrameListModel::Time).data().toString() ==
                    QStringLiteral("\u2026"))
                    return false;
            return top >= 0;
        };
        if (!RunUntil(filled)) qFatal("the frame list never filled");
        list->repaint();
        std::printf("frame list scrolled to the middle (row %d), its rows filled and painted: %.1f ms\n",
                    list->rowAt(0) + 1, double(clock.nsecsElapsed()) / 1e6);
    }

    void memory(const char* when, qint64 before) {
        const ShownArchive* archive = model_->shownArchive();
        std::printf(
            "the window's resident memory %s: %.1f MB (before Show Archive %.1f MB); frames held: %lld\n",
            when, double(ResidentBytes()) / 1e6, double(before) / 1e6,
            static_cast<long long>(archive ? archive->framesHeld() : 0));
    }

    QString path_;
    QTemporaryDir folder_;
    std::unique_ptr<Form1> form_;
    LogModel* model_ = nullptr;
    Navigator* navigator_ = nullptr;
};

// The benchmark's archive of ten million frames beside the programs, read only. It is never
// generated here: corvane_archive_view_bench generates it (and builds its summaries) when missing.
inline void ShownArchiveWindow() {
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-archive-10M.sqlite"));
    if (!QFileInfo::exists(path))
        qFatal("%s is missing: corvane_archive_view_bench generates it", qPrintable(path));
    ShownArchiveBench bench(path);
    if (!bench.summariesReady())
        qFatal("%s has no summaries for the shipped calibration: not shown (it would be written)",
               qPrintable(path));
    bench.run();
}

} // namespace corvane::bench

#pragma once

// Drives the main window as a user would: answers its file dialog, records its message boxes,
// finds its controls by name and writes the calibration file and logs it reads.

#include "export_dialog.h"
#include "file_dialog.h"
#include "files.h"
#include "form1.h"
#include "frame_builder.h"
#include "listen_dialog.h"
#include "message_box.h"
#include "sharing_dialog.h"
#include "welcome_dialog.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace corvane::testing {

class FakeFileDialog : public FileDialog {
public:
    QString getOpenFileName(QWidget*, const QString& caption, const QString& folder,
                            const QString& filterList, const QString& initialFilter) override {
        ++calls;
        this->caption = caption;
        this->folder = folder;
        this->filterList = filterList;
        this->initialFilter = initialFilter;
        return answer;
    }
    QStringList getOpenFileNames(QWidget*, const QString& caption, const QString& folder,
                                 const QString& filterList) override {
        ++calls;
        this->caption = caption;
        this->folder = folder;
        this->filterList = filterList;
        return answers;
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString& suggested,
                            const QString& filterList, bool) override {
        ++calls;
        this->caption = caption;
        this->suggested = suggested;
        this->filterList = filterList;
        return saveAnswer;
    }
    QString answer;      // the file the user picks; empty: the user cancels
    QStringList answers; // the files picked at once
    QString saveAnswer;  // the file to save into
    int calls = 0;
    QString caption, folder, filterList, initialFilter, suggested;
};

class FakeListenDialog : public ListenDialog {
public:
    std::optional<ListenChoice> ask(QWidget*, const ListenChoice& suggested) override {
        ++calls;
        this->suggested = suggested;
        return answer;
    }
    std::optional<ListenChoice> answer; // none: the user cancels
    int calls = 0;
    ListenChoice suggested;
};

class FakeExportDialog : public ExportDialog {
public:
    std::optional<SatelliteTimeRange> ask(QWidget*, const SatelliteTimeRange& span) override {
        ++calls;
        offered = span;
        return answer;
    }
    std::optional<SatelliteTimeRange> answer; // none: the user cancels
    int calls = 0;
    SatelliteTimeRange offered;
};

class FakeWelcomeDialog : public WelcomeDialog {
public:
    WelcomeChoice ask(QWidget*) override {
        ++calls;
        return answer;
    }
    WelcomeChoice answer = WelcomeChoice::Close;
    int calls = 0;
};

class FakeSharingDialog : public SharingDialog {
public:
    std::optional<StationSettings> ask(QWidget*, const StationSettings& current,
                                       const std::vector<ShareRefusal>& refusals) override {
        ++calls;
        offered = current;
        this->refusals = refusals;
        return answer;
    }
    std::optional<StationSettings> answer; // none: the user cancels
    int calls = 0;
    StationSettings offered;
    std::vector<ShareRefusal> refusals;
};

class FakeMessageBox : public CriticalMessageBox {
public:
    struct Shown {
        QString title;
        QString text;
        bool windowVisible; // whether the main window was on screen already
        bool critical = true;
    };
    void critical(QWidget* parent, const QString& title, const QString& text) override {
        shown.push_back({title, text, parent != nullptr && parent->isVisible(), true});
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        shown.push_back({title, text, parent != nullptr && parent->isVisible(), false});
    }
    bool question(QWidget*, const QString&, const QString& text) override {
        asked.push_back(text);
        return yes;
    }
    std::vector<Shown> shown;
    std::vector<QString> asked; // the questions, in order
    bool yes = false;           // the answer to each: No unless the test says Yes
};

// The child of root called name, or a test failure that lists the names there are.
template <class T> T* Find(const QObject* root, const QString& name) {
    if (T* found = root->findChild<T*>(name)) return found;
    QStringList names;
    for (const QObject* child : root->findChildren<QObject*>())
        if (!child->objectName().isEmpty()) names << child->objectName();
    names.sort();
    const std::string message =
        QStringLiteral("no %1 named %2; there are: %3")
            .arg(QLatin1String(T::staticMetaObject.className()), name, names.join(QStringLiteral(", ")))
            .toStdString();
    ADD_FAILURE() << message;
    throw std::runtime_error(message);
}

// One row of the test calibration file.
struct CalibRow {
    bool present = true;
    QString name, unit, description;
    double a0 = 0, a1 = 0.5, low = -1000, high = 1000;
};

// Channel c is "Chan c" in unit "Uc" and reads raw / 2, except channel 0, which reads
// raw / 1000 so that its values have three decimals.
std::array<CalibRow, 78> TestCalibration();
QByteArray CalibrationText(const std::array<CalibRow, 78>& rows);

constexpr std::uint32_t FirstFrameTime = 1254730530; // 2009-10-05 08:15:30, one frame a minute
// Frame k (1-based) of a test log: channel 0 reads 1000 + 7k, channel 28 reads 120 + 2k,
// every other channel c reads 100 + c. A short frame carries channels 0 to 54.
QByteArray TestFrame(int k, bool isShort = false);
// frames full telemetry frames, then optionally one short one.
QByteArray TestLog(int frames, bool endShort = false);
// Frames first to last of the test log, and frame k's satellite time.
QByteArray TestFrames(int first, int last);
constexpr std::uint32_t TestFrameTime(int k) {
    return FirstFrameTime + 60u * std::uint32_t(k - 1);
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window, built on first use with the calibration file as it stands, and shown.
    Form1& form();
    void writeCalibration(const std::array<CalibRow, 78>& rows = TestCalibration());
    QString writeFile(const QString& name, const QByteArray& bytes);
    // File > Open, with the dialog answering path (empty: cancel), and waits for the load.
    void open(const QString& path);
    // Waits until no load runs and what it left is shown.
    void waitForLoad();

    template <class T> T* find(const QString& name) { return Find<T>(&form(), name); }
    QAction* action(const QString& name) { return find<QAction>(name); }
    // The text a box or a line shows (its whole text, for the status line).
    QString text(const QString& name) { return find<QWidget>(name)->property("text").toString(); }
    QString value(int channel) { return text(QStringLiteral("Text1_%1").arg(channel)); }
    QColor background(int channel);
    QColor textColour(const QString& name);
    QList<QPointF> chartPoints();
    QString chartCaption();
    void showFrame(int frame); // moves the navigator

    QTemporaryDir dir;
    FakeFileDialog dialog;
    FakeMessageBox messages;
    FakeListenDialog listenDialog;
    FakeExportDialog exportDialog;
    FakeSharingDialog sharingDialog;
    FakeWelcomeDialog welcomeDialog;
    bool welcomeAtFirstStart = false; // as the program starts: off for the tests of other things
    int eventIntervalMs = DefaultProgressIntervalMs;
    std::function<std::optional<qint64>()> availableMemory; // none: the system's
    LinkTiming linkTiming{20, 80, 5000, 64 * 1024};         // a link to a TNC tries again soon
    int noKissAfterMs = 30000;
    std::unique_ptr<Form1> form_;
};

} // namespace corvane::testing

// Save Image of the chart where a careless or hostile target waits: the image is written as every
// output is (whole or not at all, never through a link, never over a file the window relies on),
// and the window is told why when it is not.

#include "history_chart.h"
#include "value_table.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct RefusalCase {
    const char* name;
    const char* chosen; // the name the user chose, in the log's folder
    const char* error;  // what the window is told, DIR the folder
};

// In the folder: pass.kss (the log on screen), CorvaneCoef.csv (the calibration in use), a link
// to each (pass.png, cal.png) and an older image (old.png) linked from link.png.
class ChartSaveRefusal : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (int r = 0; r < 20; ++r)
            table.append().values[1] = double(r % 5);
        Put(log(), "the log\n");
        Put(calibration(), "the calibration\n");
        Put(dir.filePath("old.png"), "the old image\n");
        for (const auto& [link, target] :
             {std::pair{"pass.png", "pass.kss"}, std::pair{"cal.png", "CorvaneCoef.csv"},
              std::pair{"link.png", "old.png"}})
            ASSERT_EQ(::symlink(target, QFile::encodeName(dir.filePath(QLatin1String(link))).constData()), 0);
        chart.setGeometry(0, 0, 500, 250);
        chart.show(table, 1, ChartChannel{0, 4, false});
        chart.setProtectedFiles({{log(), QStringLiteral("it is the log on screen")},
                                 {calibration(), QStringLiteral("it is the calibration file in use")}});
        chart.setSavePathAsker([this](QWidget*, const QString&, const QString&, const QString&, QString*) {
            return dir.filePath(QLatin1String(GetParam().chosen));
        });
    }
    QString log() const { return dir.filePath("pass.kss"); }
    QString calibration() const { return dir.filePath("CorvaneCoef.csv"); }
    // Every file of the folder with what it holds or where it leads.
    QStringList folder() const {
        QStringList listed;
        for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files | QDir::System))
            listed << info.fileName() + QLatin1Char('=') +
                          (info.isSymLink()
                               ? QStringLiteral("->") + QFileInfo(info.symLinkTarget()).fileName()
                               : QString::fromUtf8(Contents(info.filePath())));
        return listed;
    }

    QTemporaryDir dir;
    testing::ValueTable table;
    HistoryChart chart;
};

TEST_P(ChartSaveRefusal, LeavesEveryFileAsItWasAndSaysWhy) {
    const QStringList before = folder();
    QSignalSpy failed(&chart, &HistoryChart::saveFailed);
    QSignalSpy notices(&chart, &HistoryChart::notice);
    chart.menu()->findChild<QAction*>(QStringLiteral("SaveImage"))->trigger();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString().toStdString(),
              QString::fromUtf8(GetParam().error).replace(QLatin1String("DIR"), dir.path()).toStdString());
    EXPECT_EQ(notices.count(), 0); // the status line never says "saved"
    EXPECT_EQ(folder(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ChartSaveRefusal,
    ::testing::Values(
        RefusalCase{
            "LinkToAnImage", "link.png",
            "The image was not saved. Cannot write DIR/link.png: it is a symbolic link (to DIR/old.png); "
            "an output is never written through a link."},
        RefusalCase{"LinkToTheLog", "pass.png",
                    "The image was not saved. Cannot write DIR/pass.png: it is the log on screen."},
        RefusalCase{"TheLogItself", "pass.kss",
                    "The image was not saved. Cannot write DIR/pass.kss: it is the log on screen."},
        RefusalCase{"LinkToTheCalibration", "cal.png",
                    "The image was not saved. Cannot write DIR/cal.png: it is the calibration file in use."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane

// Shares the queue of an archive with a server until killed, for the tests of kill -9:
//   corvane_share_helper ARCHIVE URL MAX_IN_FLIGHT [--until-drained]
// One line on standard output for each event: "started", "unreachable", "back", "shared N"
// (after each answer recorded), "drained"; with --until-drained it ends once nothing waits.

#include "uploader.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: corvane_share_helper ARCHIVE URL MAX_IN_FLIGHT [--until-drained]\n");
        return 2;
    }
    const bool untilDrained = args.contains(QStringLiteral("--until-drained"));
    corvane::StationSettings station;
    station.callSign = QStringLiteral("DL1ABC");
    station.position = corvane::StationPosition{49.73145, 8.95564};
    station.noradId = 99999;
    station.serverUrl = args[2];
    station.sharing = true;
    corvane::UploaderOptions options;
    options.maxInFlight = args[3].toInt();
    options.timeoutMs = 2000;
    options.firstRetryMs = 100;
    options.lastRetryMs = 200;
    corvane::Uploader uploader(args[1], station, options);
    const auto say = [](const QByteArray& line) {
        std::fputs(line.constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    QObject::connect(&uploader, &corvane::Uploader::unreachable, [&] { say("unreachable"); });
    QObject::connect(&uploader, &corvane::Uploader::back, [&] { say("back"); });
    QObject::connect(&uploader, &corvane::Uploader::countsChanged, [&](const corvane::ShareCounts& counts) {
        say("shared " + QByteArray::number(counts.shared));
    });
    QObject::connect(&uploader, &corvane::Uploader::drained, [&] {
        say("drained");
        if (untilDrained) app.quit();
    });
    QObject::connect(&uploader, &corvane::Uploader::failed, [&](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        app.exit(1);
    });
    if (const auto message = uploader.start()) {
        std::fprintf(stderr, "%s\n", message->toLocal8Bit().constData());
        return 1;
    }
    say("started");
    return app.exec();
}

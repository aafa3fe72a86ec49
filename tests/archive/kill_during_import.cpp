// A crash at a fixed point of an import: imports LOG into ARCHIVE in transactions of BATCH
// telemetry frames, reporting progress after each block of the log read, and kills itself
// (SIGKILL: nothing is cleaned up, as with kill -9 or a power cut of the process) at the
// REPORT-th report, after saying on standard error how many bytes of the log it had read. Without
// a kill (the log ends first) it exits 0.
//   corvane_archive_kill_import ARCHIVE LOG BATCH REPORT

#include "archive.h"
#include "archive_import.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: corvane_archive_kill_import ARCHIVE LOG BATCH REPORT\n");
        return 2;
    }
    corvane::Archive archive;
    if (const auto message = archive.open(args[1], corvane::Archive::CreateOrOpen)) {
        std::fprintf(stderr, "%s\n", qPrintable(*message));
        return 2;
    }
    const int killAt = args[4].toInt();
    int reports = 0;
    corvane::ImportRequest request;
    request.log = args[2];
    request.batchFrames = args[3].toInt();
    request.progressIntervalMs = 0; // every block
    request.progress = [&](const corvane::LoadProgress& progress) {
        if (++reports == killAt) {
            std::fprintf(stderr, "%lld\n", static_cast<long long>(progress.done));
            std::fflush(stderr);
            std::raise(SIGKILL);
        }
        return true;
    };
    const corvane::ImportResult result = corvane::ImportLog(archive, request);
    if (result.status != corvane::ImportResult::Done) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    return 0;
}

// Loads a log under an address-space limit, for the tests of the out-of-memory roads:
//   corvane_low_memory_load LOG HEADROOM_BYTES
// A frame is on screen first; the limit leaves HEADROOM_BYTES above what the process holds.
// Prints the load's status (0 done, 1 cannot read, 2 cannot write), the frames on screen after
// it (the new log's, or still the one frame) and the message, one a line. A crash is what the tests look for
// not to see.

#include "load_log.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <sys/resource.h>

using namespace corvane;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    FrameStore shown;
    shown.appendOther(42);
    const TextForms forms(QLocale::c());
    const LoadRequest request{QString::fromLocal8Bit(argv[1])};

    long kb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) kb = line.mid(7).trimmed().split(' ').first().toLong();
    const rlim_t bytes = rlim_t(kb) * 1024 + rlim_t(std::atoll(argv[2]));
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);

    LoadResult r = LoadLogFile(forms, request);
    if (r.status == LoadResult::Done || r.status == LoadResult::CannotWrite) shown = std::move(r.frames);
    std::printf("%d\n%zu\n%s\n", int(r.status), shown.count(), qPrintable(r.error));
    return 0;
}

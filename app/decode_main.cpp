#include "batch_decoder.h"
#include "file_names.h"
#include "module1.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

// The folder of the program itself (the installed link in bin/ resolved), its bytes kept.
QString ProgramFolder() {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n == ssize_t(sizeof exe)) return QCoreApplication::applicationDirPath();
    const QByteArray path(exe, n);
    return corvane::PathFromNative(path.left(path.lastIndexOf('/')));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QLatin1String(corvane::AppVersion));
    // File names are bytes: the arguments as given, not as Qt decodes them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << corvane::PathFromNative(argv[i]);
    QTextStream out(stdout), err(stderr);
    return corvane::RunDecodeCommand(arguments, ProgramFolder(), out, err);
}

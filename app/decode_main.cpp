#include "batch_decoder.h"
#include "module1.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QLatin1String(corvane::AppVersion));
    QTextStream out(stdout), err(stderr);
    return corvane::RunDecodeCommand(app.arguments(), QCoreApplication::applicationDirPath(), out, err);
}

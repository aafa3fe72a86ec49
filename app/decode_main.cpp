#include "batch_decoder.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    return corvane::RunDecodeCommand(app.arguments(), QCoreApplication::applicationDirPath(), out, err);
}

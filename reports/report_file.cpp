#include "report_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

QString ReportPathFor(const QString& logPath, const QString& extension) {
    const qsizetype slash = logPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = logPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) return logPath + extension;
    return logPath.left(dot) + extension;
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce) {
    WriteResult result;
    result.path = path;
    auto fail = [&](const QString& reason) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return result;
    };
    if (SameFile(path, logPath)) return fail(QStringLiteral("it is the log being read"));
    if (QFileInfo(path).isDir()) return fail(QStringLiteral("a folder of that name is in the way"));

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    std::string buffer;
    for (Produced step = Produced::More; step != Produced::Done;) {
        buffer.clear();
        step = produce(buffer);
        if (step == Produced::Stop) {
            file.cancelWriting();
            result.stopped = true;
            return result;
        }
        if (!buffer.empty() && file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size())) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
    }
    if (!file.commit()) return fail(file.errorString());
    result.ok = true;
    return result;
}

} // namespace corvane

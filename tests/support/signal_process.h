#pragma once

#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace corvane::testing {

// Sends signal to process only while it runs. A QProcess that has ended reports process id 0, and
// kill(0, ...) would signal the whole process group: the test runner with it.
inline bool SignalProcess(const QProcess& process, int signal) {
    const qint64 pid = process.processId();
    return process.state() == QProcess::Running && pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

} // namespace corvane::testing

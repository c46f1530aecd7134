#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tw::test {

/// What a program started as a separate process left behind.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs program in workingDir and waits up to timeoutMs for it to end; inChild, when given, runs in
/// the child before the program starts. A program that does not end normally fails the test.
ProgramRun runProgram(const QString& program, const QString& workingDir, const QStringList& args, int timeoutMs,
                      const std::function<void()>& inChild = {});

} // namespace tw::test

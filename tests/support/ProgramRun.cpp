/*
 * Runs a program to its end and collects its exit code and both outputs.
 */
#include "support/ProgramRun.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace tw::test {

ProgramRun runProgram(const QString& program, const QString& workingDir, const QStringList& args, int timeoutMs,
                      const std::function<void()>& inChild) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    if (inChild) {
        // Must be set before start(), since it takes effect when the child is forked.
        process.setChildProcessModifier(inChild);
    }
    process.start(program, args);
    ProgramRun run;
    // Also true when the program could not be started. The result then keeps its exit code of -1
    // and empty texts.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << QFileInfo(program).fileName().toStdString() << " did not finish";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace tw::test

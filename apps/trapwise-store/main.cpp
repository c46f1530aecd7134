#include "StandardOptions.h"
#include "register/StoreTool.h"

#include <QCoreApplication>

#include <cstdio>

// The tool answers its own --help, with its commands.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerVersionOption(argc, argv, "trapwise-store")) {
        return *status;
    }
    const QCoreApplication app(argc, argv);
    tw::reg::Output out(stdout);
    tw::reg::Output err(stderr);
    const int status = tw::runStoreTool(QCoreApplication::arguments().mid(1), out, err);
    // Output that could not be written (a full disk, a closed pipe) is a failure of the run.
    const bool written = out.flush();
    err.flush();
    return written || status != 0 ? status : 1;
}

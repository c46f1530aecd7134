#include "StandardOptions.h"
#include "platform/PathBytes.h"
#include "register/StoreTool.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// The tool answers its own --help, with its commands.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerVersionOption(argc, argv, "trapwise-store")) {
        return *status;
    }
    const QCoreApplication app(argc, argv);
    tw::reg::Output out(stdout);
    tw::reg::Output err(stderr);
    // Arguments are bytes, file names among them: each is kept whole, UTF-8 or not.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << tw::pathFromBytes(QByteArray(argv[i]));
    }
    const int status = tw::runStoreTool(args, out, err);
    // Output that could not be written (a full disk, a closed pipe) is a failure of the run.
    const bool written = out.flush();
    err.flush();
    return written || status != 0 ? status : 1;
}

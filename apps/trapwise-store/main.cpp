#include "StandardOptions.h"
#include "store/StoreTool.h"

#include <QCoreApplication>

#include <cstdio>

// The tool answers its own --help, with its commands.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerVersionOption(argc, argv, "trapwise-store")) {
        return *status;
    }
    const QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = tw::runStoreTool(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}

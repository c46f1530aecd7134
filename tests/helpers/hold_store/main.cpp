// Holds a store open through the engine layer, as another program would, until its input ends.
#include "platform/Engine.h"
#include "platform/Failure.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: test_hold_store STORE\n");
        return 2;
    }
    try {
        tw::engine::Database db = tw::engine::Database::open(args[1]);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    } catch (const tw::Failure& f) {
        std::fprintf(stderr, "%s\n", f.text().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

// Writes keys of a profile file as another program would, so tests can run writers side by side.
//   test_profile_writer FILE SECTION PREFIX COUNT      waits for a line on stdin, then writes
//                                                      PREFIX.1 .. PREFIX.COUNT; exit 1 if one failed
//   test_profile_writer FILE SECTION KEY --die-before-rename
//                                                      is killed between writing its temporary
//                                                      file and renaming it
#include "platform/ProfileFile.h"
#include "platform/ProfileFileText.h"
#include "platform/ProfileFileUpdate.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: test_profile_writer FILE SECTION PREFIX COUNT|--die-before-rename\n");
        return 2;
    }
    const QString& file = args[1];
    const QString& section = args[2];
    if (args[4] == QLatin1String("--die-before-rename")) {
        const QString& key = args[3];
        tw::updateProfileFile(
            file,
            [&](const QByteArray& bytes) { return tw::profile::withValue(bytes, section, key, QStringLiteral("1")); },
            [](tw::UpdateStep step) {
                if (step == tw::UpdateStep::Rename) {
                    std::raise(SIGKILL);
                }
                return false;
            });
        return 3; // not reached
    }
    bool ok = false;
    const int count = args[4].toInt(&ok);
    if (!ok) {
        return 2;
    }
    std::string go;
    std::getline(std::cin, go);
    int failed = 0;
    for (int i = 1; i <= count; ++i) {
        if (!tw::WritePrivateProfileString(section, args[3] + QLatin1Char('.') + QString::number(i), QString::number(i),
                                           file)) {
            ++failed;
        }
    }
    if (failed > 0) {
        std::fprintf(stderr, "%d writes failed\n", failed);
        return 1;
    }
    return 0;
}

// Runs `trapwise-store number` through the store tool's own code and, at the Nth step of a kind
// (a change SQLite makes to a file, "store", or a step of the source files: "lock", "copy",
// "write", "sync", "journal", "rename", "remove"; "any" counts all), dies as a killed process
// would or runs a shell command there, as another program changing a file at that instant.
//   test_number_files KIND N ACTION STORE NUMBER-ARGUMENTS...
// ACTION is "die" or a shell command. Exits with number's status, 99 when it died; prints
// "steps N" on standard error, the steps of that kind it saw.
#include "FileStepKiller.h"
#include "platform/Failure.h"
#include "register/CommandLine.h"
#include "register/NumberRun.h"
#include "register/Output.h"
#include "store/StoreLocation.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr int kDied = 99;

/// Counts the steps of one kind (or of any kind) and acts at the chosen one.
struct Countdown {
    QByteArray kind; // "any", or a step's kind
    long at = 0;
    QByteArray action; // "die", or a shell command run at that step
    long seen = 0;
    void tick(const char* what = "store") {
        if (kind != "any" && kind != what) {
            return;
        }
        ++seen;
        if (at > 0 && seen == at) {
            if (action == "die") {
                ::_exit(kDied); // no destructor, no flush of SQLite's state: as a kill leaves things
            }
            if (std::system(action.constData()) != 0) {
                std::fprintf(stderr, "test_number_files: the command at the step failed\n");
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: test_number_files KIND N ACTION STORE NUMBER-ARGUMENTS...\n");
        return 2;
    }
    Countdown countdown;
    countdown.kind = args[1].toUtf8();
    countdown.at = args[2].toLong();
    countdown.action = args[3].toLocal8Bit();
    const QString store = args[4];

    tw::testhelp::FileStepKiller killer([&] { countdown.tick("store"); });
    if (!killer.registerAsDefault()) {
        std::fprintf(stderr, "test_number_files: cannot register the file system\n");
        return 2;
    }
    int status = 0;
    {
        tw::reg::Output out(stdout);
        tw::reg::Output err(stderr);
        try {
            const tw::reg::CommandLine line =
                tw::reg::parseCommandLine(args.mid(5), {tw::reg::OptionRule{QStringLiteral("--project"), true},
                                                        tw::reg::OptionRule{QStringLiteral("--dry-run"), false}});
            status = tw::reg::runNumberWithSteps(line, tw::storeAt(store), out, err,
                                                 [&](const char* what) { countdown.tick(what); });
        } catch (const tw::Failure& f) {
            err << f.text() << '\n';
            status = 1;
        }
    }
    std::fprintf(stderr, "steps %ld\n", countdown.seen);
    return status;
}

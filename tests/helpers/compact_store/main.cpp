// Compacts a store in place through the engine layer and dies, as a process killed at that
// instant would, at the Nth change it makes to any file: each write, sync, truncation, creation
// and deletion SQLite makes, and each step the compaction takes itself.
//   test_compact_store STORE TEMPORARY N
// Exit 0 when it finished before the Nth change (N = 0: never dies), 99 when it died, 1 when
// the compaction failed (the message on standard error).
#include "FileStepKiller.h"
#include "platform/Engine.h"
#include "platform/Failure.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr int kDied = 99;

struct Countdown {
    long at = 0;
    long seen = 0;
    void tick() {
        ++seen;
        if (at > 0 && seen == at) {
            ::_exit(kDied); // no destructor, no flush of SQLite's state: as a kill leaves things
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: test_compact_store STORE TEMPORARY N\n");
        return 2;
    }
    Countdown countdown;
    countdown.at = args[3].toLong();

    tw::testhelp::FileStepKiller killer([&] { countdown.tick(); });
    if (!killer.registerAsDefault()) {
        std::fprintf(stderr, "test_compact_store: cannot register the file system\n");
        return 2;
    }
    try {
        tw::engine::DBEngine engine;
        engine.CompactInPlace(args[1], args[2], [&](tw::engine::CompactStep) { countdown.tick(); });
    } catch (const tw::Failure& f) {
        std::fprintf(stderr, "%s\n", f.text().toLocal8Bit().constData());
        return 1;
    }
    std::printf("changes %ld\n", countdown.seen);
    return 0;
}

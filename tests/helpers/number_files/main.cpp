// Runs `trapwise-store number` through the store tool's own code and, at the Nth step of a kind
// (a change SQLite makes to a file, "store", or a step of the source files: "lock", "copy",
// "write", "sync", "journal", "rename", "remove"; "any" counts all), dies as a killed process
// would or runs a shell command there, as another program changing a file at that instant.
//   test_number_files KIND N ACTION STORE NUMBER-ARGUMENTS...
// ACTION is "die" or a shell command. Exits with number's status, 99 when it died; prints
// "steps N" on standard error, the steps of that kind it saw.
#include "platform/Failure.h"
#include "register/CommandLine.h"
#include "register/NumberRun.h"
#include "register/Output.h"
#include "store/StoreLocation.h"

#include <QCoreApplication>

#include <sqlite3.h>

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

/// A file of the counting file system: SQLite's own file object follows it in the same block.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;
    Countdown* countdown;
};

CountingFile* self(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return self(f)->real;
}

int fileClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    self(f)->countdown->tick();
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    self(f)->countdown->tick();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    self(f)->countdown->tick();
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fileCheckReserved(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDevice(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

const sqlite3_io_methods kCountingMethods = {
    3,           fileClose,      fileRead,          fileWrite,   fileTruncate,   fileSync,   fileSize,
    fileLock,    fileUnlock,     fileCheckReserved, fileControl, fileSectorSize, fileDevice, fileShmMap,
    fileShmLock, fileShmBarrier, fileShmUnmap,      fileFetch,   fileUnfetch,
};

sqlite3_vfs* under(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

struct CountingVfs {
    sqlite3_vfs vfs{};
    Countdown* countdown = nullptr;
};

Countdown* countdownOf(sqlite3_vfs* vfs) {
    return reinterpret_cast<CountingVfs*>(vfs)->countdown;
}

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    CountingFile* f = self(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->countdown = countdownOf(vfs);
    if ((flags & SQLITE_OPEN_CREATE) != 0) {
        f->countdown->tick();
    }
    const int rc = under(vfs)->xOpen(under(vfs), name, f->real, flags, outFlags);
    if (f->real->pMethods != nullptr) {
        f->base.pMethods = &kCountingMethods;
    }
    return rc;
}
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    countdownOf(vfs)->tick();
    return under(vfs)->xDelete(under(vfs), name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return under(vfs)->xAccess(under(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return under(vfs)->xFullPathname(under(vfs), name, size, out);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return under(vfs)->xRandomness(under(vfs), size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int microseconds) {
    return under(vfs)->xSleep(under(vfs), microseconds);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    return under(vfs)->xCurrentTime(under(vfs), out);
}
int vfsLastError(sqlite3_vfs* vfs, int size, char* out) {
    return under(vfs)->xGetLastError(under(vfs), size, out);
}
int vfsCurrentTime64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return under(vfs)->xCurrentTimeInt64(under(vfs), out);
}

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

    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    CountingVfs counting;
    counting.countdown = &countdown;
    sqlite3_vfs& vfs = counting.vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = "counting";
    vfs.pAppData = base;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTime64;
    if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) {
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

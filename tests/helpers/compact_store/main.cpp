// Compacts a store in place through the engine layer and dies, as a process killed at that
// instant would, at the Nth change it makes to any file: each write, sync, truncation, creation
// and deletion SQLite makes, and each step the compaction takes itself.
//   test_compact_store STORE TEMPORARY N
// Exit 0 when it finished before the Nth change (N = 0: never dies), 99 when it died, 1 when
// the compaction failed (the message on standard error).
#include "platform/Engine.h"
#include "platform/Failure.h"

#include <QCoreApplication>

#include <sqlite3.h>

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
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: test_compact_store STORE TEMPORARY N\n");
        return 2;
    }
    Countdown countdown;
    countdown.at = args[3].toLong();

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

/*
 * Puts a thin SQLite file system in front of the one that was the default when the FileStepKiller
 * was built, and runs a callback just before calls that write, truncate, sync, create or delete.
 * The constructor fills in the table of C functions and stores its own address in pAppData;
 * vfsOpen copies that address into the file it opens, so file calls reach the callback without a
 * global. Calls are then passed on with the underlying object, never the wrapper. The
 * FileStepKiller must outlive connections opened through it, because SQLite and the open files
 * point into it.
 */
#include "FileStepKiller.h"

#include <utility>

namespace {

/// A file of the counting file system: SQLite's own file object follows it in the same block.
struct CountingFile {
    // Must stay the first member: SQLite sees the block as a plain sqlite3_file, and self() casts
    // the same address back.
    sqlite3_file base;
    // Points just past this struct, into the same allocation, so it is never freed separately.
    sqlite3_file* real;
    const tw::testhelp::FileStepKiller* killer;
};

CountingFile* self(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return self(f)->real;
}

// Closes the underlying file and frees nothing: SQLite allocated the block that holds both file
// objects and releases it.
int fileClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Runs before the write, so if the callback ends the process at the third change, the first
    // two have been made and the third has not.
    self(f)->killer->change();
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    self(f)->killer->change();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    // A sync is a step of its own, which lets a process die between the last write and its flush.
    self(f)->killer->change();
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

// Filled by position, so the order must match sqlite3_io_methods. Some neighbours, such as xLock
// and xUnlock, share a signature, and the compiler would accept them swapped. Version 3 announces
// the shared-memory and fetch methods; the wrappers forward these without a check, so the
// underlying file has to provide them too.
const sqlite3_io_methods kCountingMethods = {
    3,           fileClose,      fileRead,          fileWrite,   fileTruncate,   fileSync,   fileSize,
    fileLock,    fileUnlock,     fileCheckReserved, fileControl, fileSectorSize, fileDevice, fileShmMap,
    fileShmLock, fileShmBarrier, fileShmUnmap,      fileFetch,   fileUnfetch,
};

const tw::testhelp::FileStepKiller* killerOf(sqlite3_vfs* vfs) {
    return static_cast<const tw::testhelp::FileStepKiller*>(vfs->pAppData);
}
// The underlying functions must receive their own sqlite3_vfs as first argument, since they may
// read their own pAppData from it.
sqlite3_vfs* under(sqlite3_vfs* vfs) {
    return killerOf(vfs)->under();
}

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    CountingFile* f = self(file);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so it stays null
    // until there is an underlying file to close.
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->killer = killerOf(vfs);
    // The flag alone decides: opening an existing file with SQLITE_OPEN_CREATE counts as a change
    // as well.
    if ((flags & SQLITE_OPEN_CREATE) != 0) {
        f->killer->change();
    }
    const int rc = under(vfs)->xOpen(under(vfs), name, f->real, flags, outFlags);
    // Tests pMethods and not rc, because an underlying open may fail and still need closing;
    // fileClose then passes that on.
    if (f->real->pMethods != nullptr) {
        f->base.pMethods = &kCountingMethods;
    }
    return rc;
}
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    killerOf(vfs)->change();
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

namespace tw::testhelp {

FileStepKiller::FileStepKiller(std::function<void()> onChange) : m_onChange(std::move(onChange)) {
    // Has to come before registration: looked up afterwards, the default would be this very object
    // and calls would recurse without end.
    m_under = sqlite3_vfs_find(nullptr);
    const sqlite3_vfs* base = m_under;
    // Version 2 is the first with xCurrentTimeInt64, which is set below.
    m_vfs.iVersion = 2;
    // SQLite allocates this many bytes per file, room for both objects. With 8-byte pointers
    // CountingFile takes 24, so an underlying size of 120 gives 144.
    m_vfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + base->szOsFile;
    m_vfs.mxPathname = base->mxPathname;
    m_vfs.zName = "counting";
    m_vfs.pAppData = this;
    m_vfs.xOpen = vfsOpen;
    m_vfs.xDelete = vfsDelete;
    m_vfs.xAccess = vfsAccess;
    m_vfs.xFullPathname = vfsFullPathname;
    m_vfs.xRandomness = vfsRandomness;
    m_vfs.xSleep = vfsSleep;
    m_vfs.xCurrentTime = vfsCurrentTime;
    m_vfs.xGetLastError = vfsLastError;
    m_vfs.xCurrentTimeInt64 = vfsCurrentTime64;
}

FileStepKiller::~FileStepKiller() {
    // m_vfs is a member, so SQLite must drop its pointer to it before the memory goes.
    if (m_registered) {
        sqlite3_vfs_unregister(&m_vfs);
    }
}

bool FileStepKiller::registerAsDefault() {
    // The 1 makes it the default, so connections opened without naming a file system go through
    // it.
    m_registered = sqlite3_vfs_register(&m_vfs, 1) == SQLITE_OK;
    return m_registered;
}

} // namespace tw::testhelp

/*
 * Replaces the text of source files in step with rows in the register, keeping beside each file a
 * locked journal from which a later run can complete or undo an interrupted one. The constructor
 * takes the locks, settleInterrupted deals with what earlier runs left, and read loads the files.
 * stage records new text by file index, prepare writes synced copies and journals, and
 * checkUnchanged looks for outside edits. The rows belong in the register after that and before
 * replace, which renames the copies into place; finish then drops the journals. m_entries and
 * m_files share one index, and m_staged holds such indexes.
 */
#include "core/SourceWriteSet.h"

#include "core/ProjectWrite.h"
#include "platform/Failure.h"
#include "platform/PathBytes.h"
#include "vbsource/ModuleReader.h"

#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace tw {

namespace {

// For A.bas the journal is .A.bas.trapwise-number and a copy is .A.bas.trapwise-new. with a random
// ending. Neither name is a prefix of the other, so the search for old copies passes over the
// journal.
constexpr char kJournalSuffix[] = ".trapwise-number";
constexpr char kCopyInfix[] = ".trapwise-new.";
// As long as the store's own busy timeout.
constexpr int kBusyWaitMs = 5000;

QString reason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void fail(const QString& path, const QString& why) {
    throw Failure(QStringLiteral("%1 %2; nothing was changed.").arg(quotedFileName(path), why));
}

// Sole owner of a descriptor, with -1 for none. For a journal this also owns the lock: flock
// belongs to the open file, so closing its descriptor lets the lock go.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            m_fd = std::exchange(o.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0) {
            ::close(std::exchange(m_fd, -1));
        }
    }

private:
    int m_fd = -1;
};

// Repeats until all bytes are out, since write may take only part of them: if 4096 of 10000 go,
// the next call starts at byte 4096 with 5904 left. An interrupted call is tried again, and empty
// input succeeds without a call.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

/// The file's bytes, opened in dir without following a link; none when it cannot be read.
std::optional<QByteArray> readAt(int dir, const QByteArray& name) {
    const Fd fd(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    return readDescriptor(fd.get(), true);
}

// Device and inode tell whether it is the same file; size and modification time tell whether it
// seems untouched.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

struct SourceWriteSet::Entry {
    QString path;    // as given
    QByteArray real; // resolved once
    QByteArray name; // in dir
    QByteArray journalName;
    Fd dir;
    Fd journal; // flock'd
    Fd source;  // open from the read on
    // The file's state when it was read: checkUnchanged compares against it, and prepare gives the
    // copy its mode and owner.
    struct stat read {};
    QByteArray newBytes;
    std::vector<JournalRow> rows;
    QByteArray copyName; // empty: none of ours
    bool ours = false;   // the journal holds this run's plan
    // The file is replaced or given up, so its journal is no longer needed.
    bool settled = false;
};

// Resolves the paths and opens their folders first, then takes the locks. The paths should resolve
// to different files, because in Write mode a second entry for one file would wait for the lock
// the first one holds.
SourceWriteSet::SourceWriteSet(const std::vector<QString>& paths, Mode mode, FileStep step)
    : m_mode(mode), m_step(std::move(step)) {
    for (const QString& path : paths) {
        auto e = std::make_unique<Entry>();
        e->path = path;
        // By the name's bytes: a name need not be UTF-8, and Qt's encoding would reach another file.
        const std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(pathToBytes(path).constData(), nullptr),
                                                                    &std::free);
        if (!canonical) {
            fail(path, QStringLiteral("is not there"));
        }
        e->real = QByteArray(canonical.get());
        // For /src/a.bas the name is a.bas and the folder /src. For /a.bas the slash is at 0 and
        // the part before it is empty, so the folder is given as "/".
        const qsizetype slash = e->real.lastIndexOf('/');
        e->name = e->real.mid(slash + 1);
        e->journalName = '.' + e->name + kJournalSuffix;
        const QByteArray folder = slash == 0 ? QByteArray("/") : e->real.left(slash);
        // Later steps open, rename and remove relative to this descriptor, so they stay in this
        // folder even if a part of the path is renamed meanwhile.
        e->dir = Fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!e->dir) {
            fail(path, reason(errno));
        }
        m_entries.push_back(std::move(e));
    }
    // One order for every run, so two runs over overlapping files never wait for each other.
    std::vector<Entry*> order;
    for (const auto& e : m_entries) {
        order.push_back(e.get());
    }
    // Only the pointers are sorted; m_entries keeps the order of the paths given, which the
    // indexes of stage depend on.
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->real < b->real; });
    for (Entry* e : order) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyWaitMs);
        for (;;) {
            // Only Write mode creates a missing journal; settling alone must not leave new files
            // behind.
            const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (mode == Mode::Write ? O_CREAT : 0);
            if (mode == Mode::Write) {
                this->step("lock");
            }
            Fd fd(::openat(e->dir.get(), e->journalName.constData(), flags, 0600));
            if (!fd) {
                if (mode == Mode::SettleOnly && (errno == ENOENT || errno == EACCES || errno == EROFS)) {
                    break; // no run of ours left anything here
                }
                fail(e->path, QStringLiteral("cannot be locked for writing (%1)").arg(reason(errno)));
            }
            // Polled every 5 ms because a blocking flock has no time limit; the deadline counts
            // for each file separately. Each retry opens the name afresh, so it finds a journal
            // that was created in the meantime.
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
                    fail(e->path, QStringLiteral("is in use by another run of number; try again in a moment"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // The run before may have removed the journal after we opened it: lock the one there.
            struct stat held {};
            struct stat there {};
            // A lock on a journal already unlinked would exclude nobody, because other runs open
            // the name and get a different inode. On a mismatch the descriptor closes and the loop
            // starts over.
            if (::fstat(fd.get(), &held) == 0 &&
                ::fstatat(e->dir.get(), e->journalName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
                e->journal = std::move(fd);
                break;
            }
        }
    }
}

SourceWriteSet::~SourceWriteSet() {
    for (const auto& e : m_entries) {
        // Once the rows are in, a journal and its copy stay until their file is settled; so does
        // an earlier run's journal that could not be settled.
        struct stat journal {};
        // settle empties a journal it has dealt with, so bytes in one that is not ours mean an
        // earlier plan is still open.
        const bool earlier = e->journal && !e->ours && ::fstat(e->journal.get(), &journal) == 0 && journal.st_size > 0;
        // Before the commit no row depends on our copy and journal, so both can go. After it they
        // go only for a settled file, since the next run needs them to finish or undo the rest.
        const bool keep = earlier || (m_committed && e->ours && !e->settled);
        if (!keep) {
            if (!e->copyName.isEmpty()) {
                ::unlinkat(e->dir.get(), e->copyName.constData(), 0);
            }
            if (e->journal && m_mode == Mode::Write) {
                ::unlinkat(e->dir.get(), e->journalName.constData(), 0);
            }
        }
    }
}

// Tells the hook, if there is one, which kind of file operation comes next. It is called before
// the operation, so a hook that throws prevents it.
void SourceWriteSet::step(const char* what) const {
    if (m_step) {
        m_step(what);
    }
}

// Removes all copies made for this file, whichever run made them, so it must run under the
// journal's lock and before prepare makes a new one. If the folder cannot be listed, the copies
// stay.
void SourceWriteSet::removeOurTemporaries(Entry& e) const {
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // e.dir stays open. The duplicate shares its read position with e.dir, which is why the
    // listing is rewound first.
    const int dupFd = ::dup(e.dir.get());
    DIR* d = dupFd < 0 ? nullptr : ::fdopendir(dupFd);
    if (d == nullptr) {
        if (dupFd >= 0) {
            ::close(dupFd);
        }
        return;
    }
    ::rewinddir(d);
    const QByteArray prefix = '.' + e.name + kCopyInfix;
    // Names are collected first and removed after the listing is closed, so the folder does not
    // change while it is being read.
    std::vector<QByteArray> found;
    while (const dirent* entry = ::readdir(d)) {
        const QByteArray n(entry->d_name);
        if (n.startsWith(prefix)) {
            found.push_back(n);
        }
    }
    ::closedir(d);
    for (const QByteArray& n : found) {
        step("remove");
        ::unlinkat(e.dir.get(), n.constData(), 0);
    }
}

// The name goes before the lock does. A run waiting for the lock then finds that its descriptor
// and the name no longer match, and opens a new journal.
void SourceWriteSet::closeJournal(Entry& e, bool remove) {
    if (remove && e.journal) {
        step("remove");
        ::unlinkat(e.dir.get(), e.journalName.constData(), 0);
        ::fsync(e.dir.get());
    }
    e.journal.reset();
}

// Call it before read, since settling can rename a copy over the source. In Write mode the emptied
// journals stay open and locked for prepare to fill.
QStringList SourceWriteSet::settleInterrupted(engine::Database& db) {
    QStringList notes;
    for (const auto& e : m_entries) {
        if (!e->journal) {
            continue;
        }
        notes << settle(*e, db);
        if (m_mode == Mode::SettleOnly) {
            closeJournal(*e, true);
        }
    }
    return notes;
}

// Decides from the register and the file's digest how far the earlier run got. Rows in with the
// old text means the rename is still due, or the rows go if the copy is unusable. Rows in with the
// new text means it was complete. Rows in with some other text means they are taken out.
QStringList SourceWriteSet::settle(Entry& e, engine::Database& db) {
    const std::optional<QByteArray> text = readDescriptor(e.journal.get(), true);
    if (!text || text->isEmpty()) {
        // Killed before its journal was written: nothing of it was committed.
        removeOurTemporaries(e);
        return {};
    }
    const std::optional<SourceJournal> j = SourceJournal::parse(*text);
    QStringList notes;
    // A journal that names another file is not this file's.
    if (j && (j->file.isEmpty() || j->file == e.name)) {
        ProjectWrite write(db, Variant(j->project));
        // If one row is absent or bears another name, the commit counts as not having happened and
        // the register is left as it is.
        const bool rowsIn = std::all_of(j->rows.begin(), j->rows.end(), [&](const JournalRow& r) {
            engine::Recordset rs = write.rowsHolding(r.number);
            return !rs.AtEOF() && rs.Field(QStringLiteral("CustFunctionName")).toText() == r.name;
        });
        const std::optional<QByteArray> now = readAt(e.dir.get(), e.name);
        // An unreadable file gets an empty digest, which matches neither digest of the journal
        // because parse refuses empty ones.
        const QByteArray nowDigest = now ? contentDigest(*now) : QByteArray();
        if (rowsIn && nowDigest == j->oldDigest) {
            const std::optional<QByteArray> copy = readAt(e.dir.get(), j->temporary);
            // The copy takes the file's place only if it holds exactly the planned text.
            if (copy && contentDigest(*copy) == j->newDigest) {
                step("rename");
                if (::renameat(e.dir.get(), j->temporary.constData(), e.dir.get(), e.name.constData()) == 0) {
                    ::fsync(e.dir.get());
                    notes << QStringLiteral("%1: the handlers an interrupted run of number gave it were put in.")
                                 .arg(shownFileName(e.path));
                }
            } else {
                for (const JournalRow& r : j->rows) {
                    write.remove(r.number);
                }
                notes << QStringLiteral("%1: the rows of an interrupted run of number were taken back out of the "
                                        "register.")
                             .arg(shownFileName(e.path));
            }
        } else if (rowsIn && nowDigest != j->newDigest) {
            // Someone else's text stands there now; the handlers never landed.
            for (const JournalRow& r : j->rows) {
                write.remove(r.number);
            }
            notes << QStringLiteral("%1 changed after an interrupted run of number; its rows were taken back out of "
                                    "the register.")
                         .arg(shownFileName(e.path));
        }
        // Must come before the journal is emptied. If the run dies between the two, the next one
        // reads the same journal, finds the removed rows absent and has nothing to undo.
        write.commit();
    }
    removeOurTemporaries(e);
    step("journal");
    // Emptied, not unlinked, so the lock stays on the file that the journal's name leads to.
    if (::ftruncate(e.journal.get(), 0) == 0) {
        ::fsync(e.journal.get());
    }
    return notes;
}

void SourceWriteSet::read() {
    m_files.clear();
    for (const auto& e : m_entries) {
        // The path was resolved at the start, so a link here is new. The descriptor stays open so
        // that checkUnchanged can examine the same file again.
        e->source = Fd(::openat(e->dir.get(), e->name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!e->source) {
            fail(e->path, errno == ELOOP ? QStringLiteral("became a symbolic link after number started")
                                         : QStringLiteral("cannot be read (%1)").arg(reason(errno)));
        }
        if (::fstat(e->source.get(), &e->read) != 0) {
            fail(e->path, reason(errno));
        }
        if (!S_ISREG(e->read.st_mode)) {
            fail(e->path, QStringLiteral("is not a file"));
        }
        // Checked before the contents are loaded, so an oversized file costs no memory.
        if (e->read.st_size > vbsource::kMaxModuleBytes) {
            throw Failure(QStringLiteral("%1 is larger than %2 MB, far more than any module holds; it was not read.")
                              .arg(quotedFileName(e->path))
                              .arg(vbsource::kMaxModuleBytes / (1024 * 1024)));
        }
        // A rename needs write permission only on the folder, so without this test a read-only
        // file would be replaced. The mode bits are tested as well because root passes the access
        // check even for a file of mode 0444.
        if (m_mode == Mode::Write &&
            ((e->read.st_mode & 0222) == 0 || ::faccessat(e->dir.get(), e->name.constData(), W_OK, AT_EACCESS) != 0)) {
            fail(e->path, QStringLiteral("is read-only"));
        }
        const std::optional<QByteArray> bytes = readDescriptor(e->source.get(), true);
        if (!bytes) {
            fail(e->path, QStringLiteral("cannot be read (%1)").arg(reason(errno)));
        }
        m_files.push_back({e->path, *bytes});
    }
}

// Needs the index of a file that read has loaded, and each file at most once: a second call would
// put its index in m_staged twice and make prepare write two copies.
void SourceWriteSet::stage(std::size_t i, QByteArray bytes, std::vector<JournalRow> rows) {
    m_entries[i]->newBytes = std::move(bytes);
    m_entries[i]->rows = std::move(rows);
    m_staged.push_back(i);
}

// The order matters for each file: the copy is complete and synced before the journal names it,
// and the journal is synced before this returns. A journal that survives a crash can then rely on
// its copy.
void SourceWriteSet::prepare(const QString& project) {
    for (const std::size_t i : m_staged) {
        Entry& e = *m_entries[i];
        Fd copy;
        QByteArray name;
        for (int attempt = 0; !copy; ++attempt) {
            name = '.' + e.name + kCopyInfix + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
            step("copy");
            copy =
                Fd(::openat(e.dir.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            // Only a name already taken is tried again, with a new random ending. Attempts 0 to
            // 100 may collide; a collision at 101 fails, as does any other error at once.
            if (!copy && (errno != EEXIST || attempt > 100)) {
                throw Failure(QStringLiteral("Could not save %1: %2.").arg(quotedFileName(e.path), reason(errno)));
            }
        }
        // Noted as soon as the copy exists, so that the destructor knows of it if a later step
        // throws.
        e.copyName = name;
        step("write");
        const bool written = writeAll(copy.get(), e.newBytes);
        const int err = errno;
        // The rename puts the copy's own mode and owner in the file's place, so they are matched
        // here. Ordinary users may not give files away, so a failed fchown counts only for root.
        if (!written || ::fchmod(copy.get(), e.read.st_mode & 07777) != 0 ||
            (::fchown(copy.get(), e.read.st_uid, e.read.st_gid) != 0 && ::geteuid() == 0)) {
            throw Failure(
                QStringLiteral("Could not save %1: %2.").arg(quotedFileName(e.path), reason(written ? errno : err)));
        }
        step("sync");
        if (::fsync(copy.get()) != 0) {
            throw Failure(QStringLiteral("Could not save %1: %2.").arg(quotedFileName(e.path), reason(errno)));
        }
        SourceJournal j{project, e.name, name, contentDigest(m_files[i].bytes), contentDigest(e.newBytes), e.rows};
        step("journal");
        if (::ftruncate(e.journal.get(), 0) != 0 || !writeAll(e.journal.get(), j.text())) {
            throw Failure(QStringLiteral("Could not save %1: %2.").arg(quotedFileName(e.path), reason(errno)));
        }
        // From here the destructor treats the journal as this run's plan and no longer as an
        // earlier one's.
        e.ours = true;
        step("sync");
        // Syncing the folder as well makes the names of the copy and the journal durable, not just
        // their contents.
        if (::fsync(e.journal.get()) != 0 || ::fsync(e.dir.get()) != 0) {
            throw Failure(QStringLiteral("Could not save %1: %2.").arg(quotedFileName(e.path), reason(errno)));
        }
    }
}

void SourceWriteSet::checkUnchanged() const {
    for (const std::size_t i : m_staged) {
        const Entry& e = *m_entries[i];
        struct stat there {};
        struct stat held {};
        // Looking up the name catches another file put in its place. The bytes are compared
        // afterwards because an edit can leave size and time as they were.
        const bool same = ::fstatat(e.dir.get(), e.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                          ::fstat(e.source.get(), &held) == 0 && sameFile(there, e.read) && sameFile(held, e.read);
        const std::optional<QByteArray> bytes = same ? readDescriptor(e.source.get(), true) : std::nullopt;
        if (!bytes || *bytes != m_files[i].bytes) {
            throw Failure(QStringLiteral("%1 was changed by another program while number worked; nothing was changed.")
                              .arg(quotedFileName(e.path)));
        }
    }
}

// Returns the position in m_staged of the first file that could not be replaced, or nothing if all
// were. With three files staged and the second failing, it returns 1: the first is in place, and
// stagedFrom(1) and abandonFrom(1) cover the other two.
std::optional<std::size_t> SourceWriteSet::replace(QString& failure) {
    for (std::size_t k = 0; k < m_staged.size(); ++k) {
        Entry& e = *m_entries[m_staged[k]];
        step("rename");
        if (::renameat(e.dir.get(), e.copyName.constData(), e.dir.get(), e.name.constData()) != 0) {
            failure = QStringLiteral("Could not save %1: %2.").arg(quotedFileName(e.path), reason(errno));
            return k;
        }
        // The copy now bears the file's name, so there is nothing left under the old one to
        // remove.
        e.copyName.clear();
        step("sync");
        ::fsync(e.dir.get());
        e.settled = true;
    }
    return std::nullopt;
}

// Takes a position from replace, not a file index, and gives the rows whose handlers are not in
// place.
std::vector<std::pair<QString, std::vector<JournalRow>>> SourceWriteSet::stagedFrom(std::size_t index) const {
    std::vector<std::pair<QString, std::vector<JournalRow>>> out;
    for (std::size_t k = index; k < m_staged.size(); ++k) {
        const Entry& e = *m_entries[m_staged[k]];
        out.emplace_back(e.path, e.rows);
    }
    return out;
}

// Call it only when the rows of these files are out of the register again: marking them settled
// lets their journals go, and with them the record a later run would need to undo those rows.
void SourceWriteSet::abandonFrom(std::size_t index) {
    for (std::size_t k = index; k < m_staged.size(); ++k) {
        Entry& e = *m_entries[m_staged[k]];
        if (!e.copyName.isEmpty()) {
            step("remove");
            ::unlinkat(e.dir.get(), e.copyName.constData(), 0);
            e.copyName.clear();
        }
        e.settled = true;
    }
}

// Removes the journals of all entries, staged or not, without looking at settled, so every staged
// file must have been replaced or abandoned first.
void SourceWriteSet::finish() {
    for (const auto& e : m_entries) {
        closeJournal(*e, true);
    }
}

} // namespace tw

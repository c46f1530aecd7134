#pragma once

#include "core/SourceJournal.h"
#include "platform/Engine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

/// Called before each change the set makes to a file, with its kind ("lock", "copy", "write",
/// "sync", "journal", "rename", "remove"), so that a test can end the process there as a kill
/// would, or change a file there as another program would.
using FileStep = std::function<void(const char* what)>;

/// The source files one run of `number` rewrites, and the journal beside each that lets the next
/// run (or `check`) finish or take back what a killed run left.
///
/// The order: lock each file's journal (`.NAME.trapwise-number` beside it, flock'd; one run per
/// file at a time), settle what an earlier run left, read each file once (no link followed that
/// was not there at the start: a source given as a link is resolved once, and the file it points
/// at is read and replaced), write each new text beside its file and sync it, write and sync the
/// journal, check no file changed, commit the rows (the caller), check again, rename each copy
/// over its file, remove the journals. A kill before the commit leaves nothing that counts; after
/// it, the journal names the synced copies and rows, and settling finishes the renames, or takes
/// the rows back when the file has changed since.
class SourceWriteSet {
public:
    enum class Mode {
        Write,     // a run that rewrites the files
        SettleOnly // only settles what an interrupted run left; creates nothing
    };

    struct File {
        QString path; // as given
        QByteArray bytes;
    };

    /// Locks each file's journal, waiting as long as the store's busy timeout for another run.
    /// Fails with Failure naming a file that is not there, is not a regular file, is read-only
    /// (Mode::Write) or is in use by another run.
    explicit SourceWriteSet(const std::vector<QString>& paths, Mode mode = Mode::Write, FileStep step = {});
    ~SourceWriteSet();
    SourceWriteSet(const SourceWriteSet&) = delete;
    SourceWriteSet& operator=(const SourceWriteSet&) = delete;

    /// Finishes or takes back what an interrupted run left beside these files, in the store db;
    /// one line for each file settled. Fails with EngineError or Failure; what is left then stays
    /// for the next run.
    QStringList settleInterrupted(engine::Database& db);

    /// Reads every file once (after settleInterrupted). Fails with Failure naming the file.
    void read();
    const std::vector<File>& files() const { return m_files; }

    /// The new text of file i and the rows that come with it.
    void stage(std::size_t i, QByteArray bytes, std::vector<JournalRow> rows);
    /// Writes each staged file's new text beside it and its journal for project, both synced.
    /// Fails with Failure naming the file; nothing has changed then.
    void prepare(const QString& project);
    /// Fails with Failure naming the first staged file that is no longer the one read.
    void checkUnchanged() const;
    /// To be called once the rows are committed: from then on a failure leaves the journals for
    /// the next run unless the rows are taken back (abandon).
    void committed() { m_committed = true; }
    /// Renames each staged copy over its file, in order. Returns the index among the staged
    /// files of the first that could not be replaced, and why in failure; the files after it
    /// are not touched either.
    std::optional<std::size_t> replace(QString& failure);
    /// The staged files from the index given on, with their rows.
    std::vector<std::pair<QString, std::vector<JournalRow>>> stagedFrom(std::size_t index) const;
    /// Drops the new texts of the staged files from index on (their rows were taken back).
    void abandonFrom(std::size_t index);
    /// Removes the journals: every staged file replaced or abandoned.
    void finish();

private:
    struct Entry;
    void step(const char* what) const;
    QStringList settle(Entry& e, engine::Database& db);
    void removeOurTemporaries(Entry& e) const;
    void closeJournal(Entry& e, bool remove);

    Mode m_mode;
    FileStep m_step;
    std::vector<std::unique_ptr<Entry>> m_entries; // in the order given
    std::vector<File> m_files;
    std::vector<std::size_t> m_staged; // indexes of m_entries, in order
    bool m_committed = false;
};

} // namespace tw

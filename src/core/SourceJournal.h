#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

/// One row a run of `number` writes for a file.
struct JournalRow {
    std::int64_t number = 0;
    QString name;
    friend bool operator==(const JournalRow&, const JournalRow&) = default;
};

/// What a run of `number` is about to do to one source file, written beside it and synced before
/// the rows are committed, so that a later run can tell what an interrupted one left: the project,
/// the file, the rows, the synced copy that is to take the file's place, and digests of the old and
/// new text.
struct SourceJournal {
    QString project;
    QByteArray file;      // the file's name in its directory, as bytes: it need not be UTF-8
    QByteArray temporary; // the copy's name in the file's directory
    QByteArray oldDigest;
    QByteArray newDigest;
    std::vector<JournalRow> rows;

    QByteArray text() const;
    /// The journal that text holds; none when it is incomplete (a run killed while writing it,
    /// which therefore committed nothing) or not ours.
    static std::optional<SourceJournal> parse(const QByteArray& text);
    friend bool operator==(const SourceJournal&, const SourceJournal&) = default;
};

/// The digest a journal keeps of a file's bytes.
QByteArray contentDigest(const QByteArray& bytes);

} // namespace tw

/*
 * Turns a SourceJournal into lines of text and back. text writes a fixed first line, a key and a
 * value for each field and row, and a closing line; parse accepts only a text with both ends in
 * place and the needed fields filled. Names travel as base64, which keeps spaces and line ends out
 * of the values.
 */
#include "core/SourceJournal.h"

#include <QCryptographicHash>
#include <QList>

namespace tw {

namespace {

constexpr char kFirstLine[] = "trapwise number journal 1";
constexpr char kLastLine[] = "end";

QByteArray field(const QString& text) {
    return text.toUtf8().toBase64();
}

QString unfield(const QByteArray& bytes) {
    return QString::fromUtf8(QByteArray::fromBase64(bytes));
}

} // namespace

QByteArray contentDigest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray SourceJournal::text() const {
    QByteArray t = QByteArray(kFirstLine) + '\n';
    t += "project " + field(project) + '\n';
    t += "file " + file.toBase64() + '\n';
    t += "temporary " + temporary.toBase64() + '\n';
    t += "old " + oldDigest + '\n';
    t += "new " + newDigest + '\n';
    for (const JournalRow& r : rows) {
        t += "row " + QByteArray::number(r.number) + ' ' + field(r.name) + '\n';
    }
    t += QByteArray(kLastLine) + '\n';
    return t;
}

std::optional<SourceJournal> SourceJournal::parse(const QByteArray& text) {
    // The final line end leaves an empty last element, so the shortest text to pass the next test
    // has three elements: first line, last line, empty.
    QList<QByteArray> lines = text.split('\n');
    // A complete journal ends in its last line and a line end.
    if (lines.size() < 3 || !lines.last().isEmpty() || lines[lines.size() - 2] != kLastLine ||
        lines.first() != kFirstLine) {
        return std::nullopt;
    }
    SourceJournal j;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QByteArray& line = lines[i];
        const qsizetype space = line.indexOf(' ');
        if (space < 0) {
            return std::nullopt;
        }
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (key == "project") {
            j.project = unfield(value);
        } else if (key == "file") {
            j.file = QByteArray::fromBase64(value);
        } else if (key == "temporary") {
            j.temporary = QByteArray::fromBase64(value);
        } else if (key == "old") {
            j.oldDigest = value;
        } else if (key == "new") {
            j.newDigest = value;
        } else if (key == "row") {
            // For the line "row 12 Rm9v" the value is "12 Rm9v", second is 2, and the row becomes
            // number 12 with the name Foo.
            const qsizetype second = value.indexOf(' ');
            bool ok = false;
            const std::int64_t number = value.left(second).toLongLong(&ok);
            if (second < 0 || !ok) {
                return std::nullopt;
            }
            j.rows.push_back({number, unfield(value.mid(second + 1))});
        } else {
            // One unknown key refuses the whole journal, so that no run acts on a plan it
            // understands only in part.
            return std::nullopt;
        }
    }
    // A journal written before it named its file has no file line.
    if (j.temporary.isEmpty() || j.temporary.contains('/') || j.file.contains('/') || j.oldDigest.isEmpty() ||
        j.newDigest.isEmpty()) {
        // Both names are used relative to the file's directory, and a slash could lead out of it.
        // Empty digests are refused because settle uses an empty one for a file it cannot read.
        return std::nullopt;
    }
    return j;
}

} // namespace tw

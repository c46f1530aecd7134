/*
 * Writes the chosen rows of the register to standard output, to one file, or to a folder of HTML
 * pages. Arguments are checked first and the cursor is opened next, so a failure there leaves the
 * target untouched. Output to a regular file or a page goes through a ReplacementFile: write,
 * flush, close the stream, set the mode, flush the replacement, rename, so the final name changes
 * only once the content is complete. The directory is synced after the renames.
 */
#include "platform/AtomicReplace.h"
#include "platform/Files.h"
#include "register/Commands.h"
#include "register/RegisterDocuments.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"
#include "register/TextCells.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tw::reg {

namespace {

struct FileCloser {
    // The result of fclose is dropped here, so this serves only the failure paths. Where success
    // matters, the code releases the handle and checks fclose itself.
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

/// A page set's files in one folder, each written beside itself and renamed into place when done.
/// The names come from PageFileNames, never from what a user typed.
class FolderPages : public PageSink {
public:
    explicit FolderPages(QString folder) : m_folder(std::move(folder)) {}

    // Starts the next page. m_file is null at this point because close released the previous
    // stream, so the test below sees only this page's result. The returned Output stays valid
    // until close resets it.
    Output& open(const QString& fileName) override {
        const QByteArray target = QFile::encodeName(m_folder + QLatin1Char('/') + fileName);
        m_target = target;
        m_name = fileName;
        m_replacement.emplace(
            ReplacementFile::unique(QFile::encodeName(m_folder) + "/." + QFile::encodeName(fileName) + ".XXXXXX"));
        if (m_replacement->pending()) {
            // The stream gets a duplicate of the descriptor, because fclose closes the one it was
            // given and the replacement still needs its own for the steps after that. If fcntl
            // fails, fdopen is handed -1 and returns null, which the next test catches.
            m_file.reset(::fdopen(::fcntl(m_replacement->fd(), F_DUPFD_CLOEXEC, 0), "wb"));
        }
        if (!m_file) {
            throw WriteError(failed(fileName));
        }
        m_out.emplace(m_file.get());
        return *m_out;
    }

    Output& current() override { return *m_out; }

    // Finishes the open page. The Output goes before the stream it was built on, and release
    // passes the stream to fclose exactly once. If the flush failed, fclose is skipped here and
    // FileCloser closes the stream later.
    void close() override {
        const bool written = m_out->flush();
        m_out.reset();
        if (!written || std::fclose(m_file.release()) != 0) {
            throw WriteError(failed(m_name));
        }
        struct stat old {};
        // An existing regular file keeps its permission bits, so one with 0640 is still 0640 after
        // the replacement. Any other case takes the default for new files.
        const mode_t mode =
            ::stat(m_target.constData(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : defaultFileMode();
        // The mode and the content are settled before the rename, so the target name never shows a
        // half-written page or one with other permissions.
        if (!m_replacement->setMode(mode) || !m_replacement->flush() || !m_replacement->renameTo(m_target)) {
            throw WriteError(failed(m_name));
        }
        m_replacement.reset();
    }

    struct WriteError {
        QString message;
    };

private:
    QString failed(const QString& fileName) const {
        return QStringLiteral("Could not write '%1': %2.\n")
            .arg(m_folder + QLatin1Char('/') + fileName, QString::fromLocal8Bit(std::strerror(errno)));
    }

    QString m_folder;
    QString m_name;
    QByteArray m_target;
    std::optional<ReplacementFile> m_replacement;
    FileHandle m_file;
    // Declared after m_file and so destroyed before it, since it was built on the stream that
    // m_file owns.
    std::optional<Output> m_out;
};

/// A page set when the output names a folder: one that exists, or a name ending in "/".
bool namesFolder(const QString& target) {
    // "pages/" counts as a folder even before it exists; "pages" does so only if it is one
    // already, and otherwise becomes a file.
    return target.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir();
}

int writeFolder(engine::Cursor& rows, const QString& target, Output& err) {
    const QString folder = QFileInfo(target).absoluteFilePath();
    // Makes only the last folder of the path, so a missing parent is reported as a failure. The
    // process's umask narrows 0777.
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        err << QStringLiteral("Could not make the folder '%1': %2.\n")
                   .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return status::Problems;
    }
    FolderPages pages(folder);
    try {
        // Each page is renamed into place as it is closed, so the pages finished before a failure
        // remain in the folder.
        writeHtmlPages(rows, pages, &err);
    } catch (const FolderPages::WriteError& e) {
        err << e.message;
        return status::Problems;
    }
    // One sync after the last page covers the renames of the whole set.
    syncDirectory(folder);
    return status::Ok;
}

} // namespace

int runExport(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    const QString format = line.value(QStringLiteral("--format"));
    const auto rowFormat = rowFormatNamed(format);
    const bool html = format == QLatin1String("html");
    const bool markdown = format == QLatin1String("md");
    if (!rowFormat && !html && !markdown) {
        throw UsageError(QStringLiteral("export needs --format csv, json, html or md"));
    }
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("export takes no other arguments"));
    }
    const QString target = line.value(QStringLiteral("--output"));
    // An empty target means standard output and must not reach namesFolder as a path.
    const bool folder = !target.isEmpty() && namesFolder(target);
    if (folder && !html) {
        throw UsageError(QStringLiteral("only --format html writes into a folder"));
    }
    engine::Database db = engine::Database::open(store.address);
    engine::Cursor rows = db.openCursor(registerRowsChosen(db, line));
    if (folder) {
        return writeFolder(rows, target, err);
    }

    // A file is written beside itself and renamed over at the end, so a failure leaves the old one;
    // what cannot be replaced (a terminal, a pipe, a folder) is opened as it is.
    std::optional<ReplacementFile> replacement;
    QByteArray targetName;
    QString targetDir;
    mode_t mode = 0;
    FileHandle file;
    if (!target.isEmpty()) {
        const QFileInfo given(target);
        // An existing target is resolved through its symbolic links, because renaming over a link
        // would replace the link and not the file it points to.
        const QFileInfo info(given.exists() ? given.canonicalFilePath() : given.absoluteFilePath());
        targetName = QFile::encodeName(info.absoluteFilePath());
        targetDir = info.absolutePath();
        struct stat old {};
        const bool exists = ::stat(targetName.constData(), &old) == 0;
        // A new name or a regular file is replaced by rename. A device or pipe must keep its
        // identity, so it is opened directly below and replacement stays empty.
        if (!exists || S_ISREG(old.st_mode)) {
            mode = exists ? old.st_mode & 07777 : defaultFileMode();
            // The temporary file lies in the target's own folder because a rename works only
            // within one file system.
            replacement.emplace(ReplacementFile::unique(QFile::encodeName(targetDir) + "/." +
                                                        QFile::encodeName(info.fileName()) + ".XXXXXX"));
            if (replacement->pending()) {
                file.reset(::fdopen(::fcntl(replacement->fd(), F_DUPFD_CLOEXEC, 0), "wb"));
            }
        } else {
            file.reset(std::fopen(targetName.constData(), "wb"));
        }
        if (!file) {
            err << QStringLiteral("Could not write '%1': %2.\n")
                       .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
            return status::Problems;
        }
    }
    bool written = false;
    long rowCount = 0;
    {
        // An Output needs a stream to be built on, so without a target it gets stdout but is not
        // written to; the caller's out is the sink then. The block ends document's life before its
        // stream is closed below.
        Output document(file ? file.get() : stdout);
        Output& sink = file ? document : out;
        if (rowFormat) {
            writeRows(rows, *rowFormat, sink, {}, true, RowWriting{line.has(QStringLiteral("--raw")), &err});
        } else if (html) {
            rowCount = writeHtmlDocument(rows, sink, &err);
        } else {
            writeMarkdownDocument(rows, sink, &err);
        }
        written = sink.flush();
    }
    // The close is checked too, since the last buffered bytes may fail only there. Returning here
    // skips the rename, so a file that was to be replaced keeps its old content.
    if (file && (!written || std::fclose(file.release()) != 0)) {
        err << QStringLiteral("Could not write '%1'.\n").arg(target);
        return status::Problems;
    }
    if (replacement) {
        if (!replacement->setMode(mode) || !replacement->flush() || !replacement->renameTo(targetName)) {
            err << QStringLiteral("Could not write '%1': %2.\n")
                       .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
            return status::Problems;
        }
        syncDirectory(targetDir);
    }
    // Only the HTML branch sets rowCount; for the other formats it is still 0 and no hint appears.
    // The document is complete by now, so the status stays Ok.
    if (rowCount > kRowsForOnePage) {
        err << QStringLiteral("%1 rows on one page open slowly in a browser; -o DIR/ writes an index and a page "
                              "per project.\n")
                   .arg(rowCount);
    }
    return status::Ok;
}

const CommandEntry& exportCommand() {
    static const CommandEntry kEntry{
        "export",
        "export --format csv|json|html|md [--project P] [--raw] [-o FILE|DIR/]",
        "Writes the register as a document: CSV, JSON, Markdown, or one HTML page with a sortable table\n"
        "per project that needs no server. With --format html and -o naming a folder (one that exists,\n"
        "or a name ending in /), writes index.html, listing the projects, and one page per project:\n"
        "the form for a large register. CSV neutralises formulas as list does, unless --raw.\n",
        {kProjectOption, kFormatOption, kRawOption, OptionRule{QStringLiteral("--output"), true, QStringLiteral("-o")}},
        StoreArgument::Option,
        0,
        runExport};
    return kEntry;
}

} // namespace tw::reg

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

namespace tw::reg {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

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
    engine::Database db = engine::Database::open(store.address);
    engine::Cursor rows = db.openCursor(registerRowsChosen(db, line));

    const QString target = line.value(QStringLiteral("--output"));
    // A file is written beside itself and renamed over at the end, so a failure leaves the old one;
    // what cannot be replaced (a terminal, a pipe, a folder) is opened as it is.
    std::optional<ReplacementFile> replacement;
    QByteArray targetName;
    QString targetDir;
    mode_t mode = 0;
    FileHandle file;
    if (!target.isEmpty()) {
        const QFileInfo given(target);
        const QFileInfo info(given.exists() ? given.canonicalFilePath() : given.absoluteFilePath());
        targetName = QFile::encodeName(info.absoluteFilePath());
        targetDir = info.absolutePath();
        struct stat old {};
        const bool exists = ::stat(targetName.constData(), &old) == 0;
        if (!exists || S_ISREG(old.st_mode)) {
            mode = exists ? old.st_mode & 07777 : defaultFileMode();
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
    {
        Output document(file ? file.get() : stdout);
        Output& sink = file ? document : out;
        if (rowFormat) {
            writeRows(rows, *rowFormat, sink, {}, true, RowWriting{line.has(QStringLiteral("--raw")), &err});
        } else if (html) {
            writeHtmlDocument(rows, sink, &err);
        } else {
            writeMarkdownDocument(rows, sink, &err);
        }
        written = sink.flush();
    }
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
    return status::Ok;
}

const CommandEntry& exportCommand() {
    static const CommandEntry kEntry{
        "export",
        "export --format csv|json|html|md [--project P] [--raw] [-o FILE]",
        "Writes the register as a document: CSV, JSON, Markdown, or one HTML page with a sortable table\n"
        "per project that needs no server. CSV neutralises formulas as list does, unless --raw.\n",
        {kProjectOption, kFormatOption, kRawOption, OptionRule{QStringLiteral("--output"), true, QStringLiteral("-o")}},
        StoreArgument::Option,
        0,
        runExport};
    return kEntry;
}

} // namespace tw::reg

#include "platform/AtomicReplace.h"
#include "platform/Files.h"
#include "register/Commands.h"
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

const char* const kPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Error number register</title>
<style>
body { font-family: sans-serif; margin: 2em; }
table { border-collapse: collapse; margin-bottom: 2em; }
th, td { border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
th { background: #eee; cursor: pointer; user-select: none; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
td.n { text-align: right; }
</style>
</head>
<body>
<h1>Error number register</h1>
)";

// Sorts a table by the column whose header is clicked; numbers as numbers, texts ignoring case.
const char* const kPageTail = R"(<script>
document.querySelectorAll("table.register").forEach(function (table) {
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (th, column) {
    th.addEventListener("click", function () {
      var up = th.getAttribute("aria-sort") !== "ascending";
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
      th.setAttribute("aria-sort", up ? "ascending" : "descending");
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      var numeric = th.dataset.type === "number";
      rows.sort(function (a, b) {
        var x = a.cells[column].textContent, y = b.cells[column].textContent;
        var d = numeric ? Number(x) - Number(y) : x.localeCompare(y, undefined, { sensitivity: "base" });
        return up ? d : -d;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
});
</script>
</body>
</html>
)";

class Document {
public:
    virtual ~Document() = default;
    virtual void begin() {}
    virtual void project(std::string_view name, bool first) = 0;
    virtual void row(const engine::Cursor& rows) = 0;
    virtual void end() = 0;
};

void appendCell(std::string& line, const engine::Cursor& rows, int c, void (*escape)(std::string&, std::string_view)) {
    switch (rows.type(c)) {
    case engine::Cursor::Type::Null:
        break;
    case engine::Cursor::Type::Integer:
        line.append(std::to_string(rows.integer(c)));
        break;
    case engine::Cursor::Type::Text:
        escape(line, rows.text(c));
        break;
    }
}

class HtmlDocument : public Document {
public:
    explicit HtmlDocument(Output& out) : m_out(out) {}
    void begin() override { m_out << kPageHead; }
    void project(std::string_view name, bool first) override {
        std::string line = first ? "" : "</tbody>\n</table>\n</section>\n";
        line.append("<section>\n<h2>");
        appendHtml(line, name);
        line.append("</h2>\n<table class=\"register\">\n<thead>\n<tr>");
        const QStringList& fields = registerFields();
        for (int c = 0; c < fields.size(); ++c) {
            if (c == field::Project) {
                continue;
            }
            const bool numeric = c == field::CustErrNum || c >= field::CustErrMB2 + 2 || c == field::CustErrMB2;
            line.append(numeric ? "<th data-type=\"number\">" : "<th>");
            appendHtml(line, fields[c].toStdString());
            line.append("</th>");
        }
        line.append("</tr>\n</thead>\n<tbody>\n");
        m_out << std::string_view(line);
        m_open = true;
    }
    void row(const engine::Cursor& rows) override {
        std::string line = "<tr>";
        for (int c = 0; c < static_cast<int>(registerFields().size()); ++c) {
            if (c == field::Project) {
                continue;
            }
            line.append(rows.type(c) == engine::Cursor::Type::Integer ? "<td class=\"n\">" : "<td>");
            appendCell(line, rows, c, appendHtml);
            line.append("</td>");
        }
        line.append("</tr>\n");
        m_out << std::string_view(line);
    }
    void end() override {
        if (m_open) {
            m_out << "</tbody>\n</table>\n</section>\n";
        } else {
            m_out << "<p>The register holds no rows.</p>\n";
        }
        m_out << kPageTail;
    }

private:
    Output& m_out;
    bool m_open = false;
};

class MarkdownDocument : public Document {
public:
    explicit MarkdownDocument(Output& out) : m_out(out) {}
    void begin() override { m_out << "# Error number register\n"; }
    void project(std::string_view name, bool) override {
        std::string line = "\n## ";
        appendMarkdown(line, name);
        line.append("\n\n|");
        std::string rule = "|";
        const QStringList& fields = registerFields();
        for (int c = 0; c < fields.size(); ++c) {
            if (c == field::Project) {
                continue;
            }
            line.push_back(' ');
            line.append(fields[c].toStdString());
            line.append(" |");
            rule.append(c == field::CustErrNum || c == field::CustErrMB2 ? " ---: |" : " --- |");
        }
        line.push_back('\n');
        line.append(rule);
        line.push_back('\n');
        m_out << std::string_view(line);
    }
    void row(const engine::Cursor& rows) override {
        std::string line = "|";
        for (int c = 0; c < static_cast<int>(registerFields().size()); ++c) {
            if (c == field::Project) {
                continue;
            }
            line.push_back(' ');
            appendCell(line, rows, c, appendMarkdown);
            line.append(" |");
        }
        line.push_back('\n');
        m_out << std::string_view(line);
    }
    void end() override {}

private:
    Output& m_out;
};

void writeDocument(engine::Cursor& rows, Document& doc, Output& notices) {
    doc.begin();
    std::string current;
    bool first = true;
    bool noticed = false;
    while (rows.next()) {
        if (!noticed && rowHasInvalidUtf8(rows)) {
            notices << kInvalidUtf8Notice;
            noticed = true;
        }
        const std::string_view name = rows.text(field::Project);
        // The store's order ignores letter case; so does the grouping.
        if (first || QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                             .compare(QString::fromStdString(current), Qt::CaseInsensitive) != 0) {
            doc.project(name, first);
            current.assign(name);
            first = false;
        }
        doc.row(rows);
    }
    doc.end();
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
            HtmlDocument doc(sink);
            writeDocument(rows, doc, err);
        } else {
            MarkdownDocument doc(sink);
            writeDocument(rows, doc, err);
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

} // namespace tw::reg

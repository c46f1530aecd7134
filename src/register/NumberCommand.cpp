#include "builder/HandlerSnippet.h"
#include "builder/Numbering.h"
#include "core/ProjectTemplate.h"
#include "core/TemplateInsertion.h"
#include "platform/Failure.h"
#include "register/Commands.h"
#include "register/SourceEdit.h"
#include "register/SourceFiles.h"
#include "register/TextCells.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"
#include "store/StoreState.h"
#include "vbsource/AtomicSave.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

#include <QFile>
#include <QStringList>

#include <memory>
#include <vector>

namespace tw::reg {

namespace {

constexpr std::int64_t kFirstNumber = 32767;
constexpr std::int32_t kExitFunction = 1;
constexpr std::int32_t kExitSub = 2;

struct SourceFile {
    QString path;
    QByteArray bytes;
    vbsource::Module module;
    std::vector<const vbsource::Procedure*> toNumber;
};

/// A new handler's record as the window fills it, with the exit statement the procedure needs.
CustErrRecord defaultRecord(const QString& project, const QString& procedure, std::int64_t number, bool isSub) {
    CustErrRecord r = numberedRecord(project, procedure, number);
    r.CustErrEF = isSub ? kExitSub : kExitFunction;
    return r;
}

void insertRow(engine::Database& db, const CustErrRecord& r, const Variant& project) {
    QStringList fields;
    QStringList marks;
    std::vector<Variant> values;
    for (const auto& [field, value] : storedFields(r, project, r.CustErrNum)) {
        fields << QLatin1Char('[') + field + QLatin1Char(']');
        marks << QLatin1Char('?') + QString::number(values.size() + 1);
        values.push_back(value);
    }
    db.Execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                   .arg(kCustomErrorsTable, fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
}

QByteArray encoded(const QString& text, const QString& file) {
    const auto bytes = vbsource::encodeWindows1252(text);
    if (!bytes) {
        throw Failure(QStringLiteral("'%1' cannot hold the line \"%2\" in its code page, Windows-1252; nothing was "
                                     "changed.")
                          .arg(file, printable(text)));
    }
    return *bytes;
}

} // namespace

int runNumber(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    if (!line.has(QStringLiteral("--project"))) {
        throw UsageError(QStringLiteral("number needs --project"));
    }
    if (line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("number needs the files to number"));
    }
    const bool dryRun = line.has(QStringLiteral("--dry-run"));
    const QString typed = line.value(QStringLiteral("--project"));
    // The window stores no handler without a project; neither does this.
    if (typed.isEmpty()) {
        throw UsageError(QStringLiteral("number needs a project name"));
    }
    const SourceSet sources = collectSources(line.positionals);
    // A dry run's standard output is the diff alone, so that it can be applied as it is.
    Output& notes = dryRun ? err : out;

    std::vector<SourceFile> files;
    int wanted = 0;
    for (const QString& path : sources.files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(path));
        }
        SourceFile file{path, f.readAll(), {}, {}};
        file.module = vbsource::readModule(std::string_view(file.bytes.constData(), file.bytes.size()));
        for (const vbsource::Procedure& p : file.module.procedures) {
            if (p.hasOnError) {
                continue;
            }
            const QString name = vbsource::decodeWindows1252(QByteArrayView(p.name.data(), qsizetype(p.name.size())));
            if (p.kind != vbsource::ProcedureKind::Sub && p.kind != vbsource::ProcedureKind::Function) {
                notes << QStringLiteral("%1:%2: skipped: %3 is a %4; a handler ends in Exit Function, Exit Sub or "
                                        "Resume Next, and none of them leaves it as it should\n")
                             .arg(path)
                             .arg(p.headerLine + 1)
                             .arg(printable(name), QString::fromLatin1(vbsource::keywordOf(p.kind).data(),
                                                                       qsizetype(vbsource::keywordOf(p.kind).size())));
                continue;
            }
            if (p.endLine < 0 || p.endLine == p.headerLastLine) {
                notes << QStringLiteral("%1:%2: skipped: %3 has no lines of its own for a handler\n")
                             .arg(path)
                             .arg(p.headerLine + 1)
                             .arg(printable(name));
                continue;
            }
            file.toNumber.push_back(&p);
            ++wanted;
        }
        files.push_back(std::move(file));
    }
    if (wanted == 0) {
        notes << QStringLiteral("Every procedure that can have a handler has one; nothing was changed.\n");
        return status::Ok;
    }

    engine::Database db = engine::Database::open(store.address);
    // The write lock is held from reading the lowest number to the commit, so no other program
    // hands out the same numbers meanwhile; on a server, the project's lock that the window's save
    // takes too. A dry run takes no lock and writes nothing.
    std::unique_ptr<engine::Transaction> transaction;
    if (!dryRun) {
        transaction = std::make_unique<engine::Transaction>(db);
    }
    const Variant project = storedProjectSpelling(db, Variant(typed));
    if (!dryRun) {
        db.lockName(project.toText());
    }
    std::int64_t next = kFirstNumber;
    {
        const engine::Recordset lowest = db.OpenRecordset(queries::lowestNumber(project));
        if (lowest.RecordCount() > 0 && !lowest.Field(QStringLiteral("MinofCustErrNum")).isNull()) {
            next = lowest.Field(QStringLiteral("MinofCustErrNum")).toInteger() - 1;
        }
    }

    // The project's own shape of handler, when the store keeps one.
    const std::optional<HandlerTemplate> shape = projectTemplate(db, typed);

    struct Edit {
        const SourceFile* file;
        SourceEdit edit;
        std::vector<std::int64_t> numbers;
    };
    std::vector<Edit> edits;
    for (const SourceFile& file : files) {
        if (file.toNumber.empty()) {
            continue;
        }
        SourceEdit edit(file.bytes);
        std::vector<std::int64_t> numbers;
        QStringList lines;
        for (const std::string_view l : edit.lines()) {
            lines << vbsource::decodeWindows1252(QByteArrayView(l.data(), static_cast<qsizetype>(l.size())));
        }
        for (const vbsource::Procedure* p : file.toNumber) {
            const QString name = vbsource::decodeWindows1252(QByteArrayView(p->name.data(), qsizetype(p->name.size())));
            const std::int64_t number = next--;
            const CustErrRecord record = defaultRecord(typed, name, number, p->kind == vbsource::ProcedureKind::Sub);
            const auto plan =
                shape ? std::variant<vbsource::HandlerInsertion, vbsource::Refusal>(planTemplateHandler(
                            lines, *p, *shape,
                            procedureFacts(p->kind, name,
                                           vbsource::decodeWindows1252(QByteArrayView(
                                               file.module.name.data(), qsizetype(file.module.name.size()))),
                                           typed, number)))
                      : vbsource::planHandlerInsertion(lines, p->headerLine, BuildHandlerSnippet(record));
            if (const auto* refusal = std::get_if<vbsource::Refusal>(&plan)) {
                throw Failure(QStringLiteral("%1:%2: %3").arg(file.path).arg(p->headerLine + 1).arg(refusal->message));
            }
            const auto& insertion = std::get<vbsource::HandlerInsertion>(plan);
            for (const QString& l : insertion.head) {
                edit.insertBefore(insertion.afterLine + 1, encoded(l, file.path));
            }
            for (const QString& l : insertion.tail) {
                edit.insertBefore(insertion.beforeLine, encoded(l, file.path));
            }
            if (!dryRun) {
                insertRow(db, record, project);
            }
            numbers.push_back(number);
            notes << QStringLiteral("%1:%2: %3 %4 gets err_%5\n")
                         .arg(file.path)
                         .arg(p->headerLine + 1)
                         .arg(QString::fromLatin1(vbsource::keywordOf(p->kind).data(),
                                                  qsizetype(vbsource::keywordOf(p->kind).size())),
                              printable(name), decimalText(number));
        }
        edits.push_back({&file, std::move(edit), std::move(numbers)});
    }

    if (dryRun) {
        for (const Edit& e : edits) {
            out << e.edit.unifiedDiff(QFile::encodeName(e.file->path));
        }
        return status::Ok;
    }
    // Every new file is written beside its old one first: a file that cannot be written stops
    // the run while the store and every file are still as they were.
    std::vector<vbsource::PendingFile> pending;
    for (const Edit& e : edits) {
        pending.emplace_back(e.file->path, e.edit.result());
    }
    transaction->commit();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        try {
            pending[i].commit();
        } catch (const Failure& f) {
            // Only a rename can fail now, which a check beforehand cannot rule out: the rows of
            // the files that kept their old text are taken back out, so register and code agree.
            err << f.text() << '\n';
            engine::Transaction undo(db);
            for (std::size_t j = i; j < edits.size(); ++j) {
                for (const std::int64_t number : edits[j].numbers) {
                    db.Execute(QStringLiteral("DELETE FROM [%1] WHERE [Project] = ?1 AND [CustErrNum] = ?2")
                                   .arg(kCustomErrorsTable),
                               {project, Variant(number)});
                }
                err << QStringLiteral("'%1' was not changed, and its numbers were taken back out of the register.\n")
                           .arg(edits[j].file->path);
            }
            undo.commit();
            return status::Problems;
        }
    }
    out << QStringLiteral("%1 procedures numbered in %2 files.\n").arg(wanted).arg(edits.size());
    return status::Ok;
}

} // namespace tw::reg

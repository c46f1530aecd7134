#include "core/HandlerPlan.h"
#include "core/Numbering.h"
#include "core/ProjectWrite.h"
#include "platform/Failure.h"
#include "register/Commands.h"
#include "register/SourceEdit.h"
#include "register/SourceFiles.h"
#include "register/TextCells.h"
#include "register/Wildcard.h"
#include "store/ProjectSpelling.h"
#include "vbsource/AtomicSave.h"
#include "vbsource/ModuleFile.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw::reg {

namespace {

struct SourceFile {
    QString path;
    QByteArray bytes;
    vbsource::Module module;
    QStringList lines;
    BareProcedures bare;
};

/// A file's new text and the handlers it gets.
struct Edit {
    const SourceFile* file;
    SourceEdit edit;
    std::vector<PlannedHandler> handlers;
};

QString keyword(vbsource::ProcedureKind kind) {
    const std::string_view word = vbsource::keywordOf(kind);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

std::vector<SourceFile> readFiles(const std::vector<QString>& paths, const std::function<bool(const QString&)>& skip) {
    std::vector<SourceFile> files;
    for (const QString& path : paths) {
        auto bytes = vbsource::readModuleFile(path);
        if (!bytes) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(path));
        }
        SourceFile file{path, std::move(*bytes), {}, {}, {}};
        file.module = vbsource::readModule(std::string_view(file.bytes.constData(), file.bytes.size()));
        const SourceEdit asRead(file.bytes);
        for (const std::string_view l : asRead.lines()) {
            file.lines << vbsource::decodeWindows1252(l);
        }
        file.bare = bareProcedures(file.module, file.lines, skip);
        files.push_back(std::move(file));
    }
    return files;
}

/// Each file's handlers as the core plans them, numbered on from next, and its new text.
std::vector<Edit> planEdits(const std::vector<SourceFile>& files, const QString& typed,
                            std::optional<std::int64_t> next, Output& notes) {
    std::vector<Edit> edits;
    for (const SourceFile& file : files) {
        if (file.bare.toNumber.empty()) {
            continue;
        }
        SourceEdit edit(file.bytes);
        ModulePlan plan = planModuleHandlers(file.lines, file.bare.toNumber, typed, file.path, next);
        edit.apply(plan.edits, file.path);
        for (const PlannedHandler& h : plan.handlers) {
            notes << QStringLiteral("%1:%2: %3 %4 gets err_%5\n")
                         .arg(file.path)
                         .arg(h.procedure->headerLine + 1)
                         .arg(keyword(h.procedure->kind), printable(h.name), decimalText(h.number));
        }
        edits.push_back({&file, std::move(edit), std::move(plan.handlers)});
    }
    return edits;
}

/// Writes every planned row, then every file; a file that cannot be renamed into place has its
/// rows, and those of the files after it, taken back out, so that register and code agree.
int applyEdits(engine::Database& db, ProjectWrite& write, const std::vector<Edit>& edits, const Variant& typed,
               Output& err) {
    for (const Edit& e : edits) {
        for (const PlannedHandler& h : e.handlers) {
            write.add(h.record, h.number);
        }
    }
    // Every new file is written beside its old one first: a file that cannot be written stops
    // the run while the store and every file are still as they were.
    std::vector<vbsource::PendingFile> pending;
    for (const Edit& e : edits) {
        pending.emplace_back(e.file->path, e.edit.result());
    }
    write.commit();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        try {
            pending[i].commit();
        } catch (const Failure& f) {
            // Only a rename can fail now, which a check beforehand cannot rule out.
            err << f.text() << '\n';
            ProjectWrite undo(db, typed);
            for (std::size_t j = i; j < edits.size(); ++j) {
                for (const PlannedHandler& h : edits[j].handlers) {
                    undo.remove(h.number);
                }
                err << QStringLiteral("'%1' was not changed, and its numbers were taken back out of the register.\n")
                           .arg(edits[j].file->path);
            }
            undo.commit();
            return status::Problems;
        }
    }
    return status::Ok;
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
    const QStringList skipPatterns = line.value(QStringLiteral("--skip")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto skipped = [&](const QString& name) {
        return std::any_of(skipPatterns.begin(), skipPatterns.end(),
                           [&](const QString& pattern) { return matchesWildcard(pattern.trimmed(), name); });
    };
    // A dry run's standard output is the diff alone, so that it can be applied as it is.
    Output& notes = dryRun ? err : out;
    for (const QString& left : sources.outside) {
        notes << left << '\n';
    }

    const std::vector<SourceFile> files = readFiles(sources.files, skipped);
    std::size_t wanted = 0;
    for (const SourceFile& file : files) {
        for (const SkippedProcedure& skip : file.bare.skipped) {
            notes << QStringLiteral("%1:%2: skipped: %3\n").arg(file.path).arg(skip.headerLine + 1).arg(skip.why);
        }
        wanted += file.bare.toNumber.size();
    }
    if (wanted == 0) {
        notes << QStringLiteral("Every procedure that can have a handler has one; nothing was changed.\n");
        return status::Ok;
    }

    engine::Database db = engine::Database::open(store.address);
    if (dryRun) {
        // Takes no lock and writes nothing.
        const Variant project = storedProjectSpelling(db, Variant(typed));
        for (const Edit& e : planEdits(files, typed, nextFreeNumber(db, project), notes)) {
            out << e.edit.unifiedDiff(QFile::encodeName(e.file->path));
        }
        return status::Ok;
    }
    // The project's lock is held from reading the lowest number to the commit, so no other program
    // hands out the same numbers meanwhile.
    ProjectWrite write(db, Variant(typed));
    const std::vector<Edit> edits = planEdits(files, typed, write.nextFreeNumber(), notes);
    if (const int status = applyEdits(db, write, edits, Variant(typed), err); status != status::Ok) {
        return status;
    }
    out << QStringLiteral("%1 procedures numbered in %2 files.\n").arg(wanted).arg(edits.size());
    return status::Ok;
}

const CommandEntry& numberCommand() {
    static const CommandEntry kEntry{
        "number",
        "number --project P [--dry-run] [--skip PATTERNS] FILE...",
        "Gives every procedure that handles no errors its own handler, as the window does with its\n"
        "defaults: the next number of the project, its row in the register, the handler's lines in the\n"
        "procedure, ending in the exit of its kind. Procedures with handling of their own, with the\n"
        "comment ' trapwise: skip on or above the header, or whose names match one of the comma-separated\n"
        "--skip patterns (* and ? as wildcards) are left alone; one-line procedures are reported. All rows\n"
        "are stored in one transaction and every file is rewritten whole or not at all, keeping its line\n"
        "ends and bytes. With --dry-run, prints the change as a unified diff and writes nothing.\n",
        {kProjectOption, OptionRule{QStringLiteral("--dry-run"), false}, OptionRule{QStringLiteral("--skip"), true}},
        StoreArgument::Option,
        0,
        runNumber};
    return kEntry;
}

} // namespace tw::reg

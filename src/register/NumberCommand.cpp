#include "core/HandlerPlan.h"
#include "core/Numbering.h"
#include "core/ProjectTemplate.h"
#include "core/ProjectWrite.h"
#include "core/SourceWriteSet.h"
#include "platform/Failure.h"
#include "platform/PathBytes.h"
#include "register/Commands.h"
#include "register/NumberRun.h"
#include "register/SourceEdit.h"
#include "register/SourceFiles.h"
#include "register/TextCells.h"
#include "register/Wildcard.h"
#include "store/ProjectSpelling.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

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
    std::size_t index; // among the files read
    const SourceFile* file;
    SourceEdit edit;
    std::vector<PlannedHandler> handlers;
};

QString keyword(vbsource::ProcedureKind kind) {
    const std::string_view word = vbsource::keywordOf(kind);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

std::vector<SourceFile> parsedFiles(const std::vector<SourceWriteSet::File>& read,
                                    const std::function<bool(const QString&)>& skip) {
    std::vector<SourceFile> files;
    for (const SourceWriteSet::File& f : read) {
        SourceFile file{f.path, f.bytes, {}, {}, {}};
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
                            std::optional<std::int64_t> next, const std::optional<HandlerTemplate>& shape) {
    std::vector<Edit> edits;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const SourceFile& file = files[index];
        if (file.bare.toNumber.empty()) {
            continue;
        }
        SourceEdit edit(file.bytes);
        ModulePlan plan = planModuleHandlers(file.lines, file.bare.toNumber, typed, shownFileName(file.path), next,
                                             shape ? &*shape : nullptr, vbsource::decodeWindows1252(file.module.name));
        edit.apply(plan.edits, file.path);
        edits.push_back({index, &file, std::move(edit), std::move(plan.handlers)});
    }
    return edits;
}

void printHandlers(const Edit& e, const QString& verb, Output& notes) {
    for (const PlannedHandler& h : e.handlers) {
        notes << QStringLiteral("%1:%2: %3 %4 %5 err_%6\n")
                     .arg(shownFileName(e.file->path))
                     .arg(h.procedure->headerLine + 1)
                     .arg(keyword(h.procedure->kind), printable(h.name), verb, decimalText(h.number));
    }
}

std::vector<JournalRow> rowsOf(const Edit& e) {
    std::vector<JournalRow> rows;
    for (const PlannedHandler& h : e.handlers) {
        rows.push_back({h.number, h.name});
    }
    return rows;
}

/// Takes the rows of the staged files from index on back out of the register.
void takeBack(engine::Database& db, SourceWriteSet& set, std::size_t index, const Variant& typed, Output& err) {
    const auto back = set.stagedFrom(index);
    ProjectWrite undo(db, typed);
    for (const auto& [path, rows] : back) {
        for (const JournalRow& r : rows) {
            undo.remove(r.number);
        }
    }
    undo.commit();
    set.abandonFrom(index);
    for (const auto& [path, rows] : back) {
        err << QStringLiteral("%1 was not changed, and its numbers were taken back out of the register.\n")
                   .arg(quotedFileName(path));
    }
}

/// Writes every planned row and every file's new text beside it, commits the rows, then puts each
/// file in place. A file changed meanwhile stops the run with nothing changed; a file that cannot
/// be renamed into place has its rows, and those of the files after it, taken back out.
int applyEdits(engine::Database& db, ProjectWrite& write, SourceWriteSet& set, const std::vector<Edit>& edits,
               const Variant& typed, Output& out, Output& err) {
    for (std::size_t i = 0; i < edits.size(); ++i) {
        for (const PlannedHandler& h : edits[i].handlers) {
            write.add(h.record, h.number);
        }
        set.stage(edits[i].index, edits[i].edit.result(), rowsOf(edits[i]));
    }
    set.prepare(write.project().toText());
    // A file changed by now is caught before anything is kept.
    set.checkUnchanged();
    write.commit();
    set.committed();
    try {
        set.checkUnchanged();
    } catch (const Failure& f) {
        err << f.text() << '\n';
        takeBack(db, set, 0, typed, err);
        set.finish();
        return status::Problems;
    }
    QString failure;
    const std::optional<std::size_t> failed = set.replace(failure);
    const std::size_t done = failed.value_or(edits.size());
    for (std::size_t i = 0; i < done; ++i) {
        printHandlers(edits[i], QStringLiteral("gets"), out);
    }
    if (failed) {
        // Only a rename can fail now, which a check beforehand cannot rule out.
        err << failure << '\n';
        takeBack(db, set, *failed, typed, err);
        set.finish();
        return status::Problems;
    }
    set.finish();
    return status::Ok;
}

} // namespace

int runNumber(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    return runNumberWithSteps(line, store, out, err, {});
}

int runNumberWithSteps(const CommandLine& line, const StoreLocation& store, Output& out, Output& err,
                       const FileStep& step) {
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

    engine::Database db = engine::Database::open(store.address);
    // Each file's lock is held from before it is read until it is replaced, so a run that waited
    // plans from the text the one before it wrote.
    SourceWriteSet set(sources.files, dryRun ? SourceWriteSet::Mode::SettleOnly : SourceWriteSet::Mode::Write, step);
    if (!dryRun) {
        for (const QString& note : set.settleInterrupted(db)) {
            notes << note << '\n';
        }
    }
    set.read();
    const std::vector<SourceFile> files = parsedFiles(set.files(), skipped);
    std::size_t wanted = 0;
    for (const SourceFile& file : files) {
        for (const SkippedProcedure& skip : file.bare.skipped) {
            notes << QStringLiteral("%1:%2: skipped: %3\n")
                         .arg(shownFileName(file.path))
                         .arg(skip.headerLine + 1)
                         .arg(skip.why);
        }
        wanted += file.bare.toNumber.size();
    }
    if (wanted == 0) {
        set.finish();
        notes << QStringLiteral("Every procedure that can have a handler has one; nothing was changed.\n");
        return status::Ok;
    }

    if (dryRun) {
        // Takes no lock and writes nothing.
        const Variant project = storedProjectSpelling(db, Variant(typed));
        for (const Edit& e : planEdits(files, typed, nextFreeNumber(db, project), projectTemplate(db, typed))) {
            printHandlers(e, QStringLiteral("would get"), notes);
            out << e.edit.unifiedDiff(pathToBytes(e.file->path));
        }
        return status::Ok;
    }
    // The project's lock is held from reading the lowest number to the commit, so no other program
    // hands out the same numbers meanwhile.
    ProjectWrite write(db, Variant(typed));
    // The project's own shape of handler, when the store keeps one.
    const std::vector<Edit> edits = planEdits(files, typed, write.nextFreeNumber(), projectTemplate(db, typed));
    if (const int status = applyEdits(db, write, set, edits, Variant(typed), out, err); status != status::Ok) {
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
        "ends and bytes. A file changed by another program meanwhile, or read-only, is refused by name; a\n"
        "file named through a symbolic link is followed once, when the run starts, and the link stays a\n"
        "link. A run that was killed is finished, or its rows taken back, by the next number or check.\n"
        "With --dry-run, prints the change as a unified diff and writes nothing.\n",
        {kProjectOption, OptionRule{QStringLiteral("--dry-run"), false}, OptionRule{QStringLiteral("--skip"), true}},
        StoreArgument::Option,
        0,
        runNumber};
    return kEntry;
}

} // namespace tw::reg

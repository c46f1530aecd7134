/*
 * Checks the numbers used in source files against a project's rows in the store and prints each
 * problem as text or JSON. runCheck validates its options before it touches a file or the store,
 * has interrupted work settled, feeds each file to one RegisterCheck, then gives that checker the
 * rows and asks for the findings. Files come before rows because the row query takes the numbers
 * the files use. Findings go to out, while notes and the entries of sources.outside go to err, so
 * JSON output stays parseable.
 */
#include "core/RegisterCheck.h"
#include "core/SourceWriteSet.h"
#include "platform/Failure.h"
#include "platform/PathBytes.h"
#include "register/Commands.h"
#include "register/SourceFiles.h"
#include "register/TextCells.h"
#include "store/StoreState.h"
#include "vbsource/ModuleReader.h"

#include <string>
#include <vector>

namespace tw::reg {

namespace {

void writeJson(const std::vector<Finding>& findings, Output& out) {
    // The separator goes before each object, so none trails: two findings give "[", a line per
    // object with a comma between them, then "]" on its own line, and no findings give "[]".
    std::string text = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        text.append(i == 0 ? "\n  {\"file\": " : ",\n  {\"file\": ");
        appendJson(text, pathToBytes(f.file).toStdString());
        text.append(", \"line\": ");
        // A line of 0 or below is written as it stands, while the text form leaves the number out.
        text.append(std::to_string(f.line));
        text.append(", \"kind\": ");
        appendJson(text, f.kind.toStdString());
        text.append(", \"message\": ");
        appendJson(text, printable(f.message).toStdString());
        text.push_back('}');
    }
    text.append(findings.empty() ? "]\n" : "\n]\n");
    out << std::string_view(text);
}

} // namespace

// Returns status::Ok only when there are no findings; a wrong option or an unreadable file leaves
// as UsageError instead of a status.
int runCheck(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    if (!line.has(QStringLiteral("--project"))) {
        throw UsageError(QStringLiteral("check needs --project"));
    }
    if (line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("check needs the files or folders to read"));
    }
    const QString format = line.value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        throw UsageError(QStringLiteral("the format must be text or json"));
    }
    const SourceSet sources = collectSources(line.positionals);
    for (const QString& left : sources.outside) {
        err << left << '\n';
    }
    {
        // What an interrupted run of number left is settled first, so that files and rows agree.
        engine::Database db = engine::Database::open(store.address);
        // Settling has to come before the loop that reads the files, or the checker could hold
        // bytes from before it.
        SourceWriteSet interrupted(sources.files, SourceWriteSet::Mode::SettleOnly);
        for (const QString& note : interrupted.settleInterrupted(db)) {
            err << note << '\n';
        }
    }

    RegisterCheck checker(line.has(QStringLiteral("--uncovered")));
    for (const QString& file : sources.files) {
        const std::optional<QByteArray> bytes = readFileBytes(file, vbsource::kMaxModuleBytes);
        if (!bytes) {
            // One unreadable file ends the run before any finding is printed: without its numbers,
            // a row used only there could pass for an orphan.
            throw UsageError(QStringLiteral("cannot read %1").arg(quotedFileName(file)));
        }
        checker.read(file, *bytes);
    }
    // An orphan can be told only when the project's files were all given. If number 20 stands in a
    // folder left out of the arguments, its row is no orphan, so a partial run must not call it
    // one.
    const bool wholeProject = sources.wholeProject || line.has(QStringLiteral("--all-files"));
    {
        engine::Database db = engine::Database::open(store.address);
        checker.setRows(
            registeredRows(db, line.value(QStringLiteral("--project")), wholeProject, checker.usedNumbers()));
    }
    // A row of the store is named by the store, never by an address that may hold a password.
    const std::vector<Finding> findings = checker.finish(wholeProject, store.shown());
    if (format == QLatin1String("json")) {
        writeJson(findings, out);
    } else {
        // A name that would break the line or make FILE:LINE ambiguous is quoted; JSON keeps it exact.
        for (const Finding& f : findings) {
            const QString file = shownFileName(f.file);
            out << (f.line > 0
                        ? QStringLiteral("%1:%2: %3: %4\n").arg(file).arg(f.line).arg(f.kind, printable(f.message))
                        : QStringLiteral("%1: %2: %3\n").arg(file, f.kind, printable(f.message)));
        }
    }
    return findings.empty() ? status::Ok : status::Problems;
}

const CommandEntry& checkCommand() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const CommandEntry kEntry{
        "check",
        "check --project P [--all-files] [--uncovered] [--format json] FILE_OR_DIR...",
        "Reads the .bas, .cls, .frm and .ctl files given (a folder at any depth, a .vbp its members) and\n"
        "reports each problem as FILE:LINE: KIND: MESSAGE. Kinds: unregistered (a number without a row),\n"
        "duplicate (a number in two procedures, or twice in one), orphan (a row whose number is in no file;\n"
        "only with a .vbp or --all-files), renamed (the row names another procedure), mismatch (the parts\n"
        "of a handler name different numbers), uncovered (a procedure without a handler; with --uncovered),\n"
        "handled (a procedure that handles its errors itself, without a number; with --uncovered). A\n"
        "procedure with the comment ' trapwise: skip on or above its header is neither.\n"
        "Reads the store and never writes it.\n",
        {kProjectOption, kFormatOption, OptionRule{QStringLiteral("--all-files"), false},
         OptionRule{QStringLiteral("--uncovered"), false}},
        StoreArgument::Option,
        0,
        runCheck};
    return kEntry;
}

} // namespace tw::reg

/*
 * Prints the register rows that match an error number or a procedure pattern, and on request where
 * their handlers stand in the source. Format, source and argument errors are raised before the
 * store is opened. Both searches end in writeRows, with a filter that also records each printed
 * row in a list. Once the table is out, writePlaces goes through that list, so it needs neither
 * the cursor nor a second query.
 */
#include "register/Commands.h"
#include "register/HandlerPlaces.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"
#include "register/TextCells.h"
#include "register/Wildcard.h"
#include "store/NameRules.h"
#include "store/ProjectSpelling.h"

namespace tw::reg {

namespace {

RowFormat formatOf(const CommandLine& line) {
    // A missing option means the table, but an option with an unknown or empty name is not quietly
    // treated the same: it must pass rowFormatNamed.
    if (!line.has(QStringLiteral("--format"))) {
        return RowFormat::Table;
    }
    const auto format = rowFormatNamed(line.value(QStringLiteral("--format")));
    if (!format) {
        throw UsageError(QStringLiteral("the format must be tsv, csv or json"));
    }
    return *format;
}

std::int64_t numberOf(const QString& text) {
    std::int64_t number = 0;
    if (!parseWholeNumber(text, number)) {
        throw UsageError(QStringLiteral("'%1' is not a whole number; give the error number as digits, such as 32767")
                             .arg(printable(text)));
    }
    return number;
}

/// A row found, for the places of its handler.
struct FoundRow {
    // Holds its own copies, because the cursor has moved past the row by the time the places are
    // written.
    QString project;
    std::int64_t number;
    QString procedure;
};

QString textOf(const engine::Cursor& row, int column) {
    const std::string_view t = row.text(column);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

/// Under the rows, where each row's handler stands in the source.
void writePlaces(const std::vector<FoundRow>& found, const SourceSet& sources, Output& out) {
    std::vector<std::int64_t> numbers;
    for (const FoundRow& r : found) {
        numbers.push_back(r.number);
    }
    // The source is searched once for all the numbers, not once per row. The list may repeat a
    // number, as when two projects both use 32761.
    const auto places = handlerPlaces(sources, numbers);
    for (const FoundRow& r : found) {
        const auto of = places.find(r.number);
        // Empty both when the number has no handler in the source and when placesText gives
        // nothing for this procedure; either way the row still gets its line.
        const QString at = of == places.end() ? QString() : placesText(of->second, r.procedure);
        out << QStringLiteral("%1 of project %2 (%3): %4\n")
                   .arg(decimalText(r.number), printable(r.project), printable(r.procedure),
                        at.isEmpty() ? QStringLiteral("no handler in the source given") : at);
    }
}

int runFind(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    const RowFormat format = formatOf(line);
    const QStringList& args = line.positionals;
    const bool byProject = line.has(QStringLiteral("--project"));
    std::optional<SourceSet> sources;
    if (line.has(QStringLiteral("--source"))) {
        // The places are plain sentences added after the rows, which would spoil output that a
        // script reads as CSV or JSON.
        if (format != RowFormat::Table) {
            throw UsageError(QStringLiteral("--source goes with the table, not with --format"));
        }
        sources = collectSources({line.value(QStringLiteral("--source"))});
    }
    std::vector<FoundRow> found;
    // Used as a row filter for its side effect: it notes the row and returns true, so it never
    // drops one.
    const auto remember = [&](const engine::Cursor& row) {
        found.push_back(
            {textOf(row, field::Project), row.integer(field::CustErrNum), textOf(row, field::CustFunctionName)});
        return true;
    };

    if (line.has(QStringLiteral("--procedure"))) {
        if (!args.isEmpty()) {
            throw UsageError(QStringLiteral("find --procedure takes no number"));
        }
        const QString pattern = line.value(QStringLiteral("--procedure"));
        engine::Database db = openStore(store);
        // nullopt, without --project, leaves the rows of all projects to be filtered by the
        // pattern.
        const std::optional<Variant> project =
            byProject ? std::optional(storedProjectSpelling(db, Variant(line.value(QStringLiteral("--project")))))
                      : std::nullopt;
        engine::Cursor rows = db.openCursor(registerRows(project));
        // The pattern is matched here row by row, not in the query. It stands before remember, and
        // && stops at a mismatch, so found holds just the rows that are printed.
        const long count = writeRows(
            rows, format, out,
            [&](const engine::Cursor& row) {
                return matchesWildcard(pattern, textOf(row, field::CustFunctionName)) && remember(row);
            },
            false, RowWriting{line.has(QStringLiteral("--raw")), &err});
        // In JSON the sentence would follow the document and make it unreadable to a parser; there
        // the exit status alone tells that nothing was found.
        if (count == 0 && format != RowFormat::Json) {
            out << QStringLiteral("No row has a procedure named '%1'.\n").arg(printable(pattern));
        }
        if (sources) {
            writePlaces(found, *sources, out);
        }
        return count > 0 ? status::Ok : status::Problems;
    }

    // Two arguments already name the project, as in "find Alpha 32761", so --project beside them
    // is refused. With --project, the number stands alone.
    if (args.isEmpty() || (args.size() == 2 && byProject)) {
        throw UsageError(QStringLiteral("find needs an error number"));
    }
    const bool withProject = args.size() == 2 || byProject;
    // The number is the last argument in both forms: in "find Alpha 32761" front is the project
    // and back the number, and in "find 32761" they are the same one.
    const std::int64_t number = numberOf(args.back());
    if (args.size() == 2 && !isAllowedName(args.front())) {
        throw UsageError(refusedNameMessage(QStringLiteral("project"), args.front()));
    }
    const QString typed = args.size() == 2 ? args.front() : line.value(QStringLiteral("--project"));

    engine::Database db = openStore(store);
    // The query uses the spelling the store has for the project; typed is kept, so that the
    // message below repeats what the user wrote.
    const Variant wanted = withProject ? storedProjectSpelling(db, Variant(typed)) : Variant();
    // The values are passed apart from the SQL text, in the order of ?1 and ?2, so each list must
    // match its own clause: the project comes first only where the clause names it.
    engine::Cursor rows =
        db.openCursor(withProject ? registerRowsWhere(QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2"),
                                                      {wanted, Variant(number)})
                                  : registerRowsWhere(QStringLiteral("WHERE [CustErrNum] = ?1"), {Variant(number)}));
    // There is nothing left to filter, since the query chose the rows; remember is passed only to
    // collect them.
    const long count =
        writeRows(rows, format, out, remember, false, RowWriting{line.has(QStringLiteral("--raw")), &err});
    if (count == 0 && format != RowFormat::Json) {
        if (withProject) {
            out << QStringLiteral("No row of project '%1' has the error number %2.\n")
                       .arg(printable(typed), decimalText(number));
        } else {
            out << QStringLiteral("No row has the error number %1.\n").arg(decimalText(number));
        }
    }
    if (sources) {
        writePlaces(found, *sources, out);
    }
    return count > 0 ? status::Ok : status::Problems;
}

} // namespace

const CommandEntry& findCommand() {
    // The 2 is the count of arguments before the store's folder: in "find Alpha 32761 /data" the
    // third one names the store, and runFind works with the first two.
    static const CommandEntry kEntry{
        "find",
        "find PROJECT NUMBER [DIR]\n"
        "  trapwise-store find NUMBER [--format F] [--source DIR|FILE.vbp]\n"
        "  trapwise-store find --procedure NAME [--project P] [--format F] [--raw]",
        "Prints the rows of an error number: of one project, or of every project when none is given.\n"
        "With --procedure, the rows of the procedures whose names match NAME, letter case ignored;\n"
        "'*' stands for any characters and '?' for one. With --source, adds under the table FILE:LINE\n"
        "of each row's handler in the code of the folder or project.\n",
        {kProjectOption, kFormatOption, kSourceOption, kRawOption, OptionRule{QStringLiteral("--procedure"), true}},
        StoreArgument::OptionOrLastDir,
        2,
        runFind};
    return kEntry;
}

} // namespace tw::reg

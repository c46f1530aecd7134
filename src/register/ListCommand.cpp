/*
 * Prints the rows of the register for the list command. runList settles the output format and
 * refuses wrong arguments before it opens the store, then hands a cursor over the chosen rows to
 * writeRows, whose count decides the exit status. listCommand ties that function to its name, help
 * text and options.
 */
#include "register/Commands.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"

namespace tw::reg {

namespace {

int runList(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    // Stays in force when --format is absent; the table is not among the names the error message
    // offers.
    RowFormat format = RowFormat::Table;
    if (line.has(QStringLiteral("--format"))) {
        const auto named = rowFormatNamed(line.value(QStringLiteral("--format")));
        if (!named) {
            throw UsageError(QStringLiteral("the format must be tsv, csv or json"));
        }
        format = *named;
    }
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("list takes no other arguments"));
    }
    engine::Database db = openStore(store);
    engine::Cursor rows = db.openCursor(registerRowsChosen(db, line));
    // The count is kept because zero rows means a problem only together with --project.
    const long found = writeRows(rows, format, out, {}, true, RowWriting{line.has(QStringLiteral("--raw")), &err});
    // A project asked for and not there is not found; a whole register may be empty and clean.
    return found == 0 && line.has(QStringLiteral("--project")) ? status::Problems : status::Ok;
}

} // namespace

const CommandEntry& listCommand() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const CommandEntry kEntry{
        "list",
        "list [DIR] [--project P] [--format tsv|csv|json] [--raw]",
        "Prints the register as it reads it: a table of number, project, procedure, message-box style and\n"
        "exit statement that fits 100 columns, or with --format every field under its stored name.\n"
        "In CSV a text beginning with =, +, -, @, tab or CR gets a leading ' so that a spreadsheet does\n"
        "not run it as a formula; --raw writes it as stored.\n",
        {kProjectOption, kFormatOption, kRawOption},
        StoreArgument::OptionOrLastDir,
        0,
        runList};
    return kEntry;
}

} // namespace tw::reg

#include "register/Commands.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"

namespace tw::reg {

int runList(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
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
    engine::Database db = engine::Database::open(store.address);
    engine::Cursor rows = db.openCursor(registerRowsChosen(db, line));
    writeRows(rows, format, out, {}, true, RowWriting{line.has(QStringLiteral("--raw")), &err});
    return status::Ok;
}

} // namespace tw::reg

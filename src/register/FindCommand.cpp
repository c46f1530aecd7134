#include "register/Commands.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"
#include "register/TextCells.h"
#include "register/Wildcard.h"
#include "store/NameRules.h"
#include "store/ProjectSpelling.h"

namespace tw::reg {

namespace {

RowFormat formatOf(const CommandLine& line) {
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

} // namespace

int runFind(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    const RowFormat format = formatOf(line);
    const QStringList& args = line.positionals;
    engine::Database db = engine::Database::open(store.address);
    const bool byProject = line.has(QStringLiteral("--project"));
    const Variant project =
        byProject ? storedProjectSpelling(db, Variant(line.value(QStringLiteral("--project")))) : Variant();

    if (line.has(QStringLiteral("--procedure"))) {
        if (!args.isEmpty()) {
            throw UsageError(QStringLiteral("find --procedure takes no number"));
        }
        const QString pattern = line.value(QStringLiteral("--procedure"));
        engine::Cursor rows = db.openCursor(byProject ? registerRows(project) : registerRows(std::nullopt));
        const long found = writeRows(
            rows, format, out,
            [&](const engine::Cursor& row) {
                const std::string_view name = row.text(field::CustFunctionName);
                return matchesWildcard(pattern, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            },
            false, RowWriting{line.has(QStringLiteral("--raw")), &err});
        if (found == 0 && format != RowFormat::Json) {
            out << QStringLiteral("No row has a procedure named '%1'.\n").arg(printable(pattern));
        }
        return found > 0 ? status::Ok : status::Problems;
    }

    if (args.isEmpty() || (args.size() == 2 && byProject)) {
        throw UsageError(QStringLiteral("find needs an error number"));
    }
    const bool withProject = args.size() == 2 || byProject;
    const std::int64_t number = numberOf(args.back());
    if (args.size() == 2 && !isAllowedName(args.front())) {
        throw UsageError(refusedNameMessage(QStringLiteral("project"), args.front()));
    }
    const Variant wanted = args.size() == 2 ? storedProjectSpelling(db, Variant(args.front())) : project;
    engine::Cursor rows =
        db.openCursor(withProject ? registerRowsWhere(QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2"),
                                                      {wanted, Variant(number)})
                                  : registerRowsWhere(QStringLiteral("WHERE [CustErrNum] = ?1"), {Variant(number)}));
    const long found = writeRows(rows, format, out, {}, false, RowWriting{line.has(QStringLiteral("--raw")), &err});
    if (found == 0 && format != RowFormat::Json) {
        if (withProject) {
            const QString typed = args.size() == 2 ? args.front() : line.value(QStringLiteral("--project"));
            out << QStringLiteral("No row of project '%1' has the error number %2.\n")
                       .arg(printable(typed), decimalText(number));
        } else {
            out << QStringLiteral("No row has the error number %1.\n").arg(decimalText(number));
        }
    }
    return found > 0 ? status::Ok : status::Problems;
}

} // namespace tw::reg

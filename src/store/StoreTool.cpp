/*
 * Runs the command-line tool for a store file: it checks the arguments, carries out one command
 * and returns the exit code. The number of arguments is checked once, before the command is
 * chosen, and the command functions index them relying on that. Listing and finding share one
 * column list and one table printer, which escapes stored text before it measures it. A Failure
 * thrown by a command ends as one line on err and kFailed.
 */
#include "store/StoreTool.h"

#include "platform/Engine.h"
#include "platform/Failure.h"
#include "store/ProjectSpelling.h"
#include "store/Schema.h"
#include "store/StoreState.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tw {

namespace {

// The key fields first, so a reported number is found by eye.
const char* const kColumns[] = {"Project",    "CustErrNum", "CustFunctionName", "CustErrStmt", "CustErrHandler",
                                "CustErrMB1", "CustErrMB2", "CustErrMB3",       "MB21",        "MB22",
                                "MB23",       "MB24",       "CustErrEDS",       "CustErrEF"};

const QString kUsageText = QStringLiteral("Usage:\n"
                                          "  trapwise-store create [DIR]              create an empty store in DIR\n"
                                          "  trapwise-store list [DIR]                print every error number\n"
                                          "  trapwise-store find PROJECT NUMBER [DIR] print the row of one number\n"
                                          "DIR is the folder holding Tallowin.mdb; it defaults to the current one.\n");

// dirIndex is where the optional folder stands: 1 for create and list, 3 for find. The result is
// absolute, so messages show the full path even for ".".
QString storeIn(const QStringList& args, qsizetype dirIndex) {
    const QString dir = args.size() > dirIndex ? args[dirIndex] : QStringLiteral(".");
    return QDir(dir).absoluteFilePath(kStoreFileName);
}

QString selectColumns() {
    QStringList fields;
    for (const char* c : kColumns) {
        fields << QStringLiteral("[%1]").arg(QLatin1String(c));
    }
    // Ends in a blank so that callers can append their WHERE or ORDER BY directly.
    return QStringLiteral("SELECT %1 FROM [Custom Error Numbers] ").arg(fields.join(QStringLiteral(", ")));
}

/// Stored texts are the user's: show control characters as escapes so that none can move the
/// cursor, break the table or drive the terminal.
QString printable(const Variant& v) {
    if (v.isNull() || v.isEmpty()) {
        return QString();
    }
    const QString text = v.toText();
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r')) {
            shown += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\n')) {
            shown += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            shown += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\\')) {
            // The escape sign itself is doubled, so a stored backslash followed by the letter n
            // prints as \\n and cannot be mistaken for a line feed, which prints as \n.
            shown += QStringLiteral("\\\\");
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            // The loop goes by UTF-16 units; the halves of a surrogate pair have a category of
            // their own and pass through here, so characters beyond U+FFFF stay whole.
            shown += c;
        }
    }
    return shown;
}

// The whole table is gathered first, because a column's width is known only after its last row.
void printTable(const engine::Recordset& rs, QTextStream& out) {
    const int columns = static_cast<int>(rs.fieldNames().size());
    std::vector<std::vector<QString>> cells;
    // A column counts as numeric until a text value turns up in it; a single one aligns the whole
    // column to the left.
    std::vector<bool> numeric(static_cast<std::size_t>(columns), true);
    std::vector<qsizetype> width(static_cast<std::size_t>(columns), 0);
    // The field names become row 0, so that they count towards the widths like the data.
    cells.emplace_back();
    for (int c = 0; c < columns; ++c) {
        cells.back().push_back(rs.fieldNames()[c]);
    }
    for (int r = 0; r < rs.rowCount(); ++r) {
        cells.emplace_back();
        for (int c = 0; c < columns; ++c) {
            const Variant v = rs.value(r, c);
            if (v.isText()) {
                numeric[static_cast<std::size_t>(c)] = false;
            }
            cells.back().push_back(printable(v));
        }
    }
    for (const auto& line : cells) {
        for (int c = 0; c < columns; ++c) {
            width[static_cast<std::size_t>(c)] =
                std::max(width[static_cast<std::size_t>(c)], line[static_cast<std::size_t>(c)].size());
        }
    }
    auto printLine = [&](const std::vector<QString>& line, bool header) {
        QString text;
        for (int c = 0; c < columns; ++c) {
            const auto i = static_cast<std::size_t>(c);
            const int w = static_cast<int>(width[i]);
            if (c > 0) {
                text += QStringLiteral("  ");
            }
            // Numbers go to the right so that their digits line up: 32767 under the ten letters of
            // CustErrNum gets five blanks in front. Names and the rule stay on the left.
            text += (numeric[i] && !header) ? line[i].rightJustified(w) : line[i].leftJustified(w);
        }
        // Padding in the last columns would otherwise leave blanks at the end of the line.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        out << text << '\n';
    };
    printLine(cells.front(), true);
    std::vector<QString> rule;
    for (int c = 0; c < columns; ++c) {
        rule.push_back(QString(width[static_cast<std::size_t>(c)], QLatin1Char('-')));
    }
    printLine(rule, true);
    // Starts at 1 because row 0, the field names, is printed already.
    for (std::size_t r = 1; r < cells.size(); ++r) {
        printLine(cells[r], false);
    }
}

int create(const QStringList& args, QTextStream& out) {
    const QString dir = args.size() > 1 ? args[1] : QStringLiteral(".");
    // Tested first so that a missing folder is reported as such, before any attempt to make the
    // file.
    if (!QFileInfo(dir).isDir()) {
        throw EngineError(QStringLiteral("The folder '%1' does not exist.").arg(dir));
    }
    const QString path = storeIn(args, 1);
    // Throws when a file exists there already, so the message below appears only for a store that
    // was really made.
    createStore(path);
    out << QStringLiteral("Created the empty store '%1'.").arg(path) << '\n';
    return storetool::kOk;
}

int list(const QStringList& args, QTextStream& out) {
    engine::Database db = engine::Database::open(storeIn(args, 1));
    const engine::Recordset rs =
        db.OpenRecordset(engine::Query::readOnly(selectColumns() + QStringLiteral("ORDER BY [Project], [CustErrNum]")));
    // A store without rows still prints the field names and the rule, and counts as success.
    printTable(rs, out);
    return storetool::kOk;
}

int find(const QStringList& args, QTextStream& out, QTextStream& err) {
    std::int64_t number = 0;
    // Parsed before the store is opened, so a mistyped number is reported as a usage error even
    // where no store exists.
    if (!parseWholeNumber(args[2], number)) {
        err << QStringLiteral("'%1' is not a whole number; give the error number as digits, such as 32767.")
                   .arg(printable(Variant(args[2])))
            << '\n';
        return storetool::kUsage;
    }
    engine::Database db = engine::Database::open(storeIn(args, 3));
    // The typed project is first turned into its stored spelling, then bound along with the
    // number, so neither becomes part of the SQL text.
    const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        selectColumns() + QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2 ORDER BY [Project]"),
        {storedProjectSpelling(db, Variant(args[1])), Variant(number)}));
    if (rs.rowCount() == 0) {
        out << QStringLiteral("No row of project '%1' has the error number %2.")
                   .arg(printable(Variant(args[1])), decimalText(number))
            << '\n';
        // No match is an answer and goes to out, but the exit code lets a script tell it from a
        // hit.
        return storetool::kFailed;
    }
    printTable(rs, out);
    return storetool::kOk;
}

} // namespace

int runStoreTool(const QStringList& args, QTextStream& out, QTextStream& err) {
    // value(0) gives an empty string for an empty list, where an index would be out of range; a
    // call without arguments thus ends at the usage text.
    const QString command = args.value(0);
    if (args.size() == 1 && (command == QLatin1String("--help") || command == QLatin1String("-h"))) {
        out << kUsageText;
        return storetool::kOk;
    }
    // These bounds are what lets find read args[1] and args[2] unchecked: it needs a project and a
    // number, with the folder as an optional fourth argument. Surplus arguments are refused, not
    // ignored.
    const bool usable =
        ((command == QLatin1String("create") || command == QLatin1String("list")) && args.size() <= 2) ||
        (command == QLatin1String("find") && args.size() >= 3 && args.size() <= 4);
    if (!usable) {
        err << kUsageText;
        return storetool::kUsage;
    }
    try {
        if (command == QLatin1String("create")) {
            return create(args, out);
        }
        if (command == QLatin1String("list")) {
            return list(args, out);
        }
        return find(args, out, err);
    } catch (const Failure& f) {
        // Only Failure and classes derived from it end here; other exceptions pass on to the
        // caller.
        err << f.text() << '\n';
        return storetool::kFailed;
    }
}

} // namespace tw

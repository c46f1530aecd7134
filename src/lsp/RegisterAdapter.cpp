/*
 * Carries values between the language server and the register core. Text is turned into module
 * bytes before the core checks or numbers it, and rows come back as plain RegisterRow copies that
 * outlive the recordset. Reading methods open the store and query it under the project's stored
 * spelling; numberProcedures and takeBack write through ProjectWrite and end in a commit. Modules
 * parsed from moduleBytes carry Windows-1252 names and those from readText carry UTF-8 names, so
 * each kind needs its own decoding.
 */
#include "lsp/RegisterAdapter.h"

#include "core/HandlerPlan.h"
#include "core/ProjectTemplate.h"
#include "core/ProjectWrite.h"
#include "platform/Failure.h"
#include "store/CustomErrorQueries.h"
#include "store/NameRules.h"
#include "store/ProjectSpelling.h"
#include "vbsource/Windows1252.h"

#include <algorithm>
#include <map>

namespace tw::lsp {

namespace {

// Reads the record the recordset stands on, so the caller positions it first.
RegisterRow rowOf(const engine::Recordset& r) {
    RegisterRow row;
    row.project = r.Field(QStringLiteral("Project")).toText();
    row.number = static_cast<int>(r.Field(QStringLiteral("CustErrNum")).toInteger());
    row.procedure = r.Field(QStringLiteral("CustFunctionName")).toText();
    row.message = r.Field(QStringLiteral("CustErrMB1")).toText();
    row.style = static_cast<int>(r.Field(QStringLiteral("CustErrMB2")).toInteger());
    row.title = r.Field(QStringLiteral("CustErrMB3")).toText();
    row.includesErrorText = r.Field(QStringLiteral("CustErrEDS")).toInteger() == 1;
    row.exitChoice = static_cast<int>(r.Field(QStringLiteral("CustErrEF")).toInteger());
    return row;
}

/// A character's byte in a module file. A client that reads the file as Latin-1 sends the C1
/// control of a byte from 0x80 to 0x9F, which then stands for that byte.
std::optional<char> byteOf(QChar c) {
    // Takes one UTF-16 unit at a time. Half of a surrogate pair has no byte, so a character
    // outside the basic plane turns into two '?' in moduleBytes.
    if (const std::optional<QByteArray> one = vbsource::encodeWindows1252(QStringView(&c, 1))) {
        return one->front();
    }
    if (c.unicode() >= 0x80 && c.unicode() <= 0x9F) {
        return static_cast<char>(c.unicode());
    }
    return std::nullopt;
}

vbsource::Module readBytes(const QByteArray& bytes) {
    return vbsource::readModule(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void refuseName(const QString& what, const QString& name) {
    if (const std::optional<QString> why = nameRefusal(what, name)) {
        throw Failure(*why);
    }
}

/// The duplicates of the core's findings, each use naming the others; the first use, which the
/// core leaves unmarked, gets its own.
std::vector<Finding> withOthers(std::vector<tw::Finding> found, const RegisterCheck& check) {
    std::vector<Finding> findings;
    findings.reserve(found.size());
    std::map<int, bool> marked; // a number used in several procedures, and whether its first use is marked
    for (tw::Finding& f : found) {
        Finding shown{std::move(f), {}};
        // Only duplicates with a number gain other places; every other finding passes through with
        // an empty also.
        if (shown.finding.kind == QLatin1String("duplicate") && shown.finding.number) {
            const auto& uses = check.usesOf(static_cast<int>(*shown.finding.number));
            // A finding that does not stand on one of the recorded uses is left as the core made
            // it.
            const bool isUse = std::any_of(uses.begin(), uses.end(), [&](const RegisterCheck::Use& u) {
                return u.file == shown.finding.file && u.line == shown.finding.line;
            });
            if (uses.size() > 1 && isUse) {
                marked.emplace(static_cast<int>(*shown.finding.number), false);
                for (const RegisterCheck::Use& u : uses) {
                    if (u.file != shown.finding.file || u.line != shown.finding.line) {
                        shown.also.push_back({u.file, u.line});
                    }
                }
            }
        }
        findings.push_back(std::move(shown));
    }
    for (const auto& entry : marked) {
        const auto& uses = check.usesOf(entry.first);
        const RegisterCheck::Use& first = uses.front();
        Finding shown{{first.file, first.line, QStringLiteral("duplicate"), entry.first, first.procedure, {}}, {}};
        QStringList others;
        for (std::size_t i = 1; i < uses.size(); ++i) {
            shown.also.push_back({uses[i].file, uses[i].line});
            others << QStringLiteral("%1:%2 (%3)").arg(uses[i].file).arg(uses[i].line).arg(uses[i].procedure);
        }
        shown.finding.message = QStringLiteral("err_%1 is used in two procedures; also in %2")
                                    .arg(entry.first)
                                    .arg(others.join(QStringLiteral(", ")));
        findings.push_back(std::move(shown));
    }
    // By file in the core's order, then by line.
    std::map<QString, std::size_t> order;
    // emplace leaves a file already present alone, so its rank is that of its first finding.
    for (const Finding& f : findings) {
        order.emplace(f.finding.file, order.size());
    }
    // The sort is stable so that findings on the same line keep the order they came in.
    std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
        const std::size_t fa = order.at(a.finding.file);
        const std::size_t fb = order.at(b.finding.file);
        return fa != fb ? fa < fb : a.finding.line < b.finding.line;
    });
    return findings;
}

} // namespace

QByteArray moduleBytes(const QString& text) {
    if (std::optional<QByteArray> bytes = vbsource::encodeWindows1252(text)) {
        return std::move(*bytes);
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    // One byte is written for each UTF-16 unit and line breaks stay in place, so line numbers read
    // from the bytes still fit the text.
    for (const QChar c : text) {
        bytes += byteOf(c).value_or('?');
    }
    return bytes;
}

vbsource::Module readText(const QString& text) {
    return readBytes(text.toUtf8());
}

// Fits modules from readText only; a name parsed from moduleBytes has to go through
// decodeWindows1252, as in numberProcedures.
QString procedureName(const vbsource::Procedure& p) {
    return QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size()));
}

bool takesHandler(const QString& text, const QStringList& lines, int headerLine) {
    // The text is parsed as bytes and cut down to one procedure, as numberProcedures does for a
    // given headerLine, so that both judge the same input.
    const vbsource::Module module = readBytes(moduleBytes(text));
    vbsource::Module alone;
    for (const vbsource::Procedure& p : module.procedures) {
        if (p.headerLine == headerLine) {
            alone.procedures.push_back(p);
        }
    }
    return !bareProcedures(alone, lines).toNumber.empty();
}

std::vector<Finding> RegisterAdapter::check(const QString& project, const std::vector<SourceText>& files,
                                            bool uncovered) const {
    RegisterCheck check(uncovered);
    for (const SourceText& source : files) {
        check.read(source.file, moduleBytes(source.text));
    }
    // The check needs this order: all files read, then the numbers they use, then the rows of
    // those numbers, then finish. With no number in use the store is not opened at all.
    const std::vector<int> used = check.usedNumbers();
    if (!used.empty()) {
        engine::Database db = open();
        check.setRows(registeredRows(db, project, false, used));
    }
    return withOthers(check.finish(false, m_store.shown()), check);
}

std::optional<RegisterRow> RegisterAdapter::row(const QString& project, int number) const {
    engine::Database db = open();
    // The project name may be spelled differently in the store, so the stored spelling is looked
    // up before the rows are.
    const Variant stored = storedProjectSpelling(db, Variant(project));
    const engine::Recordset rows = db.OpenRecordset(queries::pairRows(stored, number));
    if (rows.RecordCount() == 0) {
        return std::nullopt;
    }
    return rowOf(rows);
}

std::vector<RegisterRow> RegisterAdapter::search(const QString& project, const QString& query, int limit) const {
    std::vector<RegisterRow> found;
    const QString wanted = query.trimmed();
    std::int64_t number = 0;
    // A number has to match whole: "12" finds row 12 but not 120. Other text is a prefix of the
    // procedure name in any letter case. An empty prefix would fit every name; workspaceSymbols
    // turns an empty query away before it gets here.
    const bool isNumber = parseWholeNumber(wanted, number);
    engine::Database db = open();
    const Variant stored = storedProjectSpelling(db, Variant(project));
    engine::Recordset rows = db.OpenRecordset(queries::projectRows(stored));
    // The limit counts rows found, not rows read, so a late match is still reached.
    for (int i = 0; i < rows.rowCount() && static_cast<int>(found.size()) < limit; ++i) {
        rows.setAbsolutePosition(i);
        const RegisterRow row = rowOf(rows);
        if ((isNumber && row.number == number) ||
            (!isNumber && row.procedure.startsWith(wanted, Qt::CaseInsensitive))) {
            found.push_back(row);
        }
    }
    return found;
}

Numbering RegisterAdapter::numberProcedures(const QString& project, const QString& file, const QStringList& lines,
                                            std::optional<int> headerLine) {
    refuseName(QStringLiteral("project"), project);
    const QString text = lines.join(QLatin1Char('\n'));
    std::optional<QByteArray> bytes = vbsource::encodeWindows1252(text);
    if (!bytes) {
        // Names go into the rows as the file holds them; a text the file cannot hold is not guessed at.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            for (const QChar c : lines.at(i)) {
                // C1 controls pass here, though the strict encoding above may have refused them.
                // Once the loop ends without a throw, every character has a byte and moduleBytes
                // puts no '?' in for one.
                if (!byteOf(c)) {
                    throw Failure(QStringLiteral("%1:%2 holds U+%3, which Windows-1252 has no byte for, so the "
                                                 "file cannot be saved as a module; nothing was numbered.")
                                      .arg(file)
                                      .arg(i + 1)
                                      .arg(c.unicode(), 4, 16, QLatin1Char('0')));
                }
            }
        }
        bytes = moduleBytes(text);
    }
    vbsource::Module module = readBytes(*bytes);
    if (headerLine) {
        // One procedure's handler asks nothing of the others.
        std::erase_if(module.procedures, [&](const vbsource::Procedure& p) { return p.headerLine != *headerLine; });
    }
    // toNumber holds pointers to procedures, so the module must already be cut down and stay
    // unchanged while they are used.
    const BareProcedures bare = bareProcedures(module, lines);
    Numbering result;
    for (const SkippedProcedure& s : bare.skipped) {
        result.skipped << s.why;
    }
    // Every name is checked before the store is opened, so one that cannot be stored stops the
    // whole request with no row written.
    for (const vbsource::Procedure* p : bare.toNumber) {
        refuseName(QStringLiteral("procedure"), vbsource::decodeWindows1252(p->name));
    }
    if (bare.toNumber.empty()) {
        return result;
    }
    engine::Database db = open();
    // The lock is held from reading the lowest number to the commit, as for every writer.
    ProjectWrite write(db, Variant(project));
    std::optional<std::int64_t> next = write.nextFreeNumber();
    const std::optional<HandlerTemplate> shape = projectTemplate(db, project);
    // Rows and edits come out of one plan, so the number in a handler's text is the number of its
    // row. A project without a template passes null for the shape.
    ModulePlan plan = planModuleHandlers(lines, bare.toNumber, project, file, next, shape ? &*shape : nullptr,
                                         vbsource::decodeWindows1252(module.name));
    for (const PlannedHandler& h : plan.handlers) {
        write.add(h.record, h.number);
        result.numbers.push_back(static_cast<int>(h.number));
    }
    // All rows go in with one commit, and the edits are handed over only after it, so the caller
    // does not receive handlers whose rows were not written.
    write.commit();
    result.edits = std::move(plan.edits);
    return result;
}

// Removes the rows in a single commit. The module's text is not touched, so edits already applied
// are the caller's to undo.
void RegisterAdapter::takeBack(const QString& project, const std::vector<int>& numbers) {
    engine::Database db = open();
    ProjectWrite write(db, Variant(project));
    for (const int number : numbers) {
        write.remove(number);
    }
    write.commit();
}

} // namespace tw::lsp

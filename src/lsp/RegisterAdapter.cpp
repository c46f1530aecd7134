#include "lsp/RegisterAdapter.h"

#include "builder/HandlerSnippet.h"
#include "builder/Numbering.h"
#include "platform/Failure.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"
#include "store/StoreState.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace tw::lsp {

namespace {

constexpr std::int32_t kExitFunction = 1;
constexpr std::int32_t kExitSub = 2;

struct Use {
    QString file;
    int line;
    QString procedure;
};

QString textOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

/// The numbers as one bound value: a JSON array for the file's json_each, an array for the server.
Variant numbersValue(const std::vector<int>& used, bool onServer) {
    QByteArray numbers = onServer ? "{" : "[";
    for (const int number : used) {
        if (numbers.size() > 1) {
            numbers += ',';
        }
        numbers += QByteArray::number(number);
    }
    numbers += onServer ? '}' : ']';
    return Variant(QString::fromLatin1(numbers));
}

std::map<int, QString> rowsOfNumbers(const StoreLocation& store, const QString& typed, const std::vector<int>& used) {
    std::map<int, QString> rows;
    if (used.empty()) {
        return rows;
    }
    engine::Database db = engine::Database::open(store.address);
    const Variant project = storedProjectSpelling(db, Variant(typed));
    const QString among =
        db.onServer() ? QStringLiteral("= ANY(?2)") : QStringLiteral("IN (SELECT [value] FROM json_each(?2))");
    engine::Cursor some = db.openCursor(
        engine::Query::readOnly(QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [%1] WHERE [Project] = ?1 "
                                               "AND [CustErrNum] %2")
                                    .arg(kCustomErrorsTable, among),
                                {project, numbersValue(used, db.onServer())}));
    while (some.next()) {
        rows.emplace(static_cast<int>(some.integer(0)), textOf(some.text(1)));
    }
    return rows;
}

RegisterRow rowOf(const engine::Recordset& r) {
    RegisterRow row;
    row.project = r.Field(QStringLiteral("Project")).toText();
    row.number = static_cast<int>(r.Field(QStringLiteral("CustErrNum")).toInteger());
    row.procedure = r.Field(QStringLiteral("CustFunctionName")).toText();
    row.message = r.Field(QStringLiteral("CustErrMB1")).toText();
    row.style = static_cast<int>(r.Field(QStringLiteral("CustErrMB2")).toInteger());
    row.title = r.Field(QStringLiteral("CustErrMB3")).toText();
    row.includesErrorText = r.Field(QStringLiteral("CustErrEDS")).toInteger() == 1;
    row.exitKind = static_cast<int>(r.Field(QStringLiteral("CustErrEF")).toInteger());
    return row;
}

bool canHoldHandler(const vbsource::Procedure& p, QString& why) {
    if (p.kind != vbsource::ProcedureKind::Sub && p.kind != vbsource::ProcedureKind::Function) {
        why = QStringLiteral("%1 is a %2; a handler ends in Exit Function, Exit Sub or Resume Next, and none of them "
                             "leaves it as it should")
                  .arg(procedureName(p), textOf(vbsource::keywordOf(p.kind)));
        return false;
    }
    if (p.endLine < 0 || p.endLine == p.headerLastLine) {
        why = QStringLiteral("%1 has no lines of its own for a handler").arg(procedureName(p));
        return false;
    }
    return true;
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

} // namespace

vbsource::Module readText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return vbsource::readModule(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString procedureName(const vbsource::Procedure& p) {
    return textOf(p.name);
}

std::vector<Finding> RegisterAdapter::check(const QString& project, const std::vector<SourceText>& files,
                                            bool uncovered) const {
    std::vector<Finding> findings;
    std::map<int, std::vector<Use>> uses;
    for (const SourceText& source : files) {
        const vbsource::Module module = readText(source.text);
        for (const vbsource::Procedure& p : module.procedures) {
            const QString name = procedureName(p);
            if (uncovered && !p.hasOnError) {
                findings.push_back({source.file,
                                    p.headerLine + 1,
                                    QStringLiteral("uncovered"),
                                    0,
                                    name,
                                    QStringLiteral("%1 has no error handler").arg(name),
                                    {}});
            }
            std::vector<int> held;
            for (std::size_t i = 0; i < p.errorGoTos.size(); ++i) {
                const int n = p.errorGoTos[i];
                const int line = p.errorGoToLines[i] + 1;
                if (std::find(held.begin(), held.end(), n) != held.end()) {
                    findings.push_back({source.file,
                                        line,
                                        QStringLiteral("duplicate"),
                                        n,
                                        name,
                                        QStringLiteral("err_%1 is used twice in %2").arg(n).arg(name),
                                        {}});
                    continue;
                }
                held.push_back(n);
                uses[n].push_back({source.file, line, name});
            }
            const auto disagree = [&](const std::vector<int>& numbers, const std::vector<int>& lines,
                                      const char* what) {
                for (std::size_t i = 0; i < numbers.size(); ++i) {
                    if (std::find(held.begin(), held.end(), numbers[i]) != held.end()) {
                        continue;
                    }
                    const QString goTo = held.empty() ? QStringLiteral("no On Error GoTo err_N")
                                                      : QStringLiteral("On Error GoTo err_%1").arg(held.front());
                    findings.push_back({source.file,
                                        lines[i] + 1,
                                        QStringLiteral("mismatch"),
                                        numbers[i],
                                        name,
                                        QStringLiteral("the %1 names %2 but %3 has %4")
                                            .arg(QLatin1String(what))
                                            .arg(numbers[i])
                                            .arg(name, goTo),
                                        {}});
                }
            };
            disagree(p.errorLabels, p.errorLabelLines, "label");
            disagree(p.errorMessages, p.errorMessageLines, "message");
        }
    }
    std::vector<int> used;
    used.reserve(uses.size());
    for (const auto& entry : uses) {
        used.push_back(entry.first);
    }
    const std::map<int, QString> rows = rowsOfNumbers(m_store, project, used);
    for (const auto& [number, where] : uses) {
        const auto row = rows.find(number);
        for (const Use& u : where) {
            if (row == rows.end()) {
                findings.push_back(
                    {u.file,
                     u.line,
                     QStringLiteral("unregistered"),
                     number,
                     u.procedure,
                     QStringLiteral("err_%1 in %2 has no row in the register").arg(number).arg(u.procedure),
                     {}});
            } else if (row->second.compare(u.procedure, Qt::CaseInsensitive) != 0) {
                findings.push_back({u.file,
                                    u.line,
                                    QStringLiteral("renamed"),
                                    number,
                                    u.procedure,
                                    QStringLiteral("err_%1 stands in %2 but the register names %3")
                                        .arg(number)
                                        .arg(u.procedure, row->second),
                                    {}});
            }
            if (where.size() > 1) {
                Finding f{u.file, u.line, QStringLiteral("duplicate"), number, u.procedure, {}, {}};
                QStringList others;
                for (const Use& other : where) {
                    if (&other != &u) {
                        f.also.push_back({other.file, other.line});
                        others << QStringLiteral("%1 (%2:%3)").arg(other.procedure, other.file).arg(other.line);
                    }
                }
                f.message = QStringLiteral("err_%1 is used in two procedures; also in %2")
                                .arg(number)
                                .arg(others.join(QStringLiteral(", ")));
                findings.push_back(std::move(f));
            }
        }
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return findings;
}

std::optional<RegisterRow> RegisterAdapter::row(const QString& project, int number) const {
    engine::Database db = engine::Database::open(m_store.address);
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
    const bool isNumber = parseWholeNumber(wanted, number);
    engine::Database db = engine::Database::open(m_store.address);
    const Variant stored = storedProjectSpelling(db, Variant(project));
    engine::Recordset rows = db.OpenRecordset(queries::projectRows(stored));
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

Numbering RegisterAdapter::numberProcedures(const QString& project, const QStringList& lines,
                                            const std::vector<int>& headerLines) {
    const vbsource::Module module = readText(lines.join(QLatin1Char('\n')));
    Numbering result;
    std::vector<const vbsource::Procedure*> wanted;
    for (const vbsource::Procedure& p : module.procedures) {
        if (std::find(headerLines.begin(), headerLines.end(), p.headerLine) == headerLines.end() || p.hasOnError) {
            continue;
        }
        QString why;
        if (!canHoldHandler(p, why)) {
            result.skipped << why;
            continue;
        }
        wanted.push_back(&p);
    }
    if (wanted.empty()) {
        return result;
    }
    engine::Database db = engine::Database::open(m_store.address);
    engine::Transaction transaction(db);
    // The key every writer of the project locks, taken before its stored spelling is read.
    db.lockName(foldedProjectName(project));
    const Variant stored = storedProjectSpelling(db, Variant(project));
    std::optional<std::int64_t> next = nextFreeNumber(db, stored);
    for (const vbsource::Procedure* p : wanted) {
        // A number another writer took without the lock is passed over, as the window does.
        while (next && db.OpenRecordset(queries::pairRows(stored, *next)).RecordCount() > 0) {
            next = *next > kLowestNumber ? std::optional<std::int64_t>(*next - 1) : std::nullopt;
        }
        if (!next) {
            throw Failure(noNumberLeftMessage(stored));
        }
        const std::int64_t number = *next;
        CustErrRecord record = numberedRecord(project, procedureName(*p), number);
        record.CustErrEF = p->kind == vbsource::ProcedureKind::Sub ? kExitSub : kExitFunction;
        const auto plan = vbsource::planHandlerInsertion(lines, p->headerLine, BuildHandlerSnippet(record));
        if (const auto* refusal = std::get_if<vbsource::Refusal>(&plan)) {
            result.skipped << refusal->message;
            continue;
        }
        insertRow(db, record, stored);
        result.handlers.push_back(
            {static_cast<int>(number), procedureName(*p), std::get<vbsource::HandlerInsertion>(plan)});
        next = number > kLowestNumber ? std::optional<std::int64_t>(number - 1) : std::nullopt;
    }
    transaction.commit();
    return result;
}

void RegisterAdapter::takeBack(const QString& project, const std::vector<int>& numbers) {
    engine::Database db = engine::Database::open(m_store.address);
    engine::Transaction transaction(db);
    db.lockName(foldedProjectName(project));
    const Variant stored = storedProjectSpelling(db, Variant(project));
    for (const int number : numbers) {
        db.Execute(
            QStringLiteral("DELETE FROM [%1] WHERE [Project] = ?1 AND [CustErrNum] = ?2").arg(kCustomErrorsTable),
            {stored, Variant(static_cast<std::int64_t>(number))});
    }
    transaction.commit();
}

} // namespace tw::lsp

#include "platform/Failure.h"
#include "register/Commands.h"
#include "register/PathBytes.h"
#include "register/SourceFiles.h"
#include "register/TextCells.h"
#include "store/ProjectSpelling.h"
#include "store/StoreState.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

#include <QFile>

#include <map>
#include <string>
#include <vector>

namespace tw::reg {

namespace {

struct Finding {
    QString file;
    int line = 0; // 1-based; 0 for a row of the store
    const char* kind;
    QString message;
};

struct Use {
    QString file;
    int line;
    QString procedure;
};

QString nameOf(const std::string& bytes) {
    return vbsource::decodeWindows1252(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString useAt(const Use& u) {
    return QStringLiteral("%1:%2 (%3)").arg(shownFileName(u.file)).arg(u.line).arg(printable(u.procedure));
}

class Checker {
public:
    explicit Checker(bool uncovered) : m_uncovered(uncovered) {}

    /// The register's rows of the project: each number with its procedure.
    void setRows(std::map<int, QString> rows) { m_rows = std::move(rows); }
    /// The numbers the files hold, once each, ascending.
    std::vector<int> usedNumbers() const {
        std::vector<int> numbers;
        numbers.reserve(m_uses.size());
        for (const auto& entry : m_uses) {
            numbers.push_back(entry.first);
        }
        return numbers;
    }

    void read(const QString& file, const QByteArray& bytes) {
        const vbsource::Module module = vbsource::readModule(std::string_view(bytes.constData(), bytes.size()));
        for (const vbsource::Procedure& p : module.procedures) {
            procedure(file, p);
        }
    }

    std::vector<Finding> finish(bool wholeProject, const QString& store) {
        for (const auto& [number, uses] : m_uses) {
            const auto row = m_rows.find(number);
            for (std::size_t i = 0; i < uses.size(); ++i) {
                const Use& u = uses[i];
                if (row == m_rows.end()) {
                    add(u.file, u.line, "unregistered",
                        QStringLiteral("err_%1 in %2 has no row in the register")
                            .arg(number)
                            .arg(printable(u.procedure)));
                } else if (row->second.compare(u.procedure, Qt::CaseInsensitive) != 0) {
                    add(u.file, u.line, "renamed",
                        QStringLiteral("err_%1 stands in %2 but the register names %3")
                            .arg(number)
                            .arg(printable(u.procedure), printable(row->second)));
                }
                if (i > 0) {
                    add(u.file, u.line, "duplicate",
                        QStringLiteral("err_%1 is used in two procedures; also in %2")
                            .arg(number)
                            .arg(useAt(uses.front())));
                }
            }
        }
        if (wholeProject) {
            for (const auto& [number, function] : m_rows) {
                if (m_uses.find(number) == m_uses.end()) {
                    add(store, 0, "orphan",
                        QStringLiteral("the row %1 (%2) appears in no file").arg(number).arg(printable(function)));
                }
            }
        }
        std::stable_sort(m_findings.begin(), m_findings.end(), [&](const Finding& a, const Finding& b) {
            const int fa = m_order.value(a.file, INT_MAX);
            const int fb = m_order.value(b.file, INT_MAX);
            return fa != fb ? fa < fb : a.line < b.line;
        });
        return std::move(m_findings);
    }

private:
    void add(const QString& file, int line, const char* kind, const QString& message) {
        m_findings.push_back({file, line, kind, message});
    }

    void procedure(const QString& file, const vbsource::Procedure& p) {
        if (!m_order.contains(file)) {
            m_order.insert(file, m_order.size());
        }
        const QString name = nameOf(p.name);
        if (m_uncovered && !p.hasOnError) {
            add(file, p.headerLine + 1, "uncovered", QStringLiteral("%1 has no error handler").arg(printable(name)));
        }
        std::vector<int> held;
        for (std::size_t i = 0; i < p.errorGoTos.size(); ++i) {
            const int n = p.errorGoTos[i];
            const int line = p.errorGoToLines[i] + 1;
            if (std::find(held.begin(), held.end(), n) != held.end()) {
                add(file, line, "duplicate", QStringLiteral("err_%1 is used twice in %2").arg(n).arg(printable(name)));
                continue;
            }
            held.push_back(n);
            m_uses[n].push_back({file, line, name});
        }
        // Every label and message must name a number the procedure's On Error GoTo names.
        const auto disagree = [&](const std::vector<int>& numbers, const std::vector<int>& lines, const char* what) {
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                if (std::find(held.begin(), held.end(), numbers[i]) != held.end()) {
                    continue;
                }
                const QString goTo = held.empty() ? QStringLiteral("no On Error GoTo err_N")
                                                  : QStringLiteral("On Error GoTo err_%1").arg(held.front());
                add(file, lines[i] + 1, "mismatch",
                    QStringLiteral("the %1 names %2 but %3 has %4")
                        .arg(QLatin1String(what))
                        .arg(numbers[i])
                        .arg(printable(name), goTo));
            }
        };
        disagree(p.errorLabels, p.errorLabelLines, "label");
        disagree(p.errorMessages, p.errorMessageLines, "message");
    }

    std::map<int, QString> m_rows;
    bool m_uncovered;
    std::map<int, std::vector<Use>> m_uses;
    std::vector<Finding> m_findings;
    QHash<QString, int> m_order;
};

QString nameIn(const engine::Cursor& rows, int column) {
    const std::string_view name = rows.text(column);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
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

/// The project's rows that the check needs. With every file of the project given, all of them;
/// otherwise the numbers alone, which the index holds, and the names of those the files use, so
/// a big register is read only where the files touch it.
std::map<int, QString> registeredRows(const QString& address, const QString& typed, bool wholeProject,
                                      const std::vector<int>& used) {
    std::map<int, QString> rows;
    engine::Database db = engine::Database::open(address);
    const Variant project = storedProjectSpelling(db, Variant(typed));
    if (wholeProject) {
        engine::Cursor all = db.openCursor(engine::Query::readOnly(
            QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [%1] WHERE [Project] = ?1 "
                           "AND [CustErrNum] IS NOT NULL ORDER BY [CustErrNum] DESC")
                .arg(kCustomErrorsTable),
            {project}));
        while (all.next()) {
            rows.emplace(static_cast<int>(all.integer(0)), nameIn(all, 1));
        }
        return rows;
    }
    // One statement for every number, bound as one value: one read, one index probe each.
    const QString among =
        db.onServer() ? QStringLiteral("= ANY(?2)") : QStringLiteral("IN (SELECT [value] FROM json_each(?2))");
    engine::Cursor some = db.openCursor(
        engine::Query::readOnly(QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [%1] WHERE [Project] = ?1 "
                                               "AND [CustErrNum] %2 ORDER BY [CustErrNum] DESC")
                                    .arg(kCustomErrorsTable, among),
                                {project, numbersValue(used, db.onServer())}));
    while (some.next()) {
        rows.emplace(static_cast<int>(some.integer(0)), nameIn(some, 1));
    }
    return rows;
}

void writeJson(const std::vector<Finding>& findings, Output& out) {
    std::string text = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        text.append(i == 0 ? "\n  {\"file\": " : ",\n  {\"file\": ");
        appendJson(text, pathToBytes(f.file).toStdString());
        text.append(", \"line\": ");
        text.append(std::to_string(f.line));
        text.append(", \"kind\": ");
        appendJson(text, f.kind);
        text.append(", \"message\": ");
        appendJson(text, f.message.toStdString());
        text.push_back('}');
    }
    text.append(findings.empty() ? "]\n" : "\n]\n");
    out << std::string_view(text);
}

} // namespace

int runCheck(const CommandLine& line, const StoreLocation& store, Output& out, Output& /*err*/) {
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

    Checker checker(line.has(QStringLiteral("--uncovered")));
    for (const QString& file : sources.files) {
        const std::optional<QByteArray> bytes = readFileBytes(file);
        if (!bytes) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(file));
        }
        checker.read(file, *bytes);
    }
    const bool wholeProject = sources.wholeProject || line.has(QStringLiteral("--all-files"));
    checker.setRows(
        registeredRows(store.address, line.value(QStringLiteral("--project")), wholeProject, checker.usedNumbers()));
    // A row of the store is named by the store, never by an address that may hold a password.
    const std::vector<Finding> findings = checker.finish(wholeProject, store.shown());
    if (format == QLatin1String("json")) {
        writeJson(findings, out);
    } else {
        // A name that would break the line or make FILE:LINE ambiguous is quoted; JSON keeps it exact.
        for (const Finding& f : findings) {
            const QString file = shownFileName(f.file);
            out << (f.line > 0
                        ? QStringLiteral("%1:%2: %3: %4\n").arg(file).arg(f.line).arg(QLatin1String(f.kind), f.message)
                        : QStringLiteral("%1: %2: %3\n").arg(file, QLatin1String(f.kind), f.message));
        }
    }
    return findings.empty() ? status::Ok : status::Problems;
}

} // namespace tw::reg

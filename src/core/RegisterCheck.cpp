/*
 * Compares the numbers that Visual Basic procedures name in On Error GoTo err_N with the rows of a
 * register and reports where they disagree. read parses a module, and readProcedure fills m_uses,
 * a map from a number to the places that use it; problems inside one procedure become findings at
 * once. registeredRows fetches the rows, by usedNumbers if the project is only partly given, and
 * setRows hands them over. finish then joins m_uses with m_rows by number, sorts the findings and
 * gives them away.
 */
#include "core/RegisterCheck.h"

#include "store/ProjectSpelling.h"
#include "store/StoreState.h"
#include "vbsource/Windows1252.h"

#include <algorithm>
#include <climits>

namespace tw {

namespace {

QString useAt(const QString& file, int line, const QString& procedure) {
    return QStringLiteral("%1:%2 (%3)").arg(file).arg(line).arg(procedure);
}

QString nameIn(const engine::Cursor& rows, int column) {
    const std::string_view name = rows.text(column);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

void RegisterCheck::read(const QString& file, const QByteArray& bytes) {
    const vbsource::Module module = vbsource::readModule(std::string_view(bytes.constData(), bytes.size()));
    for (const vbsource::Procedure& p : module.procedures) {
        readProcedure(file, p);
    }
}

std::vector<int> RegisterCheck::usedNumbers() const {
    std::vector<int> numbers;
    numbers.reserve(m_uses.size());
    for (const auto& entry : m_uses) {
        numbers.push_back(entry.first);
    }
    return numbers;
}

// For a known number the reference points into m_uses, where a later read can lengthen the list;
// an unknown number gets a shared empty list instead.
const std::vector<RegisterCheck::Use>& RegisterCheck::usesOf(int number) const {
    static const std::vector<Use> kNone;
    const auto it = m_uses.find(number);
    return it == m_uses.end() ? kNone : it->second;
}

// Call it once, after the last read and after setRows: with no rows set, every number in use comes
// out as unregistered, and the return moves the collected findings out of the object.
std::vector<Finding> RegisterCheck::finish(bool wholeProject, const QString& store) {
    for (const auto& [number, uses] : m_uses) {
        const auto row = m_rows.find(number);
        for (std::size_t i = 0; i < uses.size(); ++i) {
            const Use& u = uses[i];
            if (row == m_rows.end()) {
                add({u.file, u.line, QStringLiteral("unregistered"), number, u.procedure,
                     QStringLiteral("err_%1 in %2 has no row in the register").arg(number).arg(u.procedure)});
            } else if (row->second.compare(u.procedure, Qt::CaseInsensitive) != 0) {
                // Only a difference beyond letter case gets here: loaddata in the register matches
                // LoadData in the source.
                add({u.file, u.line, QStringLiteral("renamed"), number, u.procedure,
                     QStringLiteral("err_%1 stands in %2 but the register names %3")
                         .arg(number)
                         .arg(u.procedure, row->second)});
            }
            // The first use is the reference for the rest: with number 7 in A, B and C, both B and
            // C get a duplicate finding that points at A, and A gets none.
            if (i > 0) {
                const Use& first = uses.front();
                add({u.file, u.line, QStringLiteral("duplicate"), number, u.procedure,
                     QStringLiteral("err_%1 is used in two procedures; also in %2")
                         .arg(number)
                         .arg(useAt(first.file, first.line, first.procedure))});
            }
        }
    }
    // A row without a use proves nothing while some modules are unread, so orphans are sought only
    // for a whole project.
    if (wholeProject) {
        for (const auto& [number, function] : m_rows) {
            if (m_uses.find(number) == m_uses.end()) {
                add({store, 0, QStringLiteral("orphan"), number, function,
                     QStringLiteral("the row %1 (%2) appears in no file").arg(number).arg(function)});
            }
        }
    }
    // A file absent from m_order, such as the store an orphan names, ranks as INT_MAX and sorts
    // after the modules. The sort is stable, so findings on one line keep the order in which they
    // were added, and orphans stay ascending by number.
    std::stable_sort(m_findings.begin(), m_findings.end(), [&](const Finding& a, const Finding& b) {
        const int fa = m_order.value(a.file, INT_MAX);
        const int fb = m_order.value(b.file, INT_MAX);
        return fa != fb ? fa < fb : a.line < b.line;
    });
    return std::move(m_findings);
}

void RegisterCheck::readProcedure(const QString& file, const vbsource::Procedure& p) {
    // The size before the insertion becomes the file's rank: the first file gets 0, the next 1.
    // The test keeps that rank when further procedures of the same file arrive.
    if (!m_order.contains(file)) {
        m_order.insert(file, m_order.size());
    }
    const QString name = vbsource::decodeWindows1252(p.name);
    if (m_uncovered && !p.skipped && p.handling == vbsource::Handling::None) {
        // The reader's lines count from 0 and a finding's from 1, hence the + 1 here and below.
        add({file, p.headerLine + 1, QStringLiteral("uncovered"), std::nullopt, name,
             QStringLiteral("%1 has no error handler").arg(name)});
    } else if (m_uncovered && !p.skipped && p.handling == vbsource::Handling::Own) {
        add({file, p.headerLine + 1, QStringLiteral("handled"), std::nullopt, name,
             QStringLiteral("%1 handles its errors itself, without a numbered handler").arg(name)});
    }
    // The numbers this procedure's On Error GoTo statements name, without repeats. A repeat gets a
    // finding but no second entry in m_uses, so that finish can read a second entry there as
    // another procedure: 5, 5, 6 leaves 5, 6 here.
    std::vector<int> held;
    for (std::size_t i = 0; i < p.errorGoTos.size(); ++i) {
        const int n = p.errorGoTos[i];
        const int line = p.errorGoToLines[i] + 1;
        if (std::find(held.begin(), held.end(), n) != held.end()) {
            add({file, line, QStringLiteral("duplicate"), n, name,
                 QStringLiteral("err_%1 is used twice in %2").arg(n).arg(name)});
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
            // Only the first number held is quoted: with 12 and 14 held, a label for 15 is
            // reported against err_12, though 14 would have passed too.
            const QString goTo = held.empty() ? QStringLiteral("no On Error GoTo err_N")
                                              : QStringLiteral("On Error GoTo err_%1").arg(held.front());
            add({file, lines[i] + 1, QStringLiteral("mismatch"), numbers[i], name,
                 QStringLiteral("the %1 names %2 but %3 has %4")
                     .arg(QLatin1String(what))
                     .arg(numbers[i])
                     .arg(name, goTo)});
        }
    };
    disagree(p.errorLabels, p.errorLabelLines, "label");
    disagree(p.errorMessages, p.errorMessageLines, "message");
}

std::map<int, QString> registeredRows(engine::Database& db, const QString& typed, bool wholeProject,
                                      const std::vector<int>& used) {
    std::map<int, QString> rows;
    const Variant project = storedProjectSpelling(db, Variant(typed));
    if (wholeProject) {
        engine::Cursor all = db.openCursor(engine::Query::readOnly(
            QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [%1] WHERE [Project] = ?1 "
                           "AND [CustErrNum] IS NOT NULL ORDER BY [CustErrNum] DESC")
                .arg(kCustomErrorsTable),
            {project}));
        while (all.next()) {
            // emplace keeps the first row read for a number and ignores a later one with the same
            // number.
            rows.emplace(static_cast<int>(all.integer(0)), nameIn(all, 1));
        }
        return rows;
    }
    // One statement for every number, bound as one value: one read, one index probe each.
    const engine::Database::NumberList among = db.amongNumbers(2, {used.begin(), used.end()});
    // The bound values follow the placeholders: project is ?1 and among.value comes second, which
    // is the 2 given to amongNumbers.
    engine::Cursor some = db.openCursor(
        engine::Query::readOnly(QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [%1] WHERE [Project] = ?1 "
                                               "AND [CustErrNum] %2 ORDER BY [CustErrNum] DESC")
                                    .arg(kCustomErrorsTable, among.condition),
                                {project, among.value}));
    while (some.next()) {
        rows.emplace(static_cast<int>(some.integer(0)), nameIn(some, 1));
    }
    return rows;
}

} // namespace tw

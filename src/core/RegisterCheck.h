#pragma once

#include "platform/Engine.h"
#include "vbsource/ModuleReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tw {

/// One problem the check finds, for any front end to show: where it is, what kind it is, the
/// number and procedure it concerns, and a sentence that says it.
struct Finding {
    QString file;
    int line = 0; // 1-based; 0 for a row of the store
    /// "unregistered", "renamed", "duplicate", "mismatch", "orphan", "uncovered" or
    /// "handled" (a procedure with handling of its own, not numbered).
    QString kind;
    std::optional<std::int64_t> number; // none for an uncovered procedure
    QString procedure;
    QString message;
};

/// The check of a project's modules against its rows in the register. Read every module, give
/// it the rows (registeredRows, for the numbers the modules use), then finish.
class RegisterCheck {
public:
    /// Where a number's On Error GoTo stands, once for each procedure.
    struct Use {
        QString file;
        int line;
        QString procedure;
    };

    /// uncovered: also report each procedure without any error handler.
    explicit RegisterCheck(bool uncovered) : m_uncovered(uncovered) {}

    void read(const QString& file, const QByteArray& bytes);
    /// The numbers the modules read so far hold, once each, ascending.
    std::vector<int> usedNumbers() const;
    /// The uses of a number in the order read; more than one is a duplicate.
    const std::vector<Use>& usesOf(int number) const;
    /// The register's rows of the project: each number with its procedure.
    void setRows(std::map<int, QString> rows) { m_rows = std::move(rows); }
    /// The findings, by file in the order read, then by line. With the whole project read, a row
    /// that no module uses is an orphan, named by store.
    std::vector<Finding> finish(bool wholeProject, const QString& store);

private:
    void add(Finding finding) { m_findings.push_back(std::move(finding)); }
    void readProcedure(const QString& file, const vbsource::Procedure& p);

    std::map<int, QString> m_rows;
    bool m_uncovered;
    std::map<int, std::vector<Use>> m_uses;
    std::vector<Finding> m_findings;
    QHash<QString, int> m_order;
};

/// The project's rows that the check needs. With every module of the project given, all of them;
/// otherwise those of the numbers used, so that a big register is read only where the modules
/// touch it. The project is matched as the program matches names. Fails with EngineError.
std::map<int, QString> registeredRows(engine::Database& db, const QString& typed, bool wholeProject,
                                      const std::vector<int>& used);

} // namespace tw

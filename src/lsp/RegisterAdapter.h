#pragma once

#include "store/StoreLocation.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/ModuleReader.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The one place where the language server meets the register: the check, the rows and the
// writing of new handlers. Everything else of the server works on these values only.
namespace tw::lsp {

/// A module's text as the server holds it, decoded.
struct SourceText {
    QString file;
    QString text;
};

struct SourceLocation {
    QString file;
    int line = 0; // 1-based
};

/// A problem of a module against the register.
struct Finding {
    QString file;
    int line = 0; // 1-based
    QString kind;
    int number = 0;
    QString procedure;
    QString message;
    /// Where else the number stands, for a duplicate.
    std::vector<SourceLocation> also;
};

/// A row of the register as a hover shows it.
struct RegisterRow {
    QString project;
    int number = 0;
    QString procedure;
    QString message;
    int style = 0;
    QString title;
    bool includesErrorText = false;
    /// 1 Exit Function, 2 Exit Sub, anything else Resume Next.
    int exitKind = 0;
};

/// A handler planned into one procedure, with the number it was given.
struct PlannedHandler {
    int number = 0;
    QString procedure;
    vbsource::HandlerInsertion insertion;
};

/// What numbering a module's procedures did: the handlers whose rows are written, and the
/// procedures left out with the reason.
struct Numbering {
    std::vector<PlannedHandler> handlers;
    QStringList skipped;
};

/// The module as the reader sees it; the names of its procedures are UTF-8.
vbsource::Module readText(const QString& text);
QString procedureName(const vbsource::Procedure& p);

class RegisterAdapter {
public:
    explicit RegisterAdapter(StoreLocation store) : m_store(std::move(store)) {}

    const StoreLocation& store() const { return m_store; }

    /// Checks the files of a project against its rows: numbers without a row, used twice, under
    /// another procedure's name, label or message disagreeing with the statement, and (with
    /// uncovered) procedures without an On Error. Fails with Failure when the store cannot be read.
    std::vector<Finding> check(const QString& project, const std::vector<SourceText>& files, bool uncovered) const;

    /// The project's row of a number, when there is one.
    std::optional<RegisterRow> row(const QString& project, int number) const;
    /// The project's rows whose number is the query, or whose procedure begins with it.
    std::vector<RegisterRow> search(const QString& project, const QString& query, int limit) const;

    /// Gives each procedure whose header stands on one of headerLines (of the module's lines) the
    /// project's next number and writes its row, all in one transaction under the project's lock,
    /// as the store tool's number does; procedures that cannot take a handler are skipped. Fails
    /// with Failure, writing nothing, when the store cannot be written or no number is left.
    Numbering numberProcedures(const QString& project, const QStringList& lines, const std::vector<int>& headerLines);
    /// Deletes the rows of numbers written by numberProcedures, under the same lock.
    void takeBack(const QString& project, const std::vector<int>& numbers);

private:
    StoreLocation m_store;
};

} // namespace tw::lsp

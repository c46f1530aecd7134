#pragma once

#include "core/RegisterCheck.h"
#include "platform/Engine.h"
#include "store/StoreLocation.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/TextEdit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The one place where the language server meets the register core: the check, the rows and the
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

/// A finding of the core's check, with the other places a duplicated number stands.
struct Finding {
    tw::Finding finding;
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
    /// The row's CustErrEF.
    int exitChoice = 0;
};

/// What numbering a module's procedures did: the numbers whose rows are written, the edits of the
/// module's lines that put their handlers in, and why procedures were left out.
struct Numbering {
    std::vector<int> numbers;
    std::vector<vbsource::TextEdit> edits;
    QStringList skipped;
};

/// The bytes of a text as a module file holds them (Windows-1252, a C1 control as the byte of its
/// value), for the core's check; a character with no byte becomes '?', which no name or number of
/// the register holds.
QByteArray moduleBytes(const QString& text);
/// The module as the reader sees the client's text, for what the server shows of it (symbols,
/// the procedure at a line); its names are UTF-8, which holds every character the client sends.
vbsource::Module readText(const QString& text);
QString procedureName(const vbsource::Procedure& p);

/// Whether the core would give the procedure whose header stands on headerLine of the text (whose
/// lines are given) a handler.
bool takesHandler(const QString& text, const QStringList& lines, int headerLine);

class RegisterAdapter {
public:
    explicit RegisterAdapter(StoreLocation store) : m_store(std::move(store)) {}

    const StoreLocation& store() const { return m_store; }

    /// The core's check of the files of a project against its rows, the files in the order
    /// given; every use of a number that more than one procedure holds is a duplicate naming the
    /// others. Fails with Failure when the store cannot be read.
    std::vector<Finding> check(const QString& project, const std::vector<SourceText>& files, bool uncovered) const;

    /// The project's row of a number, when there is one.
    std::optional<RegisterRow> row(const QString& project, int number) const;
    /// The project's rows whose number is the query, or whose procedure begins with it.
    std::vector<RegisterRow> search(const QString& project, const QString& query, int limit) const;

    /// Numbers the bare procedures of the module file holding lines as the store tool's number
    /// does (all of them, or the one whose header stands on headerLine), and writes their rows
    /// under the project's lock in one transaction. Fails with Failure, writing nothing, when a
    /// name cannot be stored, the store cannot be written or no number is left.
    Numbering numberProcedures(const QString& project, const QString& file, const QStringList& lines,
                               std::optional<int> headerLine);
    /// Takes the rows of numbers written by numberProcedures back out, under the same lock.
    void takeBack(const QString& project, const std::vector<int>& numbers);

private:
    /// The store, through the one connection this process holds to a server store.
    engine::Database open() const { return m_engine.Workspaces(0).OpenDatabase(m_store.address); }

    StoreLocation m_store;
    // Connecting to a server and checking its tables cost more than most requests do.
    mutable engine::DBEngine m_engine;
};

} // namespace tw::lsp

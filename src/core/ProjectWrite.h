#pragma once

#include "core/CustErrRecord.h"
#include "platform/Engine.h"
#include "platform/Variant.h"

#include <cstdint>
#include <optional>

namespace tw {

/// The one way rows of a project are written and taken back, by the window and the store tool
/// alike: one write transaction on db in which the project's lock (lockProject) is held before the
/// project's stored spelling is read, so that every writer of the project, in any spelling and on
/// any machine, takes its turn, and a first row another writer has just saved is found. Nothing is
/// kept unless commit() runs. Every step fails with EngineError.
class ProjectWrite {
public:
    ProjectWrite(engine::Database& db, const Variant& typed);
    ProjectWrite(const ProjectWrite&) = delete;
    ProjectWrite& operator=(const ProjectWrite&) = delete;

    /// The spelling the store holds the project under; the typed one for a new project.
    const Variant& project() const { return m_project; }
    /// The project's next free number; none when none is left.
    std::optional<std::int64_t> nextFreeNumber();
    /// The project's rows that hold number, open for a change.
    engine::Recordset rowsHolding(std::int64_t number);
    /// Writes the record's fields, the project's stored spelling and number into the row rs stands
    /// on after AddNew or Edit, and stores it.
    void write(engine::Recordset& rs, const CustErrRecord& r, std::int64_t number);
    /// Adds the record as a new row of the project with number.
    void add(const CustErrRecord& r, std::int64_t number);
    /// Takes the project's rows that hold number out again.
    void remove(std::int64_t number);
    void commit() { m_transaction.commit(); }

private:
    engine::Database& m_db;
    engine::Transaction m_transaction;
    Variant m_project;
};

} // namespace tw

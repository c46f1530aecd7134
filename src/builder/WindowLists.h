#pragma once

#include "platform/Engine.h"
#include "platform/Variant.h"

namespace tw {

/// The window's lists over the store, as the builder's procedures ask for them: the record list of
/// one project and the project box's list. The window keeps their data sources.
class WindowLists {
public:
    virtual ~WindowLists() = default;
    /// Points the record list at one project's rows, ascending by number; connects nothing and
    /// shows nothing new before refreshRecordList.
    virtual void setRecordListProject(const Variant& project) = 0;
    /// Reads the record list's rows again. On failure the rows shown stay and the error goes to the
    /// caller; without a project there is nothing to read.
    virtual void refreshRecordList() = 0;
    /// The record list's own connection to the store, made now if there is none; fails as
    /// refreshRecordList does when the store cannot be opened.
    virtual engine::Database& recordListDatabase() = 0;
    /// The project box's list as last read, or nullptr before it was first read.
    virtual const engine::Recordset* projectList() const = 0;
};

} // namespace tw

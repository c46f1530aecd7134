#pragma once

#include "platform/Engine.h"
#include "register/Output.h"

#include <QString>

#include <functional>
#include <optional>

namespace tw::reg {

enum class RowFormat { Table, Tsv, Csv, Json };

/// "tsv", "csv", "json"; nullopt for any other name.
std::optional<RowFormat> rowFormatNamed(const QString& name);

/// Writes every row the cursor gives (the fields of registerFields(), in order) as it reads
/// them: a table for reading (number, project, procedure, buttons and exit statement, in words,
/// within 100 columns), or every field under its stored name with its stored value. Returns how
/// many rows there were.
/// Rows keep() refuses are skipped. Without rows, a table or a separated list prints its header
/// only when asked.
long writeRows(engine::Cursor& rows, RowFormat format, Output& out,
               const std::function<bool(const engine::Cursor&)>& keep = {}, bool headerWhenEmpty = true);

} // namespace tw::reg

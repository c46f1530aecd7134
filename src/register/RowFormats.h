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

/// How the cells of the rows are written.
struct RowWriting {
    /// CSV cells as stored: a text that a spreadsheet would run as a formula is not neutralised.
    bool raw = false;
    /// Where to say, once, that stored texts held bytes that are no UTF-8 and were replaced.
    Output* notices = nullptr;
};

/// Whether a text of the cursor's current row holds bytes that are no UTF-8.
bool rowHasInvalidUtf8(const engine::Cursor& rows);
/// The notice for notices, sent at most once by the caller.
inline constexpr const char* kInvalidUtf8Notice =
    "trapwise-store: some stored texts hold bytes that are not UTF-8; each is written as U+FFFD.\n";

/// Writes every row the cursor gives (the fields of registerFields(), in order) as it reads
/// them: a table for reading (number, project, procedure, buttons and exit statement, in words,
/// within 100 columns), or every field under its stored name with its stored value. Returns how
/// many rows there were.
/// Rows keep() refuses are skipped. CSV neutralises formulas unless how.raw; bytes that are no
/// UTF-8 are replaced in every format, and how.notices is told so once. Without rows, a table or a
/// separated list prints its header only when asked.
long writeRows(engine::Cursor& rows, RowFormat format, Output& out,
               const std::function<bool(const engine::Cursor&)>& keep = {}, bool headerWhenEmpty = true,
               const RowWriting& how = {});

} // namespace tw::reg

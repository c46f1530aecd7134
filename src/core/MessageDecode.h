#pragma once

#include "core/FailureNumbers.h"
#include "platform/Engine.h"
#include "platform/RuntimeMessageTable.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tw::core {

/// An error number as a running program reports it: decimal digits with an optional minus sign,
/// or "&H" and hexadecimal digits (up to four are a 16-bit Integer, as "&H8000" is -32768; more,
/// or a trailing "&", a 32-bit Long). Nothing for any other text.
std::optional<std::int64_t> parseErrorNumber(const QString& text);

/// A message box's text, read for its number.
struct ReportedMessage {
    std::int64_t number = 0;
    /// The whole text, trimmed, with the number written in decimal digits.
    QString text;
    /// What stands after the number.
    QString afterNumber;
};

/// "… Error number N rest", or a text that begins with the number. Nothing when it names none.
std::optional<ReportedMessage> readReportedMessage(const QString& text);

/// A row of the register that holds a number, as the decode needs it.
struct HandlerRow {
    QString project;
    QString procedure;
    QString statement; // CustErrStmt
    QString label;     // CustErrHandler
    QString message;   // CustErrMB1, the text the handler shows before the run-time error's
};

/// The rows holding the number, of the project only when given (as the store spells it), ordered
/// by project. Fails with EngineError.
std::vector<HandlerRow> rowsHoldingNumber(engine::Database& db, std::int64_t number,
                                          const std::optional<Variant>& project);

/// The run-time error whose text this is, letter case ignored.
std::optional<RuntimeMessageEntry> runtimeErrorOf(const QString& text);

/// One row's reading of the message.
struct RowReading {
    HandlerRow row;
    /// The message after the row's stored message when it begins with it, else after the number.
    QString rest;
    std::optional<RuntimeMessageEntry> runtime;
    /// The message is what the row's handler shows: its stored message and a run-time error text.
    bool explains = false;
};

struct MessageReading {
    std::int64_t number = 0;
    /// The register's readings come first.
    std::vector<RowReading> rows;
    /// The text after the number, and its run-time error, for a message no row holds.
    QString rest;
    std::optional<RuntimeMessageEntry> runtime;
    /// Given when the message may be Trapwise's own failure: no row holds the number, or no row's
    /// handler shows this text (Trapwise's own failures carry the engine's or the run time's text
    /// after its number, where a row's handler shows its stored message and a run-time error).
    std::optional<OwnFailure> own;
};

/// Reads the message against the rows that hold its number.
MessageReading decodeMessage(const ReportedMessage& message, std::vector<HandlerRow> rows);

} // namespace tw::core

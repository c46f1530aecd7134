#pragma once

#include "builder/FormView.h"
#include "builder/HandlerContext.h"
#include "platform/Engine.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tw {

/// The first number of a project, and the lowest a store can hold.
inline constexpr std::int64_t kFirstNumber = 32767;
inline constexpr std::int64_t kLowestNumber = -32768;

/// The number that follows a project's lowest (the MinofCustErrNum of its look-up; null for a
/// project without numbers): one below it, 32767 when there is none. Nothing when no number is left
/// below the lowest.
std::optional<std::int64_t> numberBelow(const Variant& lowest);

/// Looks up the project's lowest number through db and gives the number below it, as above.
std::optional<std::int64_t> nextFreeNumber(engine::Database& db, const Variant& project);

/// What the user is told when a project has no number left.
QString noNumberLeftMessage(const Variant& project);

/// Writes a new handler's number, statement, label and message for number into the window, each
/// box then read back into the record, so that a box that could not be written keeps its old text.
/// Each write and read runs as one step of run, which decides what a failure does.
template <typename Run> void fillNumberBoxes(HandlerContext& ctx, std::int64_t number, Run&& run) {
    CustErrRecord& r = ctx.record();
    const QString digits = decimalText(number);
    run([&] { ctx.view.setText(Box::txtCustErrNum, digits); });
    run([&] { ctx.view.setText(Box::txtCustErrStmt, QStringLiteral("On Error GoTo err_") + digits); });
    run([&] { r.CustErrStmt = ctx.view.text(Box::txtCustErrStmt); });
    run([&] { ctx.view.setText(Box::txtCustErrHandler, QStringLiteral("err_") + digits + u':'); });
    run([&] { r.CustErrHandler = ctx.view.text(Box::txtCustErrHandler); });
    run([&] { ctx.view.setText(Box::txtCustErrMB1, QStringLiteral("Refer to Error number ") + digits + u' '); });
    run([&] { r.CustErrMB1 = ctx.view.text(Box::txtCustErrMB1); });
}

} // namespace tw

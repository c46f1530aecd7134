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

/// The statement, label and message a new handler of a number starts with.
struct NumberTexts {
    QString statement;
    QString label;
    QString message;
};
NumberTexts numberTexts(std::int64_t number);

/// A new handler's record for a procedure as the window fills it when it is given number: the
/// number's texts, the project as the box's title, the window's default options.
CustErrRecord numberedRecord(const QString& project, const QString& procedure, std::int64_t number);

/// What the user is told when a project has no number left.
QString noNumberLeftMessage(const Variant& project);

/// Writes a new handler's number, statement, label and message for number into the window, each
/// box then read back into the record, so that a box that could not be written keeps its old text.
/// Each write and read runs as one step of run, which decides what a failure does.
template <typename Run> void fillNumberBoxes(HandlerContext& ctx, std::int64_t number, Run&& run) {
    CustErrRecord& r = ctx.record();
    const NumberTexts texts = numberTexts(number);
    run([&] { ctx.view.setText(Box::txtCustErrNum, decimalText(number)); });
    run([&] { ctx.view.setText(Box::txtCustErrStmt, texts.statement); });
    run([&] { r.CustErrStmt = ctx.view.text(Box::txtCustErrStmt); });
    run([&] { ctx.view.setText(Box::txtCustErrHandler, texts.label); });
    run([&] { r.CustErrHandler = ctx.view.text(Box::txtCustErrHandler); });
    run([&] { ctx.view.setText(Box::txtCustErrMB1, texts.message); });
    run([&] { r.CustErrMB1 = ctx.view.text(Box::txtCustErrMB1); });
}

} // namespace tw

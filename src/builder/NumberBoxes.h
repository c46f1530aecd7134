#pragma once

#include "builder/FormView.h"
#include "builder/HandlerContext.h"
#include "core/Numbering.h"

#include <cstdint>

namespace tw {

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

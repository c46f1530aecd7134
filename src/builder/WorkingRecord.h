#pragma once

#include "builder/FormView.h"
#include "builder/HandlerContext.h"
#include "core/CustErrRecord.h"

#include <cstdint>

namespace tw {

/// The record fields that the option groups set.
enum class OptionField { MB21, MB22, MB23, MB24, CustErrEDS, CustErrEF };

struct OptionInfo {
    int number;          // OptionN
    int frame;           // FrameN that holds it
    OptionField field;   // what selecting it sets
    std::int32_t value;  // to this value
    bool recomputeStyle; // and whether the style value follows
};

/// The option button OptionN (1 to kOptionCount); fails for any other number.
const OptionInfo& optionInfo(int optionNumber);

/// The rule of a text box: the field takes the box's text, unchanged. txtCustErrMB2 has none.
void applyTextRule(CustErrRecord& record, Box box, const QString& text);

/// The rule of an option button, run when it becomes selected: the group's field takes the
/// button's value; the style groups then recompute the style value.
void applyOptionRule(HandlerContext& ctx, int optionNumber);

/// CustErrMB2 := MB21 + MB22 + MB23 + MB24, shown in txtCustErrMB2. Failures are reported under
/// 32757; the sum stays in the record even when showing it fails.
void ComputeMsgBoxValue(HandlerContext& ctx);

/// The button that shows a stored value of a group's field ("any other" values included).
int optionForStoredValue(OptionField field, std::int32_t value);

/// Selects one button per group from the record (EDS, EF, MB21 to MB24 in that order), then
/// shows CustErrMB2 in the style box.
void showStoredOptions(HandlerContext& ctx);

/// Brings the record in line with a freshly loaded window: the boxes' texts and the fields of the
/// selected buttons.
void takeWindowState(HandlerContext& ctx);

} // namespace tw

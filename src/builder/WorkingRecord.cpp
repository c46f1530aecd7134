/*
 * Keeps the working record in step with the window's text boxes and option buttons. One table says
 * which record field each button sets and to which value. Choosing a button writes through that
 * table into the record, while showing a stored record goes the other way, from field value to
 * button. The four MB2x fields add up to the message-box style in CustErrMB2, so a change to one
 * of them must be followed by a new sum. The record lives in the handler context, which the
 * functions that touch the window take as well.
 */
#include "builder/WorkingRecord.h"

#include "platform/Failure.h"

#include <array>
#include <limits>

namespace tw {

namespace {

// optionInfo finds a row by position, so row n - 1 must describe button n. That is why 21 and 22
// stand at the end although they belong to frames 2 and 5. A new button goes after the last row,
// and optionForStoredValue needs its value too.
constexpr std::array<OptionInfo, kOptionCount> kOptions = {{
    {1, 1, OptionField::MB21, 0, true},         {2, 1, OptionField::MB21, 1, true},
    {3, 1, OptionField::MB21, 2, true},         {4, 1, OptionField::MB21, 3, true},
    {5, 1, OptionField::MB21, 4, true},         {6, 1, OptionField::MB21, 5, true},
    {7, 2, OptionField::MB22, 16, true},        {8, 2, OptionField::MB22, 32, true},
    {9, 2, OptionField::MB22, 48, true},        {10, 2, OptionField::MB22, 64, true},
    {11, 3, OptionField::MB23, 0, true},        {12, 3, OptionField::MB23, 256, true},
    {13, 3, OptionField::MB23, 512, true},      {14, 4, OptionField::CustErrEDS, 1, false},
    {15, 4, OptionField::CustErrEDS, 0, false}, {16, 5, OptionField::CustErrEF, 1, false},
    {17, 5, OptionField::CustErrEF, 2, false},  {18, 5, OptionField::CustErrEF, 3, false},
    {19, 6, OptionField::MB24, 4096, true},     {20, 6, OptionField::MB24, 0, true},
    {21, 2, OptionField::MB22, 0, true},        {22, 5, OptionField::CustErrEF, 4, false},
}};

std::int32_t& fieldOf(CustErrRecord& r, OptionField f) {
    switch (f) {
    case OptionField::MB21:
        return r.MB21;
    case OptionField::MB22:
        return r.MB22;
    case OptionField::MB23:
        return r.MB23;
    case OptionField::MB24:
        return r.MB24;
    case OptionField::CustErrEDS:
        return r.CustErrEDS;
    case OptionField::CustErrEF:
        return r.CustErrEF;
    }
    return r.MB21;
}

// Adds in 64 bits and checks the range before narrowing, so 2147483647 + 1 raises Overflow instead
// of being undefined behaviour on a 32-bit sum.
std::int32_t addLong(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max()) {
        throw RuntimeError(errc::Overflow);
    }
    return static_cast<std::int32_t>(sum);
}

} // namespace

const OptionInfo& optionInfo(int optionNumber) {
    if (optionNumber < 1 || optionNumber > static_cast<int>(kOptions.size())) {
        throw RuntimeError(errc::InvalidProcedureCall);
    }
    return kOptions[static_cast<std::size_t>(optionNumber - 1)];
}

void applyTextRule(CustErrRecord& record, Box box, const QString& text) {
    switch (box) {
    case Box::txtCustFunctionName:
        record.CustFunctionName = text;
        break;
    case Box::txtCustErrNum:
        // The number is kept as the typed text in a Variant; no conversion or check takes place
        // here.
        record.CustErrNum = Variant(text);
        break;
    case Box::txtCustErrStmt:
        record.CustErrStmt = text;
        break;
    case Box::txtCustErrHandler:
        record.CustErrHandler = text;
        break;
    case Box::txtCustErrMB1:
        record.CustErrMB1 = text;
        break;
    case Box::txtCustErrMB3:
        record.CustErrMB3 = text;
        break;
    // The style box shows a computed sum, so its text is not taken back into the record.
    case Box::txtCustErrMB2:
        break;
    }
}

void applyOptionRule(HandlerContext& ctx, int optionNumber) {
    const OptionInfo& info = optionInfo(optionNumber);
    // The field must be set before the sum is made, because ComputeMsgBoxValue reads the record
    // and not the buttons.
    fieldOf(ctx.record(), info.field) = info.value;
    if (info.recomputeStyle) {
        ComputeMsgBoxValue(ctx);
    }
}

void ComputeMsgBoxValue(HandlerContext& ctx) {
    try {
        CustErrRecord& r = ctx.record();
        // With buttons 5, 9, 13 and 19 chosen this is 4 + 48 + 512 + 4096 = 4660. If a partial sum
        // overflows, the assignment is not reached and both the record and the box keep their
        // earlier value.
        r.CustErrMB2 = addLong(addLong(addLong(r.MB21, r.MB22), r.MB23), r.MB24);
        ctx.view.setText(Box::txtCustErrMB2, decimalText(r.CustErrMB2));
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::ComputeMsgBoxValue, f.text());
    }
}

// The inverse of the table, but total: a value that no button of the group sets still gets a
// button, so that the group does not stay without a selection. An MB22 of 5, for instance, shows
// as button 10.
int optionForStoredValue(OptionField field, std::int32_t value) {
    switch (field) {
    case OptionField::CustErrEDS:
        return value == 1 ? 14 : 15;
    case OptionField::CustErrEF:
        switch (value) {
        case 1:
            return 16;
        case 2:
            return 17;
        case 4:
            return 22;
        default:
            return 18;
        }
    case OptionField::MB21:
        // Values 0 to 4 belong to buttons 1 to 5, so 3 gives button 4; 5, negative numbers and
        // larger ones all give button 6.
        return (value >= 0 && value <= 4) ? 1 + value : 6;
    case OptionField::MB22:
        switch (value) {
        case 0:
            return 21;
        case 16:
            return 7;
        case 32:
            return 8;
        case 48:
            return 9;
        default:
            return 10;
        }
    case OptionField::MB23:
        return value == 0 ? 11 : value == 256 ? 12 : 13;
    case OptionField::MB24:
        return value == 4096 ? 19 : 20;
    }
    return 0;
}

void showStoredOptions(HandlerContext& ctx) {
    static constexpr OptionField kOrder[] = {OptionField::CustErrEDS, OptionField::CustErrEF, OptionField::MB21,
                                             OptionField::MB22,       OptionField::MB23,      OptionField::MB24};
    for (const OptionField f : kOrder) {
        ctx.view.selectOption(optionForStoredValue(f, fieldOf(ctx.record(), f)));
    }
    // Written after the buttons, from the record as it stands once they have been selected.
    ctx.view.setText(Box::txtCustErrMB2, decimalText(ctx.record().CustErrMB2));
}

void takeWindowState(HandlerContext& ctx) {
    // A freshly loaded window has no new handler under way, so a number remembered from before
    // must not count for the next save.
    ctx.state.NewHandlerNumber.reset();
    CustErrRecord& r = ctx.record();
    for (const Box b : kHandlerBoxes) {
        applyTextRule(r, b, ctx.view.text(b));
    }
    r.Project = Variant(ctx.view.projectText());
    for (const OptionInfo& info : kOptions) {
        // A group with no selected button leaves its field as it was.
        if (ctx.view.isOptionSelected(info.number)) {
            fieldOf(r, info.field) = info.value;
        }
    }
    // With one button chosen in each style group the sum is at most 5 + 64 + 512 + 4096 = 4677,
    // far below the limit that addLong checks for.
    r.CustErrMB2 = r.MB21 + r.MB22 + r.MB23 + r.MB24;
}

} // namespace tw

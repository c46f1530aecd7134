/*
 * Turns column positions and stored numbers into the words a reader sees. Captions come from an
 * array indexed by position; cell values go through one small choice table per column, chosen by a
 * switch. A number that has no words falls back to its digits, so an unexpected value is still
 * shown.
 */
#include "register/FieldWords.h"

#include "register/RegisterRows.h"

#include <array>
#include <string>

namespace tw::reg {

namespace {

// The order is that of the register's columns, and the constants below are positions in it:
// kButtons is 8 and kCaptions[8] is "Buttons". A column added or moved needs both changed
// together.
constexpr std::array<std::string_view, 14> kCaptions{
    "Project", "Number", "Procedure",      "Error statement", "Handler label",      "Message",       "Style", "Title",
    "Buttons", "Icon",   "Default button", "Modal",           "Include error text", "Exit statement"};

constexpr int kButtons = 8;
constexpr int kIcon = 9;
constexpr int kDefaultButton = 10;
constexpr int kModal = 11;
constexpr int kErrorText = 12;

struct Choice {
    std::int64_t value;
    std::string_view words;
};

constexpr Choice kButtonChoices[] = {
    {0, "OK"},      {1, "OK, Cancel"},   {2, "Abort, Retry, Ignore"}, {3, "Yes, No, Cancel"},
    {4, "Yes, No"}, {5, "Retry, Cancel"}};
// Compared as whole values, not as bits: 32 reads "Question", while a sum such as 36 matches
// nothing and is written as 36.
constexpr Choice kIconChoices[] = {
    {0, "None"}, {16, "Critical"}, {32, "Question"}, {48, "Exclamation"}, {64, "Information"}};
constexpr Choice kDefaultChoices[] = {{0, "First"}, {256, "Second"}, {512, "Third"}};
constexpr Choice kModalChoices[] = {{0, "Application"}, {4096, "System"}};
constexpr Choice kErrorTextChoices[] = {{0, "No"}, {1, "Yes"}};
// There is no entry for 0, so a stored 0 comes out as the digit.
constexpr Choice kExitChoices[] = {{1, "Exit Function"}, {2, "Exit Sub"}, {3, "Resume Next"}};

// N is deduced from the table passed, so a choice can be added without keeping a count. On false,
// out is unchanged and the caller can append the digits.
template <std::size_t N> bool appendChoice(std::string& out, const Choice (&choices)[N], std::int64_t value) {
    for (const Choice& c : choices) {
        if (c.value == value) {
            out.append(c.words);
            return true;
        }
    }
    return false;
}

bool appendWordsOf(std::string& out, int column, std::int64_t value) {
    switch (column) {
    case kButtons:
        return appendChoice(out, kButtonChoices, value);
    case kIcon:
        return appendChoice(out, kIconChoices, value);
    case kDefaultButton:
        return appendChoice(out, kDefaultChoices, value);
    case kModal:
        return appendChoice(out, kModalChoices, value);
    case kErrorText:
        return appendChoice(out, kErrorTextChoices, value);
    // This position comes from the field constants and the others from this file; if two ever
    // became equal, the switch would not compile.
    case field::CustErrEF:
        return appendChoice(out, kExitChoices, value);
    default:
        return false;
    }
}

} // namespace

std::string_view fieldCaption(int column) {
    // The sign is tested before the cast to an unsigned index; -1 and 14 both give an empty
    // caption.
    return column >= 0 && column < static_cast<int>(kCaptions.size()) ? kCaptions[static_cast<std::size_t>(column)]
                                                                      : std::string_view();
}

bool isNumericColumn(int column) {
    return column == field::CustErrNum || column == field::CustErrMB2;
}

// Appends to what out already holds and does not clear it. Text is added exactly as stored, so
// escaping for a document format is left to the caller.
void appendCellWords(std::string& out, const engine::Cursor& rows, int column) {
    switch (rows.type(column)) {
    case engine::Cursor::Type::Null:
        break;
    case engine::Cursor::Type::Integer: {
        const std::int64_t value = rows.integer(column);
        if (!appendWordsOf(out, column, value)) {
            out.append(std::to_string(value));
        }
        break;
    }
    case engine::Cursor::Type::Text:
        out.append(rows.text(column));
        break;
    }
}

} // namespace tw::reg

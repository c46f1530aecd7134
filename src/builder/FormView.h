#pragma once

#include "platform/Variant.h"

#include <QString>

namespace tw {

/// The text boxes of the main window that the builder reads and writes.
enum class Box {
    txtCustFunctionName,
    txtCustErrNum,
    txtCustErrStmt,
    txtCustErrHandler,
    txtCustErrMB1,
    txtCustErrMB2,
    txtCustErrMB3,
};

/// The six boxes the user types a handler into, in the window's order.
inline constexpr Box kHandlerBoxes[] = {Box::txtCustFunctionName, Box::txtCustErrNum, Box::txtCustErrStmt,
                                        Box::txtCustErrHandler,   Box::txtCustErrMB1, Box::txtCustErrMB3};

/// The window's option buttons are Option1 to Option22.
inline constexpr int kOptionCount = 22;

/// Places the builder moves the focus to.
enum class FocusTarget {
    txtCustFunctionName,
    cmbProject,
    txtCustErrNum,
    txtCustErrStmt,
    txtCustErrHandler,
    txtCustErrMB1,
    txtCustErrMB3,
};

/// The main window as the builder's procedures see it. Writing a box or selecting an option runs
/// that control's rule at once, before the call returns, exactly as a user's edit or click would;
/// writing the same text or selecting the selected button runs nothing.
class FormView {
public:
    virtual ~FormView() = default;

    virtual QString text(Box box) const = 0;
    virtual void setText(Box box, const QString& text) = 0;
    /// Selects OptionN (1 to kOptionCount) of the window.
    virtual void selectOption(int optionNumber) = 0;
    virtual bool isOptionSelected(int optionNumber) const = 0;

    /// The text shown in the project box's edit part.
    virtual QString projectText() const = 0;
    virtual void setProjectText(const QString& text) = 0;
    /// The project name the box holds, typed or picked; null when it holds none.
    virtual Variant projectValue() const = 0;
    /// The type-ahead's reading of the box: the characters left of the caret that follow the
    /// first alreadyTyped characters (what the user has typed since the prefix was last read).
    virtual QString projectSelectionValue(int alreadyTyped) const = 0;
    /// Makes name the box's current entry, with the part after the first typedLength characters
    /// selected, so that the next key types over it.
    virtual void setProjectSelectionValue(const QString& name, int typedLength) = 0;

    /// Hides the catalogue grid and shows the record list.
    virtual void showRecordList() = 0;
    virtual void setFocus(FocusTarget target) = 0;
    /// Queues one Tab keystroke; it moves the focus once the running handler has returned.
    virtual void sendTab() = 0;
};

/// The project box counts as empty when its value is missing or the empty text.
inline bool projectBoxEmpty(const FormView& view) {
    const Variant value = view.projectValue();
    return value.isNull() || value.isEmpty() || (value.isText() && value.toText().isEmpty());
}

} // namespace tw

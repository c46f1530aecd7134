#pragma once

#include "platform/MessageBoxes.h"

#include <QMessageBox>

#include <vector>

namespace tw {

/// What a buttons value asks of a message box.
struct MsgBoxStyle {
    std::vector<int> answers; // the buttons, in their order, as answer values
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int defaultAnswer = answer::OK;
    int escapeAnswer = answer::OK; // what Escape or the close box gives
    bool systemModal = false;
};

/// Decodes a buttons value: (v & 7) the buttons, (v & 0x70) the icon, (v & 0x300) the default
/// button, 4096 system modal. Values the language does not define fall back to OK, no icon and
/// the first button as default.
MsgBoxStyle decodeMsgBoxStyle(int buttons);

/// Message boxes shown as real modal boxes over the active window.
class QtMessageBoxes : public MessageBoxes {
public:
    int MsgBox(const QString& text, int buttons, const QString& title) override;
};

} // namespace tw

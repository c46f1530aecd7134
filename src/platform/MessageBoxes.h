#pragma once

#include <QString>

namespace tw {

/// Answers of a message box, as the language numbers them.
namespace answer {
inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace answer

/// The parts of a message-box style value; a style is the sum of one of each kind.
namespace style {
inline constexpr int OKOnly = 0;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int DefaultButton2 = 256;
/// A missing required input: OK and the critical-stop icon.
inline constexpr int MissingInput = OKOnly + Critical;
/// A confirmation: Yes and No, the critical-stop icon, No as default.
inline constexpr int Confirmation = YesNo + Critical + DefaultButton2;
} // namespace style

inline const QString kAppTitle = QStringLiteral("Trapwise");
inline const QString kFailureTitle = QStringLiteral("VB32Trapwise");

/// The one way the program asks the user something. The buttons value is the message-box style
/// (buttons + icon + default button + modality); the result is the answer pressed.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int MsgBox(const QString& text, int buttons, const QString& title) = 0;
};

/// "Refer to Error number N " followed by the failure's text.
QString failureMessage(int number, const QString& failureText);

/// Shows failureMessage, OK only, title "VB32Trapwise".
void reportFailure(MessageBoxes& boxes, int number, const QString& failureText);

/// Runs a step; a failure of it is reported under number and swallowed, so the caller goes on.
/// Returns true when the step succeeded.
template <typename Step> bool trapStep(MessageBoxes& boxes, int number, Step&& step);

} // namespace tw

#include "platform/Failure.h"

#include <exception>

namespace tw {

template <typename Step> bool trapStep(MessageBoxes& boxes, int number, Step&& step) {
    try {
        step();
        return true;
    } catch (const Failure& f) {
        reportFailure(boxes, number, f.text());
    } catch (const std::exception& e) {
        reportFailure(boxes, number, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tw

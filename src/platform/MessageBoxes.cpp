/*
 * Puts number and text into one message and shows it, ignoring the answer since OK is the only
 * button.
 */
#include "platform/MessageBoxes.h"

namespace tw {

QString failureMessage(int number, const QString& failureText) {
    return QStringLiteral("Refer to Error number ") + QString::number(number) + QLatin1Char(' ') + failureText;
}

void reportFailure(MessageBoxes& boxes, int number, const QString& failureText) {
    boxes.MsgBox(failureMessage(number, failureText), style::OKOnly, kFailureTitle);
}

} // namespace tw

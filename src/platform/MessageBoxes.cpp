#include "platform/MessageBoxes.h"

namespace tw {

void reportFailure(MessageBoxes& boxes, int number, const QString& failureText) {
    boxes.MsgBox(QStringLiteral("Refer to Error number ") + QString::number(number) + QLatin1Char(' ') + failureText,
                 style::OKOnly, kFailureTitle);
}

} // namespace tw

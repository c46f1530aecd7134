#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace tw::vbsource {

/// Where the handler's pieces go: lines inserted after one line and before another.
struct HandlerInsertion {
    /// The statement goes in after this line (the header's last line).
    int afterLine = 0;
    QStringList head;
    /// The rest goes in before this line (the procedure's End line).
    int beforeLine = 0;
    QStringList tail;
};

/// Why nothing is inserted, as the user is told.
struct Refusal {
    QString message;
};

/// Plans putting the handler text (lines split by CR, as the add-in builds it) into the procedure
/// that holds caretLine (0-based) of the module whose lines are given: the On Error statement
/// right after the header, then before the End line the procedure's own exit, the label, the
/// message and the exit statement, indented like the body. Refuses when the caret is in no
/// procedure, when the text is no handler, or when the procedure has an On Error GoTo err_N.
std::variant<HandlerInsertion, Refusal> planHandlerInsertion(const QStringList& lines, int caretLine,
                                                             const QString& handlerText);

} // namespace tw::vbsource

#pragma once

#include "vbsource/ModuleReader.h"
#include "vbsource/TextEdit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace tw::vbsource {

/// Why nothing is inserted, as the user is told.
struct Refusal {
    QString message;
};

using HandlerPlan = std::variant<std::vector<TextEdit>, Refusal>;

/// Plans putting the handler text (lines split by CR, as the add-in builds it) into the procedure
/// p, read from the module whose lines are given: the On Error statement after the header (and
/// the Attribute lines or #End If that belong to it), then before the End statement the
/// procedure's own exit, the label, the message and the handler's exit statement, indented like
/// the body. A statement standing before End on its line stays in the body: the line is split.
/// Refuses, changing nothing, a procedure that handles errors already, holds a stale err_N label,
/// carries the skip directive, stands on one line or has no End, a text that is no handler, and a
/// handler whose exit statement does not leave this kind of procedure.
HandlerPlan planHandler(const QStringList& lines, const Procedure& p, const QString& handlerText);

/// The same for the procedure that holds caretLine (0-based); refuses when none does.
HandlerPlan planHandlerInsertion(const QStringList& lines, int caretLine, const QString& handlerText);

/// Why the procedure takes no handler, whatever the handler's text (the refusals of planHandler that
/// concern the procedure alone); none when it can take one.
std::optional<Refusal> procedureRefusal(const QStringList& lines, const Procedure& p);

/// The procedure of the module planHandlerInto puts a handler into, or why there is none.
std::variant<const Procedure*, Refusal> procedureNamed(const Module& module, const QString& procedure, int caretLine,
                                                       const QString& kind = {});

/// The same for the procedure of that name (letter case ignored): of the procedures of that name
/// (a Property Get and its Let share one), the first of that kind when a kind ("Property Let") is
/// given and the module has one, else the one holding the caret, else the first. Refuses, naming
/// the procedure the caret is in, when the module has none of that name.
HandlerPlan planHandlerInto(const QStringList& lines, const QString& procedure, int caretLine,
                            const QString& handlerText, const QString& kind = {});

} // namespace tw::vbsource

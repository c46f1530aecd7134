#pragma once

#include "core/HandlerTemplate.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/ModuleReader.h"

#include <QStringList>

#include <vector>

namespace tw {

/// Where a template's handler goes in a procedure of the module whose lines are given: the head
/// right after the header, the tail right before the End line, each indented like the body's first
/// statement (after its line number, if it has one), or one level in from the header when the body
/// is empty. When the body does not end with the procedure's exit statement and the tail does not
/// begin with it, that statement goes first, so the body never runs on into the handler. Fails as
/// HandlerTemplate::expand. The head goes after the Attribute lines or #End If that belong to the
/// header. A procedure with a statement before End on its End line is refused with a Failure: the
/// template's tail would stand before that statement.
std::vector<vbsource::TextEdit> planTemplateHandler(const QStringList& lines, const vbsource::Procedure& procedure,
                                                    const HandlerTemplate& handler, const HandlerFacts& facts);

/// A template's handler put into the procedure of that name, chosen and refused as planHandlerInto
/// chooses and refuses (kind and caret as there); also refused, changing nothing, when the facts'
/// exit statement does not leave that procedure or the handler cannot go into it. {Module} is the
/// VB_Name of the module the lines hold; the other tokens are the facts'.
vbsource::HandlerPlan planTemplateHandlerInto(const QStringList& lines, const QString& procedure, int caretLine,
                                              const QString& kind, const HandlerTemplate& handler, HandlerFacts facts);

} // namespace tw

#pragma once

#include "platform/Engine.h"
#include "register/Output.h"

// The register as a document for people: one part per project, columns and choices in words.
namespace tw::reg {

/// One self-contained HTML page: a section per project with its count, a filter box, columns that
/// sort by keyboard and mouse, an anchor per number ("#Billing-32762"), a print style. Every stored
/// value is escaped. The rows come ordered by project and number. Bytes that are no UTF-8 are
/// replaced, and notices is told so once.
void writeHtmlDocument(engine::Cursor& rows, Output& out, Output* notices = nullptr);

/// A Markdown document: a heading and a table per project; bytes as for the page.
void writeMarkdownDocument(engine::Cursor& rows, Output& out, Output* notices = nullptr);

} // namespace tw::reg

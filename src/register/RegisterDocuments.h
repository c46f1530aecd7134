#pragma once

#include "platform/Engine.h"
#include "register/Output.h"

#include <QString>

// The register as a document for people: one part per project, columns and choices in words.
namespace tw::reg {

/// One self-contained HTML page: a section per project with its count, a filter box, columns that
/// sort by keyboard and mouse, an anchor per number ("#Billing-32762"), a print style. Every stored
/// value is escaped. The rows come ordered by project and number; they are laid out in blocks that
/// the browser renders as they come into view. Returns the number of rows. Bytes that are no UTF-8
/// are replaced, and notices is told so once.
long writeHtmlDocument(engine::Cursor& rows, Output& out, Output* notices = nullptr);

/// Beyond this many rows one page opens slowly (seconds); a page set opens at once.
constexpr long kRowsForOnePage = 50000;

/// Where the pages of a page set go, one at a time.
class PageSink {
public:
    virtual ~PageSink() = default;
    /// The page of this file name (one of PageFileNames's, or "index.html") until close().
    virtual Output& open(const QString& fileName) = 0;
    virtual Output& current() = 0;
    /// Finishes the open page; throws when it could not be written.
    virtual void close() = 0;
};

/// The register as a page set for a register too large for one page: "index.html" lists the
/// projects with their counts and numbers and links to one self-contained page per project, made
/// as writeHtmlDocument makes one, with a link back. The pages are written while the rows are read;
/// only the list of projects is kept.
void writeHtmlPages(engine::Cursor& rows, PageSink& sink, Output* notices = nullptr);

/// A Markdown document: a heading and a table per project; bytes as for the page.
void writeMarkdownDocument(engine::Cursor& rows, Output& out, Output* notices = nullptr);

} // namespace tw::reg

#include "register/RegisterDocuments.h"

#include "register/FieldWords.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"
#include "register/TextCells.h"

#include <QString>

#include <array>
#include <string>

namespace tw::reg {

namespace {

// The columns for a reader, in the order a reader wants them; the project is the section.
constexpr std::array<int, 13> kShown{1, 2, 5, 7, 8, 9, 10, 11, 12, 13, 3, 4, 6};
// Shares of the table's width in per cent: texts wrap within them, so no value stretches its
// column over the page; below its least width the table scrolls sideways.
constexpr std::array<int, 13> kWidths{5, 13, 18, 9, 8, 7, 6, 6, 5, 7, 9, 4, 3};

const char* const kPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Error number register</title>
<style>
body { font: 14px/1.4 sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.6em; margin: 0 0 0.5em; }
.filter { position: sticky; top: 0; background: #fff; padding: 0.5em 0; z-index: 1; }
.filter input { font: inherit; width: min(30em, 100%); padding: 0.3em 0.5em; }
section { display: flex; flex-direction: column; margin-bottom: 2em; content-visibility: auto;
  contain-intrinsic-size: auto 40em; }
section > h2 { font-size: 1.25em; margin: 0.5em 0 0; }
section > .count { order: -1; margin: 0 0 0.5em; color: #555; }
section > h2 { order: -2; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; table-layout: fixed; width: 100%; min-width: 75em; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.45em; text-align: left; vertical-align: top;
  overflow-wrap: break-word; }
thead th { background: #eee; }
th button { font: inherit; font-weight: bold; border: 0; background: none; padding: 0; width: 100%;
  text-align: inherit; cursor: pointer; color: inherit; }
th button:focus-visible { outline: 2px solid #1a5fb4; outline-offset: 2px; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.n a { color: inherit; }
tr:target { background: #fff3b0; }
tr[hidden], section[hidden] { display: none; }
@media print {
  body { margin: 0; font-size: 9pt; }
  .filter, th button::after { display: none; }
  .scroll { overflow: visible; }
  table { min-width: 0; }
  tr { break-inside: avoid; }
  section { content-visibility: visible; display: block; }
  td.n a { text-decoration: none; }
}
</style>
</head>
<body>
<h1>Error number register</h1>
<div class="filter"><label>Filter <input type="search" id="filter" placeholder="number, procedure, message…"
 aria-controls="register"></label> <span id="shown" role="status"></span></div>
<main id="register">
)";

// Sorting by a column's button (Enter and Space press it from the keyboard); the filter hides the
// rows that do not hold the text typed, and each section's count follows.
const char* const kPageTail = R"(</main>
<script>
(function () {
  var sections = Array.prototype.slice.call(document.querySelectorAll("main > section"));
  sections.forEach(function (section) {
    var table = section.querySelector("table");
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (th, column) {
      th.querySelector("button").addEventListener("click", function () {
        var up = th.getAttribute("aria-sort") !== "ascending";
        Array.prototype.forEach.call(heads, function (h) { h.setAttribute("aria-sort", "none"); });
        th.setAttribute("aria-sort", up ? "ascending" : "descending");
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        var numeric = th.dataset.type === "number";
        var key = function (r) { var t = r.cells[column].textContent; return numeric ? Number(t) : t; };
        var collator = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });
        rows.sort(function (a, b) {
          var x = key(a), y = key(b);
          var d = numeric ? x - y : collator.compare(x, y);
          return up ? d : -d;
        });
        var fragment = document.createDocumentFragment();
        rows.forEach(function (r) { fragment.appendChild(r); });
        body.appendChild(fragment);
      });
    });
  });
  var filter = document.getElementById("filter");
  var shown = document.getElementById("shown");
  filter.addEventListener("input", function () {
    var text = filter.value.trim().toLowerCase();
    var total = 0;
    sections.forEach(function (section) {
      var count = 0;
      Array.prototype.forEach.call(section.querySelector("tbody").rows, function (r) {
        var match = text === "" || r.textContent.toLowerCase().indexOf(text) >= 0;
        r.hidden = !match;
        if (match) { count++; }
      });
      section.hidden = count === 0;
      var c = section.querySelector(".count");
      c.textContent = text === "" ? c.dataset.all : count + " of " + c.dataset.all;
      total += count;
    });
    shown.textContent = text === "" ? "" : total + (total === 1 ? " row shown" : " rows shown");
  });
})();
</script>
</body>
</html>
)";

/// An id from the project's name and the number: whitespace as "_", the rest as it is, escaped.
void appendAnchor(std::string& out, std::string_view project, std::int64_t number) {
    std::string id;
    for (const char c : project) {
        id.push_back(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ? '_' : c);
    }
    id.push_back('-');
    id.append(std::to_string(number));
    appendHtml(out, id);
}

std::string rowsText(long count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

class HtmlDocument {
public:
    explicit HtmlDocument(Output& out) : m_out(out) {}

    void begin() { m_out << kPageHead; }

    void project(std::string_view name) {
        closeSection();
        m_project.assign(name);
        std::string line = "<section>\n<h2>";
        appendHtml(line, name);
        line.append("</h2>\n<div class=\"scroll\"><table>\n<colgroup>");
        for (const int width : kWidths) {
            line.append("<col style=\"width:");
            line.append(std::to_string(width));
            line.append("%\">");
        }
        line.append("</colgroup>\n<thead>\n<tr>");
        for (const int c : kShown) {
            line.append(c == field::CustErrNum ? "<th scope=\"col\" aria-sort=\"ascending\""
                                               : "<th scope=\"col\" aria-sort=\"none\"");
            line.append(isNumericColumn(c) ? " data-type=\"number\">" : ">");
            line.append("<button type=\"button\">");
            line.append(fieldCaption(c));
            line.append("</button></th>");
        }
        line.append("</tr>\n</thead>\n<tbody>\n");
        m_out << std::string_view(line);
        m_open = true;
        m_count = 0;
    }

    void row(const engine::Cursor& rows) {
        ++m_count;
        m_line.assign("<tr");
        const bool numbered = rows.type(field::CustErrNum) == engine::Cursor::Type::Integer;
        if (numbered) {
            m_anchor.clear();
            appendAnchor(m_anchor, m_project, rows.integer(field::CustErrNum));
            m_line.append(" id=\"");
            m_line.append(m_anchor);
            m_line.push_back('"');
        }
        m_line.push_back('>');
        for (const int c : kShown) {
            m_line.append(isNumericColumn(c) ? "<td class=\"n\">" : "<td>");
            if (c == field::CustErrNum && numbered) {
                m_line.append("<a href=\"#");
                m_line.append(m_anchor);
                m_line.append("\">");
                m_line.append(std::to_string(rows.integer(c)));
                m_line.append("</a>");
            } else {
                m_cell.clear();
                appendCellWords(m_cell, rows, c);
                appendHtml(m_line, m_cell);
            }
            m_line.append("</td>");
        }
        m_line.append("</tr>\n");
        m_out << std::string_view(m_line);
    }

    void end() {
        if (!m_open) {
            m_out << "<p>The register holds no rows.</p>\n";
        }
        closeSection();
        m_out << kPageTail;
    }

private:
    void closeSection() {
        if (!m_open) {
            return;
        }
        // The count is known at the section's end; the style shows it under the heading.
        const std::string count = rowsText(m_count);
        std::string line = "</tbody>\n</table></div>\n<p class=\"count\" data-all=\"";
        line.append(count);
        line.append("\">");
        line.append(count);
        line.append("</p>\n</section>\n");
        m_out << std::string_view(line);
        m_open = false;
    }

    Output& m_out;
    std::string m_project;
    std::string m_line;
    std::string m_cell;
    std::string m_anchor;
    long m_count = 0;
    bool m_open = false;
};

class MarkdownDocument {
public:
    explicit MarkdownDocument(Output& out) : m_out(out) {}
    void begin() { m_out << "# Error number register\n"; }
    void project(std::string_view name) {
        std::string line = "\n## ";
        appendMarkdown(line, name);
        line.append("\n\n|");
        std::string rule = "|";
        for (const int c : kShown) {
            line.push_back(' ');
            line.append(fieldCaption(c));
            line.append(" |");
            rule.append(isNumericColumn(c) ? " ---: |" : " --- |");
        }
        line.push_back('\n');
        line.append(rule);
        line.push_back('\n');
        m_out << std::string_view(line);
    }
    void row(const engine::Cursor& rows) {
        std::string line = "|";
        for (const int c : kShown) {
            line.push_back(' ');
            m_cell.clear();
            appendCellWords(m_cell, rows, c);
            appendMarkdown(line, m_cell);
            line.append(" |");
        }
        line.push_back('\n');
        m_out << std::string_view(line);
    }
    void end() {}

private:
    Output& m_out;
    std::string m_cell;
};

template <typename Document> void writeDocument(engine::Cursor& rows, Document& doc, Output* notices) {
    doc.begin();
    QString current;
    bool first = true;
    bool noticed = false;
    while (rows.next()) {
        if (notices != nullptr && !noticed && rowHasInvalidUtf8(rows)) {
            *notices << kInvalidUtf8Notice;
            noticed = true;
        }
        const std::string_view name = rows.text(field::Project);
        const QString project = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        // The store's order ignores letter case; so does the grouping.
        if (first || project.compare(current, Qt::CaseInsensitive) != 0) {
            doc.project(name);
            current = project;
            first = false;
        }
        doc.row(rows);
    }
    doc.end();
}

} // namespace

void writeHtmlDocument(engine::Cursor& rows, Output& out, Output* notices) {
    HtmlDocument doc(out);
    writeDocument(rows, doc, notices);
}

void writeMarkdownDocument(engine::Cursor& rows, Output& out, Output* notices) {
    MarkdownDocument doc(out);
    writeDocument(rows, doc, notices);
}

} // namespace tw::reg

/*
 * Writes the register as one HTML page, as a set of HTML pages with an index, or as Markdown.
 * eachRow drives all three: it walks the cursor once, reports where a new project begins and
 * passes on each row, so rows are streamed and not collected. HtmlTables keeps track of which HTML
 * elements are open, and its calls must come in the order project, rows, end. For the page set an
 * IndexEntry gathers each project's figures, from which the index is written last. The two scripts
 * depend on the ids, classes and data attributes that the writers here give the elements.
 */
#include "register/RegisterDocuments.h"

#include "register/FieldWords.h"
#include "register/PageFileNames.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"
#include "register/TextCells.h"

#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tw::reg {

namespace {

// The columns for a reader, in the order a reader wants them; the project is the section.
constexpr std::array<int, 13> kShown{1, 2, 5, 7, 8, 9, 10, 11, 12, 13, 3, 4, 6};
// Each column's least width, in tenths of an em, wide enough for its usual words ("Exclamation",
// "err_32767:") so that only a word that cannot fit is broken, and its share of the width beyond.
// Below the sum of the least widths the table scrolls sideways.
struct ColumnWidth {
    // The fixed lower bound of the column: 55 stands for 5.5em.
    int leastTenths;
    // Becomes the column's fr value, so a share of 12 gets three times the spare width of a share
    // of 4.
    int share;
};
// Matched to kShown by position: the first pair belongs to the first column shown. Reordering or
// adding a column means changing both arrays together.
constexpr std::array<ColumnWidth, 13> kWidths{{{55, 4},
                                               {80, 12},
                                               {110, 18},
                                               {60, 8},
                                               {70, 6},
                                               {75, 3},
                                               {55, 2},
                                               {55, 2},
                                               {50, 1},
                                               {60, 4},
                                               {75, 8},
                                               {65, 2},
                                               {40, 1}}};
// Rows go into blocks of this many that the browser lays out only when they come into view, so a
// page of tens of thousands of rows opens as fast as a short one.
constexpr long kBlockRows = 200;

// LEAST and COLUMNS are placeholders that style() fills in from kWidths. The order values lift a
// section's heading and count above its table, because the count is written after the rows. Each
// row is a grid of its own, and they line up because they share the same column template.
const char* const kStyle = R"(<style>
body { font: 14px/1.4 sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.6em; margin: 0 0 0.5em; }
nav { margin: 0 0 0.5em; }
.filter { position: sticky; top: 0; background: #fff; padding: 0.5em 0; z-index: 1; }
.filter input { font: inherit; width: min(30em, 100%); padding: 0.3em 0.5em; }
section { display: flex; flex-direction: column; margin-bottom: 2em; }
section > h2 { font-size: 1.25em; margin: 0.5em 0 0; }
.count { margin: 0 0 0.5em; color: #555; }
section > h2 { order: -2; }
section > .count { order: -1; }
.scroll { overflow-x: auto; }
.table { min-width: LEAST; border-top: 1px solid #bbb; border-left: 1px solid #bbb; }
.tr { display: grid; grid-template-columns: COLUMNS; scroll-margin-top: 3.5em; }
.tr > * { border-right: 1px solid #bbb; border-bottom: 1px solid #bbb; padding: 0.25em 0.45em; min-width: 0;
  overflow-wrap: break-word; }
.head .tr > * { background: #eee; font-weight: bold; }
.rows { content-visibility: auto; contain-intrinsic-size: auto 6000px; }
.head button { font: inherit; font-weight: bold; border: 0; background: none; padding: 0; width: 100%;
  text-align: inherit; cursor: pointer; color: inherit; }
.head button:focus-visible { outline: 2px solid #1a5fb4; outline-offset: 2px; }
[aria-sort="ascending"] button::after { content: " \25B2"; }
[aria-sort="descending"] button::after { content: " \25BC"; }
.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.n a { color: inherit; }
.tr:target > * { background: #fff3b0; }
[hidden] { display: none !important; }
ol.projects { padding-left: 0; list-style: none; }
ol.projects li { padding: 0.2em 0; border-bottom: 1px solid #ddd; }
ol.projects .count { margin: 0 0 0 0.5em; }
@media print {
  body { margin: 0; font-size: 9pt; }
  .filter, nav, .head button::after { display: none; }
  .scroll { overflow: visible; }
  .table { min-width: 0; }
  .rows { content-visibility: visible; }
  .tr { break-inside: avoid; }
  .n a { text-decoration: none; }
}
</style>
)";

// PLACEHOLDER is replaced by appendHead. Both scripts look up the ids "filter" and "shown", and
// "register" is the id of the main element on the pages and on the index.
const char* const kFilter =
    R"(<div class="filter"><label>Filter <input type="search" id="filter" placeholder="PLACEHOLDER"
 aria-controls="register"></label> <span id="shown" role="status"></span></div>
)";

// Sorting by a column's button (Enter and Space press it from the keyboard) puts the rows back
// into their blocks in the new order; the filter hides the rows that do not hold the text typed,
// and each section's count follows.
const char* const kTableScript = R"(<script>
(function () {
  var each = function (list, f) { Array.prototype.forEach.call(list, f); };
  var sections = Array.prototype.slice.call(document.querySelectorAll("main > section"));
  var collator = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });
  var rowsOf = function (section) { return Array.prototype.slice.call(section.querySelectorAll(".rows > .tr")); };
  sections.forEach(function (section) {
    var heads = section.querySelectorAll(".head [role=columnheader]");
    each(heads, function (th, column) {
      th.querySelector("button").addEventListener("click", function () {
        var up = th.getAttribute("aria-sort") !== "ascending";
        each(heads, function (h) { h.setAttribute("aria-sort", "none"); });
        th.setAttribute("aria-sort", up ? "ascending" : "descending");
        var numeric = th.dataset.type === "number";
        var keyed = rowsOf(section).map(function (r) {
          var t = r.children[column].textContent;
          return { row: r, key: numeric ? Number(t) : t };
        });
        keyed.sort(function (a, b) {
          var d = numeric ? a.key - b.key : collator.compare(a.key, b.key);
          return up ? d : -d;
        });
        var blocks = section.querySelectorAll(".rows");
        var size = Math.ceil(keyed.length / blocks.length);
        each(blocks, function (block, b) {
          var fragment = document.createDocumentFragment();
          keyed.slice(b * size, (b + 1) * size).forEach(function (k) { fragment.appendChild(k.row); });
          block.appendChild(fragment);
        });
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
      each(section.querySelectorAll(".rows"), function (block) {
        var inBlock = 0;
        each(block.children, function (r) {
          var match = text === "" || r.textContent.toLowerCase().indexOf(text) >= 0;
          r.hidden = !match;
          if (match) { inBlock++; }
        });
        block.hidden = inBlock === 0;
        count += inBlock;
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
)";

// The index filters its projects by name; a link to a number (index.html#Billing-32762) goes on
// to that number on its project's page.
const char* const kIndexScript = R"(<script>
(function () {
  var items = Array.prototype.slice.call(document.querySelectorAll("ol.projects > li"));
  var target = decodeURIComponent(location.hash.slice(1));
  if (target !== "") {
    var page = null;
    items.forEach(function (li) {
      var a = li.dataset.anchor;
      if (target.length > a.length && target.slice(0, a.length + 1) === a + "-" &&
          /^-?[0-9]+$/.test(target.slice(a.length + 1))) { page = li.querySelector("a").getAttribute("href"); }
    });
    if (page !== null) { location.replace(page + location.hash); }
  }
  var filter = document.getElementById("filter");
  var shown = document.getElementById("shown");
  filter.addEventListener("input", function () {
    var text = filter.value.trim().toLowerCase();
    var count = 0;
    items.forEach(function (li) {
      var match = text === "" || li.querySelector("a").textContent.toLowerCase().indexOf(text) >= 0;
      li.hidden = !match;
      if (match) { count++; }
    });
    shown.textContent = text === "" ? "" : count + (count === 1 ? " project shown" : " projects shown");
  });
})();
</script>
)";

// Builds the column template and the table's least width from kWidths, so the two cannot disagree.
// The first pair, {55, 4}, becomes minmax(5.5em, 4fr), and the least widths add up to 850 tenths,
// which gives calc(85.0em + 14px): thirteen right borders and the table's own left one.
std::string style() {
    std::string columns;
    int least = 0;
    // Whole-number arithmetic, so the decimal sign is a point whatever the locale: 110 gives
    // 11.0em.
    const auto em = [](int tenths) { return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + "em"; };
    for (const ColumnWidth& width : kWidths) {
        columns.append(columns.empty() ? "" : " ");
        columns.append("minmax(");
        columns.append(em(width.leastTenths));
        columns.append(", ");
        columns.append(std::to_string(width.share));
        columns.append("fr)");
        least += width.leastTenths;
    }
    std::string out = kStyle;
    out.replace(out.find("COLUMNS"), 7, columns);
    // The borders add a pixel a column.
    out.replace(out.find("LEAST"), 5, "calc(" + em(least) + " + 14px)");
    return out;
}

// Writes the page down to the filter box and leaves body open for the caller. The title is escaped
// here, but the placeholder goes into its attribute as it is, so it must hold no quotes or markup.
void appendHead(std::string& out, std::string_view title, std::string_view placeholder) {
    out.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    appendHtml(out, title);
    out.append("</title>\n");
    out.append(style());
    out.append("</head>\n<body>\n");
    std::string filter = kFilter;
    filter.replace(filter.find("PLACEHOLDER"), 11, placeholder);
    out.append(filter);
}

/// The id part of a project's anchors: whitespace as "_", the rest as it is.
std::string anchorStem(std::string_view project) {
    // An HTML id may hold no whitespace, hence the underscore: "My App" gives "My_App". Nothing is
    // escaped here; callers do that when they put the result into an attribute.
    std::string id;
    for (const char c : project) {
        id.push_back(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ? '_' : c);
    }
    return id;
}

// Only exactly one row takes the singular, so an empty count reads "0 rows".
std::string rowsText(long count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

/// The rows of one or more projects, a section each.
class HtmlTables {
public:
    // Keeps only a reference, so the output must outlive this object.
    explicit HtmlTables(Output& out) : m_out(out) {}

    // Closes the section before it and writes the new heading, but not yet the table, which the
    // first row opens. At least one row must therefore follow, or closeSection would close
    // elements that were never opened; eachRow sees to that by calling row right after newProject.
    void project(std::string_view name) {
        closeSection();
        m_stem = anchorStem(name);
        std::string line = "<section>\n<h2>";
        appendHtml(line, name);
        line.append("</h2>\n");
        m_out << std::string_view(line);
        m_open = true;
        m_count = 0;
    }

    void row(const engine::Cursor& rows) {
        // True at rows 0, 200, 400 and so on. The first time the whole table head is written,
        // which also opens the first block; later the full block is closed and the next one
        // opened.
        if (m_count % kBlockRows == 0) {
            m_out << (m_count == 0 ? tableHead() : "</div>\n<div class=\"rows\" role=\"rowgroup\">\n");
        }
        ++m_count;
        m_line.assign("<div class=\"tr\" role=\"row\"");
        // A row whose number is not stored as an integer gets neither an id nor a link to itself,
        // and its cell is written like the others.
        const bool numbered = rows.type(field::CustErrNum) == engine::Cursor::Type::Integer;
        if (numbered) {
            // Escaped once and used twice, as the row's id and as the target of its link. Project
            // "Billing" with number 32762 gives "Billing-32762", the form the index script looks
            // for.
            m_anchor.clear();
            appendHtml(m_anchor, m_stem + '-' + std::to_string(rows.integer(field::CustErrNum)));
            m_line.append(" id=\"");
            m_line.append(m_anchor);
            m_line.push_back('"');
        }
        m_line.push_back('>');
        for (const int c : kShown) {
            m_line.append(isNumericColumn(c) ? "<span role=\"cell\" class=\"n\">" : "<span role=\"cell\">");
            if (c == field::CustErrNum && numbered) {
                m_line.append("<a href=\"#");
                m_line.append(m_anchor);
                m_line.append("\">");
                m_line.append(std::to_string(rows.integer(c)));
                m_line.append("</a>");
            } else {
                // The cell's words are collected apart from the line so that they can be escaped
                // as a whole before they join the markup.
                m_cell.clear();
                appendCellWords(m_cell, rows, c);
                appendHtml(m_line, m_cell);
            }
            m_line.append("</span>");
        }
        m_line.append("</div>\n");
        m_out << std::string_view(m_line);
    }

    /// Closes the last section; false when there was none.
    bool end() {
        // The open section counts as well as the closed ones, so a page with a single project is
        // not taken for an empty one.
        const bool any = m_open || m_sections > 0;
        closeSection();
        return any;
    }

    long count() const { return m_count; }

private:
    static const std::string& tableHead() {
        // The head is the same for each section, so it is built once. It leaves three elements
        // open, the scroll box, the table and the first block of rows, which closeSection closes.
        // The number column starts out marked ascending, so the first press of its button sorts
        // descending.
        static const std::string kHead = [] {
            std::string line = "<div class=\"scroll\"><div class=\"table\" role=\"table\">\n"
                               "<div class=\"head\" role=\"rowgroup\"><div class=\"tr\" role=\"row\">";
            for (const int c : kShown) {
                line.append(c == field::CustErrNum ? "<span role=\"columnheader\" aria-sort=\"ascending\""
                                                   : "<span role=\"columnheader\" aria-sort=\"none\"");
                line.append(isNumericColumn(c) ? " data-type=\"number\">" : ">");
                line.append("<button type=\"button\">");
                line.append(fieldCaption(c));
                line.append("</button></span>");
            }
            line.append("</div></div>\n<div class=\"rows\" role=\"rowgroup\">\n");
            return line;
        }();
        return kHead;
    }

    void closeSection() {
        // Lets project and end call this without checking: before the first project there is
        // nothing to close.
        if (!m_open) {
            return;
        }
        const std::string count = rowsText(m_count);
        // The three closing tags end the last block, the table and the scroll box. The count
        // stands twice: as the visible text, which the filter changes to something like "3 of 120
        // rows", and in data-all, from which the script restores it when the filter is emptied.
        std::string line = "</div>\n</div></div>\n<p class=\"count\" data-all=\"";
        line.append(count);
        line.append("\">");
        line.append(count);
        line.append("</p>\n</section>\n");
        m_out << std::string_view(line);
        m_open = false;
        ++m_sections;
    }

    Output& m_out;
    std::string m_stem;
    std::string m_line;
    std::string m_cell;
    std::string m_anchor;
    long m_count = 0;
    long m_sections = 0;
    bool m_open = false;
};

// Opens main, which writePageEnd closes. Title and heading are passed as plain text and escaped on
// the way, so a caller must not escape them beforehand.
void writePageStart(Output& out, std::string_view title, std::string_view heading, bool toIndex) {
    std::string line;
    appendHead(line, title, "number, procedure, message…");
    if (toIndex) {
        line.append("<nav><a href=\"index.html\">All projects</a></nav>\n");
    }
    line.append("<h1>");
    appendHtml(line, heading);
    line.append("</h1>\n<main id=\"register\">\n");
    out << std::string_view(line);
}

// The script comes after the sections because it looks them up as soon as it runs.
void writePageEnd(Output& out, bool any) {
    if (!any) {
        out << "<p>The register holds no rows.</p>\n";
    }
    out << "</main>\n" << kTableScript << "</body>\n</html>\n";
}

// What the index shows of one project, filled while that project's page is written.
struct IndexEntry {
    // A copy of its own, since the index is written only after the cursor has run through all
    // rows.
    std::string project;
    QString file;
    long rows = 0;
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    // Until this is true, lowest and highest hold no number of the project, and the index leaves
    // them out.
    bool numbered = false;
};

// Lists the projects in the order of their pages, which is the order the cursor gave them in.
void writeIndex(Output& out, const std::vector<IndexEntry>& entries, long total) {
    std::string line;
    appendHead(line, "Error number register", "project…");
    line.append("<h1>Error number register</h1>\n<p class=\"count\">");
    line.append(std::to_string(entries.size()));
    line.append(entries.size() == 1 ? " project, " : " projects, ");
    line.append(rowsText(total));
    line.append("</p>\n<main id=\"register\">\n<ol class=\"projects\">\n");
    out << std::string_view(line);
    for (const IndexEntry& e : entries) {
        line.assign("<li data-anchor=\"");
        // Must be made like the stem of the row ids. The script compares it with the part of the
        // link before the number and passes the same fragment on to the project's page.
        appendHtml(line, anchorStem(e.project));
        line.append("\"><a href=\"");
        // Not escaped: PageFileNames gives out only lower-case ASCII letters, digits, "-" and "_"
        // before ".html".
        line.append(e.file.toStdString());
        line.append("\">");
        appendHtml(line, e.project);
        line.append("</a><span class=\"count\">");
        line.append(rowsText(e.rows));
        if (e.numbered) {
            line.append(", ");
            line.append(std::to_string(e.highest));
            // The highest number comes first: numbers from 32760 to 32762 read "32762 to 32760". A
            // project with a single number shows it once.
            if (e.lowest != e.highest) {
                line.append(" to ");
                line.append(std::to_string(e.lowest));
            }
        }
        line.append("</span></li>\n");
        out << std::string_view(line);
    }
    out << "</ol>\n";
    if (entries.empty()) {
        out << "<p>The register holds no rows.</p>\n";
    }
    out << "</main>\n" << kIndexScript << "</body>\n</html>\n";
}

// Writes each project as a heading and a pipe table. Nothing needs closing, since the blank line
// before the next heading ends the table, so end has no work to do.
class MarkdownDocument {
public:
    explicit MarkdownDocument(Output& out) : m_out(out) {}
    void begin() { m_out << "# Error number register\n"; }
    void project(std::string_view name) {
        std::string line = "\n## ";
        appendMarkdown(line, name);
        line.append("\n\n|");
        // The line under the captions, built in the same loop so that it has as many cells as the
        // head; "---:" aligns a numeric column to the right.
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
            // Escaped for Markdown after the words are complete, since a cell's text could
            // otherwise be read as part of the table.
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

/// Tells notices once when a row holds bytes that are no UTF-8 (they are shown replaced).
class InvalidUtf8Notice {
public:
    explicit InvalidUtf8Notice(Output* notices) : m_notices(notices) {}
    void look(const engine::Cursor& rows) {
        // The cheap checks come first: without a notices output, or once the notice has been
        // given, rows are no longer scanned.
        if (m_notices != nullptr && !m_told && rowHasInvalidUtf8(rows)) {
            *m_notices << kInvalidUtf8Notice;
            m_told = true;
        }
    }

private:
    Output* m_notices;
    bool m_told = false;
};

/// Calls newProject at each project's first row, then row for every row.
template <typename NewProject, typename Row>
void eachRow(engine::Cursor& rows, NewProject newProject, Row row, Output* notices) {
    // Groups only neighbouring rows, so the cursor must deliver a project's rows together; a
    // project that came back later would be announced a second time.
    InvalidUtf8Notice notice(notices);
    QString current;
    // An empty project name equals the initial value of current, so without this flag a first
    // group with that name would never be announced.
    bool first = true;
    while (rows.next()) {
        notice.look(rows);
        const std::string_view name = rows.text(field::Project);
        const QString project = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        // The store's order ignores letter case; so does the grouping.
        if (first || project.compare(current, Qt::CaseInsensitive) != 0) {
            newProject(name);
            // Keeps the spelling of the group's first row: "Billing" followed by "BILLING" stays
            // one group under "Billing".
            current = project;
            first = false;
        }
        row(rows);
    }
}

} // namespace

// Writes all projects into one page, a section each, and returns the number of rows written.
long writeHtmlDocument(engine::Cursor& rows, Output& out, Output* notices) {
    writePageStart(out, "Error number register", "Error number register", false);
    HtmlTables tables(out);
    long count = 0;
    eachRow(
        rows, [&](std::string_view name) { tables.project(name); },
        [&](const engine::Cursor& r) {
            tables.row(r);
            ++count;
        },
        notices);
    // end() runs as the argument is worked out, before writePageEnd writes anything, so the last
    // section is closed ahead of main.
    writePageEnd(out, tables.end());
    return count;
}

// Writes one page per project and then the index. Only one page is open in the sink at a time, and
// each is finished before the next is opened.
void writeHtmlPages(engine::Cursor& rows, PageSink& sink, Output* notices) {
    std::vector<IndexEntry> entries;
    PageFileNames names;
    // Made anew for each page, because it is bound to that page's output. Holding no value means
    // that no page is open.
    std::optional<HtmlTables> tables;
    long total = 0;
    // The order matters: the section is closed before the page's end is written, and the tables
    // object is dropped before the sink closes the output it refers to. The first project finds no
    // page open, and the call does nothing. The page end is told true because a page is opened
    // only for a project that has a row.
    const auto closePage = [&] {
        if (tables) {
            tables->end();
            writePageEnd(sink.current(), true);
            tables.reset();
            sink.close();
        }
    };
    eachRow(
        rows,
        [&](std::string_view name) {
            closePage();
            IndexEntry& e = entries.emplace_back();
            e.project.assign(name);
            // Different projects can lead to the same base name, and take keeps them apart: "A.B"
            // gets a_b.html and "A B" after it a_b_2.html.
            e.file = names.take(name);
            Output& out = sink.open(e.file);
            writePageStart(out, e.project + " — error number register", e.project, true);
            tables.emplace(out);
            tables->project(name);
        },
        [&](const engine::Cursor& r) {
            tables->row(r);
            // The row belongs to the last entry, since the callback above adds a project's entry
            // before its first row arrives.
            IndexEntry& e = entries.back();
            ++e.rows;
            ++total;
            if (r.type(field::CustErrNum) == engine::Cursor::Type::Integer) {
                const std::int64_t n = r.integer(field::CustErrNum);
                // The first number sets both bounds, as the zeros they start with are no real
                // numbers: 7 and then 5 give 5 to 7, not 0 to 7.
                e.lowest = e.numbered ? std::min(e.lowest, n) : n;
                e.highest = e.numbered ? std::max(e.highest, n) : n;
                e.numbered = true;
            }
        },
        notices);
    // No further project comes to close the last page, so it is closed here; with an empty
    // register this does nothing.
    closePage();
    // Comes last because it needs the file names and totals of all projects. Its name cannot clash
    // with a page, as PageFileNames holds "index" as taken from the start.
    writeIndex(sink.open(QStringLiteral("index.html")), entries, total);
    sink.close();
}

// An empty register leaves just the title line, without the remark that the HTML pages carry.
void writeMarkdownDocument(engine::Cursor& rows, Output& out, Output* notices) {
    MarkdownDocument doc(out);
    doc.begin();
    eachRow(
        rows, [&](std::string_view name) { doc.project(name); }, [&](const engine::Cursor& r) { doc.row(r); }, notices);
    doc.end();
}

} // namespace tw::reg

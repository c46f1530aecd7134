/*
 * Turns the rows of a cursor into a text table, TSV, CSV or JSON, one row at a time. writeRows
 * picks one writer and drives it: begin() once, row() for each kept row, end() once. The writers
 * gather their text in m_line and hand it on with sendLine, so no earlier row is held in memory.
 * Cells are fetched by position, which requires a cursor whose columns follow registerFields().
 */
#include "register/RowFormats.h"

#include "platform/Utf8.h"
#include "register/FieldWords.h"
#include "register/RegisterRows.h"
#include "register/TextCells.h"

#include <charconv>
#include <string>

namespace tw::reg {

namespace {

// With two spaces after each of the four columns these take 6 + 22 + 30 + 20 + 8 = 86 characters,
// which leaves 14 of the 100 columns for the exit statement.
constexpr int kNumberWidth = 6;
constexpr int kProjectWidth = 22;
constexpr int kProcedureWidth = 30;
constexpr int kButtonsWidth = 20;
constexpr int kButtonsColumn = 8; // MB21

void appendInteger(std::string& out, std::int64_t n) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters, so to_chars cannot run
    // out of room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

/// A cell's value as it is shown: digits, the text, or nothing for null.
void appendValue(std::string& out, const engine::Cursor& rows, int column) {
    switch (rows.type(column)) {
    case engine::Cursor::Type::Null:
        break;
    case engine::Cursor::Type::Integer:
        appendInteger(out, rows.integer(column));
        break;
    // Appended without any escaping. The writers below treat text cells themselves and come here
    // with nulls and integers.
    case engine::Cursor::Type::Text:
        out.append(rows.text(column));
        break;
    }
}

class RowWriter {
public:
    explicit RowWriter(Output& out) : m_out(out) {}
    virtual ~RowWriter() = default;
    virtual void begin() {}
    virtual void row(const engine::Cursor& rows) = 0;
    virtual void end() {}

protected:
    // Each begin(), row() and end() that adds to m_line must finish with this call, or its text
    // would run into the next line sent.
    void sendLine() {
        m_out << std::string_view(m_line);
        m_line.clear();
    }
    Output& m_out;
    std::string m_line;
    // Scratch space for one table cell before it is fitted to its width; clear it before use,
    // since the helpers append.
    std::string m_cell;
};

class TableWriter : public RowWriter {
public:
    using RowWriter::RowWriter;
    void begin() override {
        const auto rule = [](int width) { return std::string(static_cast<std::size_t>(width), '-'); };
        appendFitted(m_line, "Number", kNumberWidth, true);
        m_line.append("  ");
        appendFitted(m_line, "Project", kProjectWidth);
        m_line.append("  ");
        appendFitted(m_line, "Procedure", kProcedureWidth);
        m_line.append("  ");
        appendFitted(m_line, "Buttons", kButtonsWidth);
        m_line.append("  Exit statement\n");
        for (const int width : {kNumberWidth, kProjectWidth, kProcedureWidth, kButtonsWidth}) {
            m_line.append(rule(width));
            m_line.append("  ");
        }
        // The length of "Exit statement", the last heading. That column is neither padded nor cut.
        m_line.append(rule(14));
        m_line.push_back('\n');
        sendLine();
    }
    void row(const engine::Cursor& rows) override {
        fitted(rows, field::CustErrNum, kNumberWidth, true);
        m_line.append("  ");
        fitted(rows, field::Project, kProjectWidth, false);
        m_line.append("  ");
        fitted(rows, field::CustFunctionName, kProcedureWidth, false);
        m_line.append("  ");
        m_cell.clear();
        appendCellWords(m_cell, rows, kButtonsColumn);
        appendFitted(m_line, m_cell, kButtonsWidth);
        m_line.append("  ");
        appendCellWords(m_line, rows, field::CustErrEF);
        // An empty last cell, or one that ends in spaces, would otherwise leave padding at the end
        // of the line.
        while (!m_line.empty() && m_line.back() == ' ') {
            m_line.pop_back();
        }
        m_line.push_back('\n');
        sendLine();
    }

private:
    // Builds the cell in m_cell first, so that the width applies to the printable form of a text
    // and not to its stored bytes.
    void fitted(const engine::Cursor& rows, int column, int width, bool right) {
        m_cell.clear();
        if (rows.type(column) == engine::Cursor::Type::Text) {
            appendPrintable(m_cell, rows.text(column));
        } else {
            appendValue(m_cell, rows, column);
        }
        appendFitted(m_line, m_cell, width, right);
    }
};

// Serves both TSV and CSV; m_raw has an effect for CSV only.
class SeparatedWriter : public RowWriter {
public:
    SeparatedWriter(Output& out, bool csv, bool raw) : RowWriter(out), m_csv(csv), m_raw(raw) {}
    void begin() override {
        // The field names are plain letters and digits, so the header needs no quoting in either
        // format.
        m_line = registerFields().join(m_csv ? QLatin1Char(',') : QLatin1Char('\t')).toStdString();
        m_line.append(m_csv ? "\r\n" : "\n");
        sendLine();
    }
    void row(const engine::Cursor& rows) override {
        const int columns = static_cast<int>(registerFields().size());
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                m_line.push_back(m_csv ? ',' : '\t');
            }
            if (rows.type(c) == engine::Cursor::Type::Text) {
                if (!m_csv) {
                    appendTsv(m_line, rows.text(c));
                } else if (m_raw) {
                    appendCsv(m_line, rows.text(c));
                } else {
                    appendCsvNeutralised(m_line, rows.text(c));
                }
            } else {
                // A null leaves the cell empty. Integers skip the formula treatment, so -5 stays
                // -5 in CSV.
                appendValue(m_line, rows, c);
            }
        }
        m_line.append(m_csv ? "\r\n" : "\n");
        sendLine();
    }

private:
    bool m_csv;
    bool m_raw;
};

class JsonWriter : public RowWriter {
public:
    using RowWriter::RowWriter;
    void begin() override {
        // The keys are escaped once here and reused for each row. row() also takes its number of
        // columns from m_keys, so without begin() its objects would be empty.
        for (const QString& f : registerFields()) {
            std::string key;
            appendJson(key, f.toStdString());
            key.append(": ");
            m_keys.push_back(std::move(key));
        }
        m_line.push_back('[');
        sendLine();
    }
    void row(const engine::Cursor& rows) override {
        // The comma goes before every object but the first, because a streamed row cannot know
        // whether another follows. Two rows give "[", then "{...}", then ",{...}", then "]", line
        // breaks aside.
        m_line.append(m_first ? "\n  {" : ",\n  {");
        m_first = false;
        for (std::size_t c = 0; c < m_keys.size(); ++c) {
            if (c > 0) {
                m_line.append(", ");
            }
            m_line.append(m_keys[c]);
            const int column = static_cast<int>(c);
            switch (rows.type(column)) {
            case engine::Cursor::Type::Null:
                m_line.append("null");
                break;
            case engine::Cursor::Type::Integer:
                appendInteger(m_line, rows.integer(column));
                break;
            case engine::Cursor::Type::Text:
                appendJson(m_line, rows.text(column));
                break;
            }
        }
        m_line.push_back('}');
        sendLine();
    }
    void end() override {
        // Without rows the bracket closes on the same line, giving "[]".
        m_line.append(m_first ? "]\n" : "\n]\n");
        sendLine();
    }

private:
    std::vector<std::string> m_keys;
    bool m_first = true;
};

} // namespace

// The match is exact, so "CSV" gives nullopt, and so does "table".
std::optional<RowFormat> rowFormatNamed(const QString& name) {
    if (name == QLatin1String("tsv")) {
        return RowFormat::Tsv;
    }
    if (name == QLatin1String("csv")) {
        return RowFormat::Csv;
    }
    if (name == QLatin1String("json")) {
        return RowFormat::Json;
    }
    return std::nullopt;
}

bool rowHasInvalidUtf8(const engine::Cursor& rows) {
    // Covers every column of the cursor, including those the table format does not print.
    for (int c = 0; c < rows.columnCount(); ++c) {
        if (rows.type(c) == engine::Cursor::Type::Text && !isValidUtf8(rows.text(c))) {
            return true;
        }
    }
    return false;
}

long writeRows(engine::Cursor& rows, RowFormat format, Output& out,
               const std::function<bool(const engine::Cursor&)>& keep, bool headerWhenEmpty, const RowWriting& how) {
    TableWriter table(out);
    SeparatedWriter tsv(out, false, how.raw);
    SeparatedWriter csv(out, true, how.raw);
    JsonWriter json(out);
    // The casts give the branches of the conditional one common type; the three writers not chosen
    // write nothing.
    RowWriter& writer = format == RowFormat::Table ? static_cast<RowWriter&>(table)
                        : format == RowFormat::Tsv ? static_cast<RowWriter&>(tsv)
                        : format == RowFormat::Csv ? static_cast<RowWriter&>(csv)
                                                   : static_cast<RowWriter&>(json);
    long count = 0;
    // Without a place for notices this starts as true, which skips the UTF-8 check and keeps the
    // null pointer from being used.
    bool noticed = how.notices == nullptr;
    while (rows.next()) {
        // Comes before the check and the count, so a refused row neither causes the notice nor
        // adds to the result.
        if (keep && !keep(rows)) {
            continue;
        }
        if (!noticed && rowHasInvalidUtf8(rows)) {
            *how.notices << kInvalidUtf8Notice;
            noticed = true;
        }
        // The header waits for the first kept row, since only then is it certain that there is
        // one.
        if (count++ == 0) {
            writer.begin();
        }
        writer.row(rows);
    }
    // JSON ignores headerWhenEmpty: even no rows must give a valid document, an empty array.
    if (count == 0 && (headerWhenEmpty || format == RowFormat::Json)) {
        writer.begin();
    }
    // Holds exactly when begin() has run, so an opened array is always closed.
    if (count > 0 || headerWhenEmpty || format == RowFormat::Json) {
        writer.end();
    }
    return count;
}

} // namespace tw::reg

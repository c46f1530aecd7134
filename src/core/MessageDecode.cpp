/*
 * Turns the text of a reported error message into a number and weighs it against the stored
 * handlers that use that number. readReportedMessage() takes out the number through
 * parseErrorNumber() and keeps the text around it; rowsHoldingNumber() fetches the candidate rows;
 * decodeMessage() then strips each row's stored message from the report and looks up what is left
 * as a run-time error text. Only when no row accounts for the report is the number tried as one of
 * the program's own failures.
 */
#include "core/MessageDecode.h"

#include "store/StoreState.h"

#include <QRegularExpression>

namespace tw::core {

std::optional<std::int64_t> parseErrorNumber(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,10}$"));
    static const QRegularExpression hex(QStringLiteral("^&[Hh]([0-9A-Fa-f]{1,8})(&?)$"));
    if (decimal.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        // Ten digits fit a qlonglong but not necessarily a 32-bit Long, so 2147483647 is taken and
        // 2147483648 gives nothing.
        if (ok && value >= INT32_MIN && value <= INT32_MAX) {
            return value;
        }
        return std::nullopt;
    }
    const QRegularExpressionMatch m = hex.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QString digits = m.captured(1);
    // The pattern admits at most eight hexadecimal digits, which fit 32 bits, so the conversion
    // needs no check.
    const std::uint32_t bits = digits.toUInt(nullptr, 16);
    // Width decides the sign: &HFFFF becomes -1 as a 16-bit value, while &HFFFF& stays 65535, and
    // &H80004005 becomes -2147467259.
    if (digits.size() <= 4 && m.captured(2).isEmpty()) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    }
    return static_cast<std::int32_t>(bits);
}

std::optional<ReportedMessage> readReportedMessage(const QString& text) {
    static const QRegularExpression named(QStringLiteral("error\\s+number\\s+(-?\\d+|&[Hh][0-9A-Fa-f]+&?)\\s*(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression leading(QStringLiteral("^\\s*(-?\\d+|&[Hh][0-9A-Fa-f]+&?)\\s*(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The named form comes first because it finds the number anywhere in the text; a text that
    // merely starts with digits is the fallback, also tried when the named number is out of range.
    for (const QRegularExpression* shape : {&named, &leading}) {
        const QRegularExpressionMatch match = shape->match(text);
        if (!match.hasMatch()) {
            continue;
        }
        // "Refer to Error number &HFFFF Overflow" gives number -1, the text "Refer to Error number
        // -1 Overflow" and "Overflow" as the part after the number. Trimming waits until after the
        // replacement, since the captured offsets count from the untrimmed text.
        if (const auto number = parseErrorNumber(match.captured(1))) {
            // Written as a handler writes it, so that a row's stored message can be found in it.
            const QString decimal =
                QString(text).replace(match.capturedStart(1), match.capturedLength(1), QString::number(*number));
            return ReportedMessage{*number, decimal.trimmed(), match.captured(2).trimmed()};
        }
    }
    return std::nullopt;
}

std::vector<HandlerRow> rowsHoldingNumber(engine::Database& db, std::int64_t number,
                                          const std::optional<Variant>& project) {
    const QString fields = QStringLiteral("SELECT [Project], [CustFunctionName], [CustErrStmt], [CustErrHandler], "
                                          "[CustErrMB1] FROM [%1] ")
                               .arg(kCustomErrorsTable);
    // The placeholders shift with the filter: the number is ?2 when a project is given and ?1 when
    // not, so each list of values must keep the order of its own WHERE clause.
    engine::Cursor rows = db.openCursor(
        project ? engine::Query::readOnly(
                      fields + QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2 ORDER BY [Project]"),
                      {*project, Variant(number)})
                : engine::Query::readOnly(fields + QStringLiteral("WHERE [CustErrNum] = ?1 ORDER BY [Project]"),
                                          {Variant(number)}));
    const auto text = [&](int column) {
        const std::string_view t = rows.text(column);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    };
    std::vector<HandlerRow> found;
    while (rows.next()) {
        // The column indexes follow the SELECT list, which has the same order as the fields of
        // HandlerRow; change one and the other must follow.
        found.push_back({text(0), text(1), text(2), text(3), text(4)});
    }
    return found;
}

std::optional<RuntimeMessageEntry> runtimeErrorOf(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kRuntimeMessageCount; ++i) {
        // The whole text has to match, not just its beginning, so a run-time error's text with
        // anything added is not recognised.
        if (text.compare(QString::fromUtf8(kRuntimeMessages[i].text), Qt::CaseInsensitive) == 0) {
            return kRuntimeMessages[i];
        }
    }
    return std::nullopt;
}

namespace {

/// The text after the stored message, when the message begins with it, or, for a message given
/// from its number on, when what follows the number begins with what follows it in the stored one.
/// Spaces at the seam do not count, as a message box shows them or not.
std::optional<QString> afterStoredMessage(const ReportedMessage& message, const QString& stored) {
    const QString start = stored.trimmed();
    // Every text begins with an empty one, so without this check a row lacking a stored message
    // would seem to match any report.
    if (start.isEmpty()) {
        return std::nullopt;
    }
    if (message.text.startsWith(start, Qt::CaseInsensitive)) {
        return message.text.mid(start.size()).trimmed();
    }
    // Here the report may lack the words before its number. For the report "7 Overflow" and the
    // stored "Refer to Error number 7", nothing follows the stored number, so "Overflow" is left
    // over. The lookahead keeps 7 from matching the start of 71.
    const QRegularExpressionMatch own =
        QRegularExpression(QStringLiteral("error\\s+number\\s+%1(?!\\d)").arg(message.number),
                           QRegularExpression::CaseInsensitiveOption)
            .match(start);
    if (!own.hasMatch()) {
        return std::nullopt;
    }
    const QString tail = start.mid(own.capturedEnd()).trimmed();
    if (!message.afterNumber.startsWith(tail, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return message.afterNumber.mid(tail.size()).trimmed();
}

} // namespace

MessageReading decodeMessage(const ReportedMessage& message, std::vector<HandlerRow> rows) {
    MessageReading reading;
    reading.number = message.number;
    reading.rest = message.afterNumber;
    reading.runtime = runtimeErrorOf(reading.rest);
    bool explained = false;
    for (HandlerRow& row : rows) {
        RowReading r;
        const std::optional<QString> after = afterStoredMessage(message, row.message);
        // A row whose stored message does not fit still gets a reading, from the text after the
        // number, but it cannot explain the report. A fitting row explains it only if the
        // remainder is empty or exactly a run-time error's text.
        r.rest = after.value_or(message.afterNumber);
        r.runtime = runtimeErrorOf(r.rest);
        // A handler shows its message and Error$, which is a run-time error's text or nothing.
        r.explains = after.has_value() && (r.runtime.has_value() || r.rest.isEmpty());
        explained = explained || r.explains;
        // The row is moved only after its message has been compared above; reading it later would
        // find it emptied.
        r.row = std::move(row);
        reading.rows.push_back(std::move(r));
    }
    if (!explained) {
        reading.own = ownFailure(message.number);
    }
    return reading;
}

} // namespace tw::core

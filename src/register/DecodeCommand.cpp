#include "platform/RuntimeMessageTable.h"
#include "register/Commands.h"
#include "register/RegisterRows.h"
#include "register/TextCells.h"
#include "store/ProjectSpelling.h"

#include <QRegularExpression>

#include <optional>

namespace tw::reg {

namespace {

struct OwnFailure {
    int number;
    const char* procedure;
};

// The numbers under which Trapwise reports its own failures.
constexpr OwnFailure kOwnFailures[] = {
    {32767, "CompactRepairDatabase"}, {32766, "DeleteErrorRecord"},
    {32765, "DeleteVBErrors"},        {32764, "LoadProjectList"},
    {32763, "GetVBErrors"},           {32762, "LoadErrorRecord"},
    {32761, "StartNewHandler"},       {32760, "Main"},
    {32759, "SaveCopyHandler"},       {32758, "SetDatabasePaths"},
    {32757, "ComputeMsgBoxValue"},    {32754, "Enter in the project box"},
};

struct Message {
    std::int64_t number = 0;
    QString rest;
};

/// "… Error number N rest", or a message that begins with the number.
std::optional<Message> readMessage(const QString& text) {
    static const QRegularExpression named(QStringLiteral("error\\s+number\\s+(-?\\d+)\\s*(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression leading(QStringLiteral("^\\s*(-?\\d+)\\s*(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch match = named.match(text);
    if (!match.hasMatch()) {
        match = leading.match(text);
    }
    std::int64_t number = 0;
    if (!match.hasMatch() || !parseWholeNumber(match.captured(1), number)) {
        return std::nullopt;
    }
    return Message{number, match.captured(2).trimmed()};
}

/// The run-time error whose text the rest of the message is, as the catalogue knows them.
std::optional<RuntimeMessageEntry> runtimeErrorOf(const QString& rest) {
    if (rest.isEmpty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kRuntimeMessageCount; ++i) {
        if (rest.compare(QString::fromUtf8(kRuntimeMessages[i].text), Qt::CaseInsensitive) == 0) {
            return kRuntimeMessages[i];
        }
    }
    return std::nullopt;
}

QString textOf(const engine::Cursor& rows, int column) {
    const std::string_view t = rows.text(column);
    return printable(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
}

int runDecode(const CommandLine& line, const StoreLocation& store, Output& out, Output& /*err*/) {
    if (line.positionals.size() != 1) {
        throw UsageError(QStringLiteral("decode needs the message, in quotes"));
    }
    const auto message = readMessage(line.positionals.front());
    if (!message) {
        throw UsageError(QStringLiteral("the message names no error number"));
    }
    engine::Database db = openStore(store);
    const bool byProject = line.has(QStringLiteral("--project"));
    const Variant number(message->number);
    engine::Cursor rows = db.openCursor(
        byProject
            ? registerRowsWhere(QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2"),
                                {storedProjectSpelling(db, Variant(line.value(QStringLiteral("--project")))), number})
            : registerRowsWhere(QStringLiteral("WHERE [CustErrNum] = ?1"), {number}));
    const QString digits = decimalText(message->number);
    bool explained = false;
    while (rows.next()) {
        explained = true;
        out << QStringLiteral("Error number %1: project %2, procedure %3, handler %4 / %5\n")
                   .arg(digits, textOf(rows, field::Project), textOf(rows, field::CustFunctionName), textOf(rows, 3),
                        textOf(rows, 4));
    }
    if (!explained) {
        out << (byProject ? QStringLiteral("Error number %1: no row of project '%2' has it.\n")
                                .arg(digits, printable(line.value(QStringLiteral("--project"))))
                          : QStringLiteral("Error number %1: no row of the register has it.\n").arg(digits));
    }
    for (const OwnFailure& own : kOwnFailures) {
        if (own.number == message->number) {
            explained = true;
            out << QStringLiteral("Trapwise itself reports %1 when %2 fails.\n")
                       .arg(digits, QString::fromLatin1(own.procedure));
        }
    }
    if (const auto runtime = runtimeErrorOf(message->rest)) {
        out << QStringLiteral("The rest of the message is run-time error %1 \"%2\".\n")
                   .arg(runtime->code)
                   .arg(QString::fromUtf8(runtime->text));
    } else if (message->rest.isEmpty()) {
        out << QStringLiteral("The message has no text after the number.\n");
    } else {
        out << QStringLiteral("The rest of the message, \"%1\", is no run-time error text.\n")
                   .arg(printable(message->rest));
    }
    return explained ? status::Ok : status::Problems;
}

} // namespace

const CommandEntry& decodeCommand() {
    static const CommandEntry kEntry{
        "decode",
        "decode [--project P] \"MESSAGE\"",
        "Reads the text of a message box that a running program showed, such as\n"
        "\"Refer to Error number 32761 Type mismatch\": names the project, procedure and handler of the\n"
        "number and the run-time error that the rest of the message is.\n",
        {kProjectOption},
        StoreArgument::Option,
        0,
        runDecode};
    return kEntry;
}

} // namespace tw::reg

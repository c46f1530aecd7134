/*
 * Explains the text of a message box by finding the register rows that hold its number. The
 * message is parsed first, then the source is collected if one is given, then the store is opened
 * and queried; core::decodeMessage combines the message with the rows, and the rest of runDecode
 * only words the result. Handler places are looked up apart from the rows and joined to them by
 * number and procedure.
 */
#include "core/MessageDecode.h"
#include "register/Commands.h"
#include "register/HandlerPlaces.h"
#include "register/TextCells.h"
#include "store/ProjectSpelling.h"

namespace tw::reg {

namespace {

QString runtimeText(const RuntimeMessageEntry& e) {
    return QStringLiteral("run-time error %1 \"%2\"").arg(e.code).arg(QString::fromUtf8(e.text));
}

/// What the text after the number (or after the row's message) is.
QString restSentence(const QString& rest, const std::optional<RuntimeMessageEntry>& runtime) {
    // A recognised run-time error is reported first, so the two cases below apply only when none
    // was found: no text left, or text that matches no error.
    if (runtime) {
        return QStringLiteral("The rest of the message is %1.\n").arg(runtimeText(*runtime));
    }
    if (rest.isEmpty()) {
        return QStringLiteral("The message has no text after the number.\n");
    }
    return QStringLiteral("The rest of the message, \"%1\", is no run-time error text.\n").arg(printable(rest));
}

QString latin(std::string_view text) {
    // The length is passed because a string_view need not end in a null character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int runDecode(const CommandLine& line, const StoreLocation& store, Output& out, Output& /*err*/) {
    if (line.positionals.size() != 1) {
        throw UsageError(QStringLiteral("decode needs the message, in quotes"));
    }
    // Parsed before the source is read or the store opened, so a message without a number is a
    // usage error whatever state those are in.
    const auto message = core::readReportedMessage(line.positionals.front());
    if (!message) {
        throw UsageError(QStringLiteral("the message names no error number"));
    }
    // Left empty without --source, which is different from a source that holds no handlers: only
    // the latter prints a line about it under each row.
    std::optional<SourceSet> sources;
    if (line.has(QStringLiteral("--source"))) {
        sources = collectSources({line.value(QStringLiteral("--source"))});
    }
    engine::Database db = openStore(store);
    const bool byProject = line.has(QStringLiteral("--project"));
    const QString typed = line.value(QStringLiteral("--project"));
    // The rows are sought by the project's stored spelling, while the typed one is kept for the
    // "no row" sentence. Without --project, nullopt leaves the search open to the whole register.
    const core::MessageReading reading = core::decodeMessage(
        *message,
        core::rowsHoldingNumber(db, message->number,
                                byProject ? std::optional(storedProjectSpelling(db, Variant(typed))) : std::nullopt));
    const QString digits = decimalText(reading.number);
    // One lookup serves all rows, because they share the number. Without a source the map is
    // empty, and the iterator below is its end.
    const auto places =
        sources ? handlerPlaces(*sources, {reading.number}) : std::map<std::int64_t, std::vector<HandlerPlace>>{};
    const auto placesOfNumber = places.find(reading.number);

    for (const core::RowReading& r : reading.rows) {
        out << QStringLiteral("Error number %1: project %2, procedure %3, handler %4 / %5\n")
                   .arg(digits, printable(r.row.project), printable(r.row.procedure), printable(r.row.statement),
                        printable(r.row.label));
        // An empty text covers two cases: the source has no handler of this number, or placesText
        // gives nothing for this row's procedure.
        if (sources) {
            const QString at =
                placesOfNumber == places.end() ? QString() : placesText(placesOfNumber->second, r.row.procedure);
            out << (at.isEmpty() ? QStringLiteral("  The source given holds no handler of %1.\n").arg(digits)
                                 : QStringLiteral("  Handler at %1\n").arg(at));
        }
        out << restSentence(r.rest, r.runtime);
    }
    // With no row there is no stored message to set against the text, so the reading's own rest
    // and run-time error are described instead of a row's.
    if (reading.rows.empty()) {
        out << (byProject
                    ? QStringLiteral("Error number %1: no row of project '%2' has it.\n").arg(digits, printable(typed))
                    : QStringLiteral("Error number %1: no row of the register has it.\n").arg(digits));
        out << restSentence(reading.rest, reading.runtime);
    }
    // An addition to what was printed above, whether rows were found or not; it does not change
    // the exit status.
    if (reading.own) {
        out << QStringLiteral("This may also be Trapwise's own message: Trapwise shows %1 when %2 fails.\n")
                   .arg(digits, latin(reading.own->command));
    }
    return reading.rows.empty() ? status::Problems : status::Ok;
}

} // namespace

const CommandEntry& decodeCommand() {
    static const CommandEntry kEntry{
        "decode",
        "decode [--project P] [--source DIR|FILE.vbp] \"MESSAGE\"",
        "Reads the text of a message box that a running program showed, such as\n"
        "\"Refer to Error number 32761 Type mismatch\" (the number also as -32768 or &H7FF9): names the\n"
        "project, procedure and handler of each row that holds the number, and the run-time error that\n"
        "the rest of the message is after the row's own message. Says when the message may also be one\n"
        "of Trapwise's own. With --source, adds FILE:LINE of the handler in the code. Exits with 1 when\n"
        "no row holds the number.\n",
        {kProjectOption, kSourceOption},
        StoreArgument::Option,
        0,
        runDecode};
    return kEntry;
}

} // namespace tw::reg

/*
 * Carries out show, set and clear for the handler template kept in a store, either store-wide or
 * for one project. The arguments are checked first. For set, the text is then read, decoded,
 * parsed and tried on a sample function, and the database is opened only when all of that has
 * worked. show looks for the project's own template and falls back to the store's. templateCommand
 * gives the entry through which the tool's command table reaches runTemplate.
 */
#include "core/HandlerTemplate.h"
#include "core/TemplateInsertion.h"
#include "register/Commands.h"
#include "register/TextCells.h"
#include "store/HandlerTemplates.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/TextEdit.h"
#include "vbsource/Windows1252.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <optional>

namespace tw::reg {

namespace {

// What `set` shows the new template on: a function of a module, as `number` would write it.
constexpr const char* kSampleModule = "Attribute VB_Name = \"modSample\"\n"
                                      "Public Function Total(ByVal amount As Currency) As Currency\n"
                                      "    Total = amount * 2\n"
                                      "End Function\n";

/// The template's text: UTF-8 when its bytes are that, else Windows-1252, the code page of the
/// modules, so that lines copied out of a module read as they stand there.
QString templateText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call. One invalid byte decides for the whole text: a lone 0xE9, which is "é" in
    // Windows-1252, is no UTF-8, so all of the bytes are then read as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? vbsource::decodeWindows1252(bytes) : text;
}

// positionals[0] is the word "set" itself, so the file is positionals[1] and a size above 2 means
// a second file.
QByteArray readTemplate(const QStringList& positionals) {
    if (positionals.size() > 2) {
        throw UsageError(QStringLiteral("template set takes one file"));
    }
    // Without a file, or with "-" for it, the template comes from standard input, so it can be
    // piped in.
    if (positionals.size() < 2 || positionals[1] == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            throw UsageError(QStringLiteral("cannot read the template from standard input"));
        }
        return in.readAll();
    }
    QFile f(positionals[1]);
    if (!f.open(QIODevice::ReadOnly)) {
        throw UsageError(QStringLiteral("cannot read '%1'").arg(positionals[1]));
    }
    return f.readAll();
}

// Goes the way of a real module in small: reads the sample source, plans the handler as edits for
// its one function, applies them to the lines and joins the result. No file or store is touched.
QString sampleHandler(const HandlerTemplate& handler, const QString& project) {
    const vbsource::Module module = vbsource::readModule(kSampleModule);
    QStringList lines = QString::fromLatin1(kSampleModule).split(QLatin1Char('\n'));
    // The sample ends in a line break, so its four lines split into five pieces, the last one
    // empty. Dropping that piece leaves just the module's lines for the plan, and the return below
    // puts the final break back.
    lines.removeLast();
    // front() needs at least one procedure; the constant source above holds exactly one, Total.
    // The names passed to procedureFacts repeat those in that source and have to change with it.
    const vbsource::Procedure& total = module.procedures.front();
    const auto plan = planTemplateHandler(
        lines, total, handler,
        procedureFacts(total.kind, QStringLiteral("Total"), QStringLiteral("modSample"), project, 32767));
    return vbsource::applyTextEdits(lines, plan).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The project name comes from the command line, so it goes through printable before it is shown.
// An empty optional stands for the store-wide template.
QString whose(const std::optional<QString>& project) {
    return project ? QStringLiteral("the project \"%1\"").arg(printable(*project)) : QStringLiteral("the store");
}

/// The same at the start of a sentence.
QString Whose(const std::optional<QString>& project) {
    QString text = whose(project);
    // Both forms of whose start with "the", so there is a first character to raise.
    text[0] = text.at(0).toUpper();
    return text;
}

int runTemplate(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    const QString action = line.positionals.value(0);
    if (action != QLatin1String("show") && action != QLatin1String("set") && action != QLatin1String("clear")) {
        throw UsageError(action.isEmpty() ? QStringLiteral("template needs show, set or clear")
                                          : QStringLiteral("'%1' is not show, set or clear").arg(action));
    }
    // The action counts as a positional, so show and clear leave a size of 1. The limit for set is
    // kept by readTemplate.
    if (action != QLatin1String("set") && line.positionals.size() > 1) {
        throw UsageError(QStringLiteral("template %1 takes no file").arg(action));
    }
    std::optional<QString> project;
    if (line.has(QStringLiteral("--project"))) {
        project = line.value(QStringLiteral("--project"));
        // Having no project already means the store-wide template, so an empty name is refused
        // instead of being taken for either.
        if (project->isEmpty()) {
            throw UsageError(QStringLiteral("--project needs a project name"));
        }
    }

    if (action == QLatin1String("set")) {
        const QString text = templateText(readTemplate(line.positionals));
        const auto parsed = HandlerTemplate::parse(text);
        if (const auto* problem = std::get_if<TemplateProblem>(&parsed)) {
            // Input without a file name is reported as "-", so the message keeps its
            // file:line:column form.
            const QString file = line.positionals.size() == 2 ? line.positionals[1] : QStringLiteral("-");
            err << QStringLiteral("%1:%2:%3: %4; the template was not set.\n")
                       .arg(printable(file))
                       .arg(problem->line)
                       .arg(problem->column)
                       .arg(problem->message);
            return status::Problems;
        }
        // The sample is made before anything is stored: a template that cannot give it is not set.
        const QString sample =
            sampleHandler(std::get<HandlerTemplate>(parsed), project.value_or(QStringLiteral("Sample")));
        engine::Database db = engine::Database::open(store.address);
        // What is stored is the decoded text as the user wrote it, not the parsed form; show gives
        // that text back.
        templates::set(db, project, text);
        out << QStringLiteral("Set the handler template of %1. A function gets this handler:\n\n").arg(whose(project))
            << sample;
        return status::Ok;
    }

    engine::Database db = engine::Database::open(store.address);
    if (action == QLatin1String("clear")) {
        if (!templates::clear(db, project)) {
            err << QStringLiteral("%1 has no handler template; nothing was changed.\n").arg(Whose(project));
            return status::Problems;
        }
        out << QStringLiteral("Cleared the handler template of %1.\n").arg(whose(project));
        return status::Ok;
    }
    if (const auto own = templates::kept(db, project)) {
        out << *own;
        return status::Ok;
    }
    if (project) {
        if (const auto shared = templates::kept(db, std::nullopt)) {
            // The remark goes to err, so that out carries nothing but the template when it is
            // redirected. The flush puts the remark before the template where both streams end on
            // one terminal.
            err << QStringLiteral("%1 has no handler template of its own; the store's applies:\n").arg(Whose(project));
            err.flush();
            out << *shared;
            return status::Ok;
        }
    }
    err << QStringLiteral("%1 has no handler template; handlers are the window's own.\n").arg(Whose(project));
    return status::Problems;
}

} // namespace

// The entry is a local static, as the command table keeps a reference to it. Its
// StoreArgument::Option matters: storeOf takes a trailing argument as the store's folder only for
// OptionOrLastDir, so FILE is left to the command.
const CommandEntry& templateCommand() {
    static const CommandEntry kEntry{
        "template",
        "template show|set|clear [--project P] [FILE]",
        "Shows, sets or clears the handler template the register keeps for the store, or with --project for\n"
        "one project (a project's own wins). set reads FILE or standard input, checks it and prints the\n"
        "handler it gives a sample function. Tokens: {Number} {Label} {Procedure} {Module} {Project}\n"
        "{Kind} {Exit} {Message} {Title} {Style}; a line holding {Body} divides what follows the header\n"
        "from what precedes the End line, and must have \"On Error GoTo {Label}\" above and \"{Label}:\"\n"
        "below.\n",
        {kProjectOption},
        StoreArgument::Option,
        0,
        runTemplate};
    return kEntry;
}

} // namespace tw::reg

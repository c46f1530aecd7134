#include "core/RegisterCheck.h"
#include "core/SourceWriteSet.h"
#include "platform/Failure.h"
#include "register/Commands.h"
#include "register/SourceFiles.h"
#include "register/TextCells.h"
#include "store/StoreState.h"

#include <QFile>

#include <string>
#include <vector>

namespace tw::reg {

namespace {

void writeJson(const std::vector<Finding>& findings, Output& out) {
    std::string text = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        text.append(i == 0 ? "\n  {\"file\": " : ",\n  {\"file\": ");
        appendJson(text, f.file.toStdString());
        text.append(", \"line\": ");
        text.append(std::to_string(f.line));
        text.append(", \"kind\": ");
        appendJson(text, f.kind.toStdString());
        text.append(", \"message\": ");
        appendJson(text, printable(f.message).toStdString());
        text.push_back('}');
    }
    text.append(findings.empty() ? "]\n" : "\n]\n");
    out << std::string_view(text);
}

} // namespace

int runCheck(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    if (!line.has(QStringLiteral("--project"))) {
        throw UsageError(QStringLiteral("check needs --project"));
    }
    if (line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("check needs the files or folders to read"));
    }
    const QString format = line.value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        throw UsageError(QStringLiteral("the format must be text or json"));
    }
    const SourceSet sources = collectSources(line.positionals);
    {
        // What an interrupted run of number left is settled first, so that files and rows agree.
        engine::Database db = engine::Database::open(store.address);
        SourceWriteSet interrupted(sources.files, SourceWriteSet::Mode::SettleOnly);
        for (const QString& note : interrupted.settleInterrupted(db)) {
            err << note << '\n';
        }
    }

    RegisterCheck checker(line.has(QStringLiteral("--uncovered")));
    for (const QString& file : sources.files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(file));
        }
        checker.read(file, f.readAll());
    }
    const bool wholeProject = sources.wholeProject || line.has(QStringLiteral("--all-files"));
    {
        engine::Database db = engine::Database::open(store.address);
        checker.setRows(
            registeredRows(db, line.value(QStringLiteral("--project")), wholeProject, checker.usedNumbers()));
    }
    // A row of the store is named by the store, never by an address that may hold a password.
    const std::vector<Finding> findings = checker.finish(wholeProject, store.shown());
    if (format == QLatin1String("json")) {
        writeJson(findings, out);
    } else {
        for (const Finding& f : findings) {
            out << (f.line > 0
                        ? QStringLiteral("%1:%2: %3: %4\n").arg(f.file).arg(f.line).arg(f.kind, printable(f.message))
                        : QStringLiteral("%1: %2: %3\n").arg(f.file, f.kind, printable(f.message)));
        }
    }
    return findings.empty() ? status::Ok : status::Problems;
}

} // namespace tw::reg

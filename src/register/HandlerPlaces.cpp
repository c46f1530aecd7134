/*
 * Finds the source lines where the handlers of given error numbers stand and turns such places
 * into short text. handlerPlaces reads the files one by one, parses each whole, and asks lineOf
 * for each pair of procedure and number, so a procedure adds at most one place per number.
 * placesText then works on the places of a single number and narrows them to one procedure when it
 * can.
 */
#include "register/HandlerPlaces.h"

#include "register/CommandLine.h"
#include "register/TextCells.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

#include <QFile>

#include <algorithm>
#include <set>

namespace tw::reg {

namespace {

/// The first line of the procedure's handler pieces that name the number; -1 when none does.
int lineOf(const vbsource::Procedure& p, std::int64_t number) {
    // The order of the pairs is the order of preference: a number found among the GoTos is never
    // looked up among the labels or messages.
    const std::pair<const std::vector<int>*, const std::vector<int>*> pieces[] = {
        {&p.errorGoTos, &p.errorGoToLines},
        {&p.errorLabels, &p.errorLabelLines},
        {&p.errorMessages, &p.errorMessageLines}};
    for (const auto& [numbers, lines] : pieces) {
        // Numbers and lines are matched by index, so the loop stops at the shorter list.
        for (std::size_t i = 0; i < numbers->size() && i < lines->size(); ++i) {
            if ((*numbers)[i] == number) {
                return (*lines)[i];
            }
        }
    }
    return -1;
}

} // namespace

std::map<std::int64_t, std::vector<HandlerPlace>> handlerPlaces(const SourceSet& sources,
                                                                const std::vector<std::int64_t>& numbers) {
    // A number given twice counts once here; otherwise each of its places would be listed twice.
    const std::set<std::int64_t> wanted(numbers.begin(), numbers.end());
    std::map<std::int64_t, std::vector<HandlerPlace>> places;
    for (const QString& path : sources.files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(path));
        }
        const QByteArray bytes = file.readAll();
        const vbsource::Module module = vbsource::readModule(std::string_view(bytes.constData(), bytes.size()));
        for (const vbsource::Procedure& p : module.procedures) {
            for (const std::int64_t number : wanted) {
                const int line = lineOf(p, number);
                // Zero is a real line, the first of the file; only -1 means that nothing was
                // found.
                if (line >= 0) {
                    // The entry is created only here, so a number without a handler has no key in
                    // the result. Lines are counted from 0 in the module and from 1 in the place:
                    // 41 becomes 42.
                    places[number].push_back(
                        {path, line + 1,
                         vbsource::decodeWindows1252(QByteArrayView(p.name.data(), qsizetype(p.name.size())))});
                }
            }
        }
    }
    return places;
}

QString placesText(const std::vector<HandlerPlace>& places, const QString& procedure) {
    // Decided over the whole list first, because one match anywhere drops the places in other
    // procedures.
    const bool inProcedure = std::any_of(places.begin(), places.end(), [&](const HandlerPlace& p) {
        return p.procedure.compare(procedure, Qt::CaseInsensitive) == 0;
    });
    QStringList shown;
    for (const HandlerPlace& p : places) {
        if (!inProcedure) {
            shown << QStringLiteral("%1:%2 (in %3)").arg(printable(p.file)).arg(p.line).arg(printable(p.procedure));
        } else if (p.procedure.compare(procedure, Qt::CaseInsensitive) == 0) {
            shown << QStringLiteral("%1:%2").arg(printable(p.file)).arg(p.line);
        }
    }
    return shown.join(QStringLiteral(", "));
}

} // namespace tw::reg

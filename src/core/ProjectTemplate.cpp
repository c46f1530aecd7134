/*
 * Fetches the template text kept for a project and parses it on each call, turning a parse problem
 * into a Failure that names the project and position.
 */
#include "core/ProjectTemplate.h"

#include "platform/Failure.h"
#include "store/HandlerTemplates.h"

namespace tw {

std::optional<HandlerTemplate> projectTemplate(engine::Database& db, const QString& project) {
    const std::optional<QString> text = templates::forProject(db, project);
    if (!text) {
        return std::nullopt;
    }
    auto parsed = HandlerTemplate::parse(*text);
    if (const auto* problem = std::get_if<TemplateProblem>(&parsed)) {
        throw Failure(QStringLiteral("The handler template the store keeps for \"%1\" is refused at %2; set it again "
                                     "with trapwise-store template set.")
                          .arg(project, problem->text()));
    }
    // The problem alternative has thrown by now, so the variant holds a template and it can be
    // moved out.
    return std::get<HandlerTemplate>(std::move(parsed));
}

} // namespace tw

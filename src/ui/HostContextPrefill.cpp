/*
 * Asks the host for the procedure and then for the project, and handles the two answers
 * independently, so one may be empty while the other still fills its box.
 */
#include "ui/HostContextPrefill.h"

#include "ui/FrmMainView.h"

#include <QComboBox>
#include <QLineEdit>

namespace tw {

std::optional<vbext::CodeProcedure> prefillFromHost(FrmMainView& view, const vbext::Application* host) {
    if (host == nullptr) {
        return std::nullopt;
    }
    auto procedure = host->ProcedureAtCaret();
    // A procedure without a name counts as none: the box keeps its text and the caller gets
    // nullopt.
    if (procedure && procedure->name.isEmpty()) {
        procedure.reset();
    }
    if (procedure) {
        view.setText(Box::txtCustFunctionName, procedure->name);
        if (auto* edit = qobject_cast<QLineEdit*>(view.boxWidget(Box::txtCustFunctionName))) {
            edit->selectAll();
        }
    }
    if (const QString project = host->ProjectName(); !project.isEmpty()) {
        view.setProjectText(project);
        if (QLineEdit* edit = view.projectBox()->lineEdit()) {
            edit->selectAll();
        }
    }
    return procedure;
}

} // namespace tw

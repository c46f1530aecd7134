#include "ui/HostContextPrefill.h"

#include "ui/FrmMainView.h"

#include <QComboBox>
#include <QLineEdit>

namespace tw {

void prefillFromHost(FrmMainView& view, const vbext::Application* host) {
    if (host == nullptr) {
        return;
    }
    if (const auto procedure = host->ProcedureAtCaret(); procedure && !procedure->name.isEmpty()) {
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
}

} // namespace tw

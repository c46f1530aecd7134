#include "builder/NewHandler.h"

#include "builder/HandlerText.h"
#include "builder/NumberBoxes.h"
#include "builder/WorkingRecord.h"
#include "core/HandlerSnippet.h"
#include "platform/CommandSteps.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

#include <optional>

namespace tw {

namespace {

/// A field a new handler starts with, and the option button that shows it.
struct DefaultOption {
    std::int32_t CustErrRecord::*field;
    std::int32_t value;
    int option;
};

constexpr DefaultOption kDefaultOptions[] = {
    {&CustErrRecord::CustErrEDS, 1, 14}, {&CustErrRecord::CustErrEF, 1, 16}, {&CustErrRecord::MB21, 0, 1},
    {&CustErrRecord::MB22, 0, 21},       {&CustErrRecord::MB23, 0, 11},      {&CustErrRecord::MB24, 0, 20},
};

/// Exit Function, unless the handler is for the procedure the environment's caret was in: then the
/// exit statement that leaves that kind of procedure.
DefaultOption exitDefault(const ModuleState& state, const CustErrRecord& r) {
    const QString kind = caretKindOf(state, r.CustFunctionName);
    const std::int32_t choice = kind.isEmpty() ? kExitFunctionChoice : exitChoiceForKind(kind);
    return {&CustErrRecord::CustErrEF, choice, optionForStoredValue(OptionField::CustErrEF, choice)};
}

} // namespace

void StartNewHandler(HandlerContext& ctx) {
    CommandSteps step(ctx.boxes, failure::StartNewHandler);
    CustErrRecord& r = ctx.record();

    step([&] { ctx.view.showRecordList(); });

    std::optional<engine::Database> db;
    std::optional<engine::Recordset> lowest;
    Variant project = r.Project;
    std::optional<std::int64_t> next;
    // A number the store could not be asked about may be taken already: without the project's
    // lowest number nothing is filled in, and the one box says why.
    const bool read =
        step([&] { db = ctx.state.store.DBEngine.Workspaces(0).OpenDatabase(ctx.state.store.DatabasePath); }) &&
        step([&] {
            project = storedProjectSpelling(*db, r.Project);
            lowest = db->OpenRecordset(queries::lowestNumber(project));
        }) &&
        step([&] {
            next =
                numberBelow(lowest->RecordCount() > 0 ? lowest->Field(QStringLiteral("MinofCustErrNum")) : Variant());
        });
    if (!read) {
        return;
    }
    if (!next) {
        // The store would refuse the number only at the save: say so now and leave the window alone.
        ctx.boxes.MsgBox(noNumberLeftMessage(r.Project) + QStringLiteral(" Nothing has been filled in."),
                         style::Exclamation, kAppTitle);
        return;
    }
    const std::int64_t number = *next;
    r.CustErrNum = Variant(number);
    ctx.state.NewHandlerNumber = number;

    fillNumberBoxes(ctx, number, step);
    step([&] { ctx.view.setText(Box::txtCustErrMB3, r.Project.toText()); });
    step([&] { r.CustErrMB3 = ctx.view.text(Box::txtCustErrMB3); });

    for (DefaultOption d : kDefaultOptions) {
        if (d.field == &CustErrRecord::CustErrEF) {
            d = exitDefault(ctx.state, r);
        }
        r.*d.field = d.value;
        step([&] { ctx.view.selectOption(d.option); });
    }
    ComputeMsgBoxValue(ctx);

    step([&] { ctx.state.HandlerSnippet = handlerText(db, r); });
    step([&] { ctx.clipboard.Clear(); });
    step([&] { ctx.clipboard.SetText(ctx.state.HandlerSnippet); });
    step([&] { ctx.lists.setRecordListProject(project); });
    step([&] { ctx.lists.refreshRecordList(); });
    step([&] { ctx.view.setFocus(FocusTarget::txtCustErrMB1); });
}

} // namespace tw

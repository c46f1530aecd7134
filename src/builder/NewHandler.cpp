#include "builder/NewHandler.h"

#include "builder/HandlerSnippet.h"
#include "builder/Numbering.h"
#include "builder/WorkingRecord.h"
#include "platform/CommandSteps.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

#include <optional>

namespace tw {

void StartNewHandler(HandlerContext& ctx) {
    CommandSteps step(ctx.boxes, failure::StartNewHandler);
    CustErrRecord& r = ctx.record();

    step([&] { ctx.view.showRecordList(); });

    std::optional<engine::Database> db;
    step([&] { db = ctx.state.store.DBEngine.Workspaces(0).OpenDatabase(ctx.state.store.DatabasePath); });

    std::optional<engine::Recordset> lowest;
    Variant project = r.Project; // the store's spelling once known; as typed when the store cannot say
    step([&] {
        project = storedProjectSpelling(objectOf(db), r.Project);
        lowest = db->OpenRecordset(queries::lowestNumber(project));
    });

    // A lookup that failed counts as a project without rows.
    std::optional<std::int64_t> next = kFirstNumber;
    step([&] {
        next = numberBelow(objectOf(lowest).RecordCount() > 0 ? lowest->Field(QStringLiteral("MinofCustErrNum"))
                                                              : Variant());
    });
    if (!next) {
        // The store would refuse the number only at the save: say so now and leave the window alone.
        ctx.boxes.MsgBox(noNumberLeftMessage(r.Project) + QStringLiteral(" Nothing has been filled in."), 48,
                         kAppTitle);
        return;
    }
    const std::int64_t number = *next;
    r.CustErrNum = Variant(number);
    ctx.state.NewHandlerNumber = number;

    fillNumberBoxes(ctx, number, step);
    step([&] { ctx.view.setText(Box::txtCustErrMB3, r.Project.toText()); });
    step([&] { r.CustErrMB3 = ctx.view.text(Box::txtCustErrMB3); });

    r.CustErrEDS = 1;
    step([&] { ctx.view.selectOption(14); });
    r.CustErrEF = 1;
    step([&] { ctx.view.selectOption(16); });
    r.MB21 = 0;
    step([&] { ctx.view.selectOption(1); });
    r.MB22 = 0;
    step([&] { ctx.view.selectOption(21); });
    r.MB23 = 0;
    step([&] { ctx.view.selectOption(11); });
    r.MB24 = 0;
    step([&] { ctx.view.selectOption(20); });
    ComputeMsgBoxValue(ctx);

    step([&] { ctx.state.HandlerSnippet = BuildHandlerSnippet(r); });
    step([&] { ctx.clipboard.Clear(); });
    step([&] { ctx.clipboard.SetText(ctx.state.HandlerSnippet); });
    step([&] { ctx.data.Data1.setRecordSource(queries::projectRows(project)); });
    step([&] { ctx.data.Data1.Refresh(); });
    step([&] { ctx.view.setFocus(FocusTarget::txtCustErrMB1); });
}

} // namespace tw

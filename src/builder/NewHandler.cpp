#include "builder/NewHandler.h"

#include "builder/HandlerSnippet.h"
#include "builder/WorkingRecord.h"
#include "platform/Failure.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

#include <optional>

namespace tw {

namespace {
constexpr std::int64_t kFirstNumber = 32767;
}

void StartNewHandler(HandlerContext& ctx) {
    MessageBoxes& boxes = ctx.boxes;
    const int n = failure::StartNewHandler;
    CustErrRecord& r = ctx.record();

    trapStep(boxes, n, [&] { ctx.view.showRecordList(); });

    std::optional<engine::Database> db;
    trapStep(boxes, n, [&] { db = ctx.state.store.DBEngine.Workspaces(0).OpenDatabase(ctx.state.store.DatabasePath); });

    std::optional<engine::Recordset> lowest;
    Variant project = r.Project; // as the store spells it, once the store could say
    trapStep(boxes, n, [&] {
        project = storedProjectSpelling(objectOf(db), r.Project);
        lowest = db->OpenRecordset(queries::lowestNumber(project));
    });

    // A lookup that failed counts as a project without rows.
    std::int64_t number = kFirstNumber;
    trapStep(boxes, n, [&] {
        if (objectOf(lowest).RecordCount() > 0) {
            const Variant minimum = lowest->Field(QStringLiteral("MinofCustErrNum"));
            if (!minimum.isNull()) {
                number = minimum.toInteger() - 1;
            }
        }
    });
    r.CustErrNum = Variant(number);
    const QString digits = decimalText(number);

    trapStep(boxes, n, [&] { ctx.view.setText(Box::txtCustErrNum, digits); });
    trapStep(boxes, n, [&] { ctx.view.setText(Box::txtCustErrStmt, QStringLiteral("On Error GoTo err_") + digits); });
    trapStep(boxes, n, [&] { ctx.view.setText(Box::txtCustErrHandler, QStringLiteral("err_") + digits + u':'); });
    trapStep(boxes, n,
             [&] { ctx.view.setText(Box::txtCustErrMB1, QStringLiteral("Refer to Error number ") + digits + u' '); });
    trapStep(boxes, n, [&] { ctx.view.setText(Box::txtCustErrMB3, r.Project.toText()); });
    // Read back: what the boxes hold is what goes into the text, also when a write failed.
    r.CustErrStmt = ctx.view.text(Box::txtCustErrStmt);
    r.CustErrHandler = ctx.view.text(Box::txtCustErrHandler);
    r.CustErrMB1 = ctx.view.text(Box::txtCustErrMB1);
    r.CustErrMB3 = ctx.view.text(Box::txtCustErrMB3);

    trapStep(boxes, n, [&] {
        r.CustErrEDS = 1;
        ctx.view.selectOption(14);
    });
    trapStep(boxes, n, [&] {
        r.CustErrEF = 1;
        ctx.view.selectOption(16);
    });
    trapStep(boxes, n, [&] {
        r.MB21 = 0;
        ctx.view.selectOption(1);
        r.MB22 = 0;
        ctx.view.selectOption(21);
        r.MB23 = 0;
        ctx.view.selectOption(11);
        r.MB24 = 0;
        ctx.view.selectOption(20);
    });
    ComputeMsgBoxValue(ctx);

    trapStep(boxes, n, [&] { ctx.state.HandlerSnippet = BuildHandlerSnippet(r); });
    trapStep(boxes, n, [&] {
        ctx.clipboard.Clear();
        ctx.clipboard.SetText(ctx.state.HandlerSnippet);
    });
    trapStep(boxes, n, [&] {
        ctx.data.Data1.setRecordSource(queries::projectRows(project));
        ctx.data.Data1.Refresh();
    });
    trapStep(boxes, n, [&] { ctx.view.setFocus(FocusTarget::txtCustErrMB1); });
}

} // namespace tw

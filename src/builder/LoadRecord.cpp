/*
 * Fills the record and the window from one stored row, found by the project and number already in
 * the record. DropOnErrNum puts that key there and hands over to LoadErrorRecord, which reads the
 * row into the record first and then writes the boxes and options.
 */
#include "builder/LoadRecord.h"

#include "builder/WorkingRecord.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

namespace tw {

void DropOnErrNum(HandlerContext& ctx, std::int16_t draggedErrNum) {
    ctx.view.setText(Box::txtCustErrNum, decimalText(draggedErrNum));
    // Without a project the key is incomplete, so the dropped number is only shown and no row is
    // loaded.
    if (ctx.view.projectText().isEmpty()) {
        return;
    }
    ctx.record().CustErrNum = Variant(static_cast<std::int64_t>(draggedErrNum));
    ctx.record().Project = ctx.view.projectValue();
    LoadErrorRecord(ctx);
}

void LoadErrorRecord(HandlerContext& ctx) {
    try {
        CustErrRecord& r = ctx.record();
        engine::Database db = ctx.state.store.DBEngine.Workspaces(0).OpenDatabase(ctx.state.store.DatabasePath);
        const engine::Recordset rs =
            db.OpenRecordset(queries::pairRows(storedProjectSpelling(db, r.Project), r.CustErrNum.toInteger()));

        // The fields are all read before the first box is written, so a failure while reading
        // changes no box but can leave the record partly replaced.
        r.CustFunctionName = rs.Field(QStringLiteral("CustFunctionName")).toText();
        r.Project = rs.Field(QStringLiteral("Project"));
        r.CustErrNum = rs.Field(QStringLiteral("CustErrNum"));
        r.CustErrStmt = rs.Field(QStringLiteral("CustErrStmt")).toText();
        r.CustErrHandler = rs.Field(QStringLiteral("CustErrHandler")).toText();
        r.CustErrMB1 = rs.Field(QStringLiteral("CustErrMB1")).toText();
        r.CustErrMB2 = rs.Field(QStringLiteral("CustErrMB2")).toLong();
        r.CustErrMB3 = rs.Field(QStringLiteral("CustErrMB3")).toText();
        r.CustErrEDS = rs.Field(QStringLiteral("CustErrEDS")).toLong();
        r.CustErrEF = rs.Field(QStringLiteral("CustErrEF")).toLong();
        r.MB21 = rs.Field(QStringLiteral("MB21")).toLong();
        r.MB22 = rs.Field(QStringLiteral("MB22")).toLong();
        r.MB23 = rs.Field(QStringLiteral("MB23")).toLong();
        r.MB24 = rs.Field(QStringLiteral("MB24")).toLong();

        // Each write runs its box's rule, so the record ends as the window shows it.
        ctx.view.setText(Box::txtCustFunctionName, r.CustFunctionName);
        // A change of the project box also copies the procedure box into CustFunctionName, so the
        // procedure box has to be filled first; otherwise its old text would replace the name just
        // loaded.
        ctx.view.setProjectText(r.Project.toText());
        ctx.view.setText(Box::txtCustErrNum, r.CustErrNum.toText());
        ctx.view.setText(Box::txtCustErrStmt, r.CustErrStmt);
        ctx.view.setText(Box::txtCustErrHandler, r.CustErrHandler);
        ctx.view.setText(Box::txtCustErrMB1, r.CustErrMB1);
        ctx.view.setText(Box::txtCustErrMB3, r.CustErrMB3);

        showStoredOptions(ctx);
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::LoadErrorRecord, f.text());
    }
}

} // namespace tw

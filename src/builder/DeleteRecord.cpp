/*
 * Deletes the stored row the window shows, then clears the window. The database is opened only
 * after both key boxes are filled and the user has not answered No. A Failure skips the remaining
 * steps, so when the delete itself fails the boxes keep their text.
 */
#include "builder/DeleteRecord.h"

#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

namespace tw {

void DeleteErrorRecord(HandlerContext& ctx) {
    try {
        if (projectBoxEmpty(ctx.view)) {
            ctx.boxes.MsgBox(kNeedProjectMessage, style::MissingInput, kAppTitle);
            ctx.view.setFocus(FocusTarget::cmbProject);
            return;
        }
        if (ctx.view.text(Box::txtCustErrNum).isEmpty()) {
            ctx.boxes.MsgBox(kNeedNumberMessage, style::MissingInput, kAppTitle);
            ctx.view.setFocus(FocusTarget::txtCustErrNum);
            return;
        }
        if (ctx.boxes.MsgBox(kConfirmDeleteMessage, style::Confirmation, kAppTitle) == answer::No) {
            return;
        }

        {
            // This block destroys the recordset and database objects before the list is refreshed.
            const CustErrRecord& r = ctx.record();
            engine::Database db = ctx.state.store.DBEngine.Workspaces(0).OpenDatabase(ctx.state.store.DatabasePath);
            engine::Recordset rs =
                db.OpenRecordset(queries::pairRows(storedProjectSpelling(db, r.Project), r.CustErrNum.toInteger()));
            rs.Delete();
            rs.Close();
        }
        ctx.state.NewHandlerNumber.reset();
        ctx.lists.refreshRecordList();

        for (const Box b : kHandlerBoxes) {
            ctx.view.setText(b, QString());
        }
        // Each option's rule runs before selectOption returns, so txtCustErrMB2 is set after the
        // loop to make its 0 the final value.
        for (const int option : {14, 16, 1, 21, 11, 20}) {
            ctx.view.selectOption(option);
        }
        ctx.view.setText(Box::txtCustErrMB2, QStringLiteral("0"));
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::DeleteErrorRecord, f.text());
    }
}

} // namespace tw

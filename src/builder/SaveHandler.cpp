#include "builder/SaveHandler.h"

#include "builder/HandlerSnippet.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

#include <optional>

namespace tw {

namespace {

struct Required {
    std::optional<Box> box; // none: the project box
    FocusTarget focus;
};

constexpr Required kRequired[] = {
    {Box::txtCustFunctionName, FocusTarget::txtCustFunctionName},
    {std::nullopt, FocusTarget::cmbProject},
    {Box::txtCustErrStmt, FocusTarget::txtCustErrStmt},
    {Box::txtCustErrHandler, FocusTarget::txtCustErrHandler},
    {Box::txtCustErrMB1, FocusTarget::txtCustErrMB1},
    {Box::txtCustErrMB3, FocusTarget::txtCustErrMB3},
};

void writeRow(engine::Recordset& rs, const CustErrRecord& r, const Variant& project, std::int64_t number) {
    rs.SetField(QStringLiteral("CustFunctionName"), Variant(r.CustFunctionName));
    rs.SetField(QStringLiteral("CustErrNum"), Variant(number));
    rs.SetField(QStringLiteral("Project"), project);
    rs.SetField(QStringLiteral("CustErrStmt"), Variant(r.CustErrStmt));
    rs.SetField(QStringLiteral("CustErrHandler"), Variant(r.CustErrHandler));
    rs.SetField(QStringLiteral("CustErrMB1"), Variant(r.CustErrMB1));
    rs.SetField(QStringLiteral("CustErrMB2"), Variant(r.CustErrMB2));
    rs.SetField(QStringLiteral("CustErrMB3"), Variant(r.CustErrMB3));
    rs.SetField(QStringLiteral("MB21"), Variant(r.MB21));
    rs.SetField(QStringLiteral("MB22"), Variant(r.MB22));
    rs.SetField(QStringLiteral("MB23"), Variant(r.MB23));
    rs.SetField(QStringLiteral("MB24"), Variant(r.MB24));
    rs.SetField(QStringLiteral("CustErrEDS"), Variant(r.CustErrEDS));
    rs.SetField(QStringLiteral("CustErrEF"), Variant(r.CustErrEF));
}

} // namespace

SaveOutcome SaveCopyHandler(HandlerContext& ctx) {
    try {
        engine::Workspace& ws = ctx.state.store.DBEngine.Workspaces(0);
        engine::Database db = ws.OpenDatabase(ctx.state.store.DatabasePath);

        for (const Required& req : kRequired) {
            const bool empty = req.box ? ctx.view.text(*req.box).isEmpty() : projectBoxEmpty(ctx.view);
            if (empty) {
                ctx.boxes.MsgBox(kRequiredFieldsMessage, 16, kAppTitle);
                ctx.view.setFocus(req.focus);
                return SaveOutcome::StoppedAtEmptyField;
            }
        }

        const CustErrRecord& r = ctx.record();
        const std::int64_t number = r.CustErrNum.toInteger();

        // Look-up and write in one write transaction: two programs saving the same pair at once
        // still leave one row.
        engine::Transaction transaction(db);
        const Variant project = storedProjectSpelling(db, r.Project);
        engine::Recordset rs = db.OpenRecordset(queries::pairRows(project, number));
        if (rs.AtBOF()) {
            rs.AddNew();
        } else {
            rs.Edit();
        }
        writeRow(rs, r, project, number);
        rs.Update();
        rs.Close();
        transaction.commit();

        const QString snippet = BuildHandlerSnippet(r);
        ctx.clipboard.Clear();
        ctx.clipboard.SetText(snippet);
        return SaveOutcome::Saved;
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::SaveCopyHandler, f.text());
    }
    return SaveOutcome::Failed;
}

} // namespace tw

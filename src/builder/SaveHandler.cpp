#include "builder/SaveHandler.h"

#include "builder/HandlerSnippet.h"
#include "builder/HandlerText.h"
#include "builder/Numbering.h"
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
    for (const auto& [field, value] : storedFields(r, project, Variant(number))) {
        rs.SetField(field, value);
    }
}

/// The procedure a row belongs to; a row added through the grid may name none.
QString procedureOf(const engine::Recordset& rs) {
    const Variant name = rs.Field(QStringLiteral("CustFunctionName"));
    return name.isNull() ? QString() : name.toText();
}

/// Another procedure's row that holds the pair a new handler was about to take.
struct Clash {
    QString holder;
    std::optional<std::int64_t> next;
};

/// Says what happened and, when the project has a number left, offers it; Yes fills the window
/// with it as StartNewHandler would.
void resolveClash(HandlerContext& ctx, std::int64_t number, const Clash& clash) {
    CustErrRecord& r = ctx.record();
    const QString what = QStringLiteral("Error number %1 of project \"%2\" has meanwhile been saved for \"%3\". "
                                        "Your handler has not been saved.\n\n")
                             .arg(decimalText(number), queries::boundProject(r.Project).toText(), clash.holder);
    if (!clash.next) {
        ctx.boxes.MsgBox(what + noNumberLeftMessage(r.Project), 48, kAppTitle);
        return;
    }
    const std::int64_t next = *clash.next;
    const QString question = QStringLiteral("Take the project's next free number, %1, instead?").arg(decimalText(next));
    if (ctx.boxes.MsgBox(what + question, 36, kAppTitle) != answer::Yes) {
        return;
    }
    r.CustErrNum = Variant(next);
    ctx.state.NewHandlerNumber = next;
    fillNumberBoxes(ctx, next, [](auto&& write) { write(); });
    ctx.state.HandlerSnippet = BuildHandlerSnippet(r);
    ctx.clipboard.Clear();
    ctx.clipboard.SetText(ctx.state.HandlerSnippet);
    // The list then shows the row that took the number.
    ctx.data.Data1.setRecordSource(queries::projectRows(r.Project));
    ctx.data.Data1.Refresh();
    ctx.view.setFocus(FocusTarget::txtCustErrMB1);
}

} // namespace

SaveOutcome SaveCopyHandler(HandlerContext& ctx, const std::function<void()>& betweenLookUpAndWrite) {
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

        const bool newHandler = ctx.state.NewHandlerNumber == number;

        std::optional<Clash> clash;
        {
            // Look-up and write in one write transaction: two programs saving the same pair at
            // once still leave one row, and a number another window saved first is seen here.
            engine::Transaction transaction(db);
            // A server lets writers of other projects run meanwhile; those of this one, in any
            // spelling, wait here. The stored spelling is read only then, so that a first row that
            // another writer has just saved in another spelling is found.
            db.lockName(foldedProjectName(queries::boundProject(r.Project).toText()));
            const Variant project = storedProjectSpelling(db, r.Project);
            engine::Recordset rs = db.OpenRecordset(queries::pairRows(project, number));
            if (betweenLookUpAndWrite) {
                betweenLookUpAndWrite();
            }
            if (rs.AtBOF()) {
                rs.AddNew();
            } else if (const QString holder = procedureOf(rs);
                       newHandler && holder.compare(r.CustFunctionName, Qt::CaseInsensitive) != 0) {
                clash = Clash{holder, nextFreeNumber(db, project)};
            } else {
                rs.Edit();
            }
            if (!clash) {
                writeRow(rs, r, project, number);
                rs.Update();
                rs.Close();
                transaction.commit();
            }
        }
        if (clash) {
            // Asked only once the transaction and the connection have gone, so that nothing
            // waits on the answer.
            db.Close();
            resolveClash(ctx, number, *clash);
            return SaveOutcome::NumberTaken;
        }
        // The row is this window's own now: saving it again updates it.
        ctx.state.NewHandlerNumber.reset();

        std::optional<engine::Database> store(std::move(db));
        const QString snippet = handlerText(store, r);
        ctx.clipboard.Clear();
        ctx.clipboard.SetText(snippet);
        return SaveOutcome::Saved;
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::SaveCopyHandler, f.text());
    }
    return SaveOutcome::Failed;
}

} // namespace tw

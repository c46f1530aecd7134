#include "builder/SaveHandler.h"

#include "builder/HandlerText.h"
#include "builder/NumberBoxes.h"
#include "core/HandlerSnippet.h"
#include "core/ProjectWrite.h"
#include "store/CustomErrorQueries.h"
#include "store/NameRules.h"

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

/// Says what happened and, when the project has a number left, asks whether to save under the
/// next free one; true for Yes.
bool askForNextNumber(HandlerContext& ctx, std::int64_t number, const Clash& clash) {
    const CustErrRecord& r = ctx.record();
    const QString what = QStringLiteral("Error number %1 of project \"%2\" has meanwhile been saved for \"%3\". "
                                        "Your handler has not been saved.\n\n")
                             .arg(decimalText(number), queries::boundProject(r.Project).toText(), clash.holder);
    if (!clash.next) {
        ctx.boxes.MsgBox(what + noNumberLeftMessage(r.Project), style::Exclamation, kAppTitle);
        return false;
    }
    const QString question = QStringLiteral("Save it under the project's next free number instead? That is %1 now.")
                                 .arg(decimalText(*clash.next));
    return ctx.boxes.MsgBox(what + question, style::YesNo + style::Question, kAppTitle) == answer::Yes;
}

/// Saves the new handler under the number that is free while the project's lock is held, which may
/// be below the one offered when others saved meanwhile, so that an answer never clashes again.
/// The window then shows that number's texts, as StartNewHandler would, keeping the user's other
/// edits. False, with the user told, when the project has no number left.
bool saveUnderNextNumber(HandlerContext& ctx, engine::Database& db) {
    CustErrRecord& r = ctx.record();
    ProjectWrite write(db, r.Project);
    const std::optional<std::int64_t> next = write.nextFreeNumber();
    if (!next) {
        ctx.boxes.MsgBox(noNumberLeftMessage(r.Project), style::Exclamation, kAppTitle);
        return false;
    }
    r.CustErrNum = Variant(*next);
    ctx.state.NewHandlerNumber = *next;
    fillNumberBoxes(ctx, *next, [](auto&& step) { step(); });
    write.add(r, *next);
    write.commit();
    return true;
}

/// A name that would carry code into the handler or the store is refused before anything is written.
bool refuseControlCharacters(HandlerContext& ctx) {
    const CustErrRecord& r = ctx.record();
    const std::pair<QString, FocusTarget> names[] = {
        {nameRefusal(QStringLiteral("procedure"), r.CustFunctionName).value_or(QString()),
         FocusTarget::txtCustFunctionName},
        {nameRefusal(QStringLiteral("project"), queries::boundProject(r.Project).toText()).value_or(QString()),
         FocusTarget::cmbProject}};
    for (const auto& [refusal, focus] : names) {
        if (!refusal.isEmpty()) {
            ctx.boxes.MsgBox(refusal, style::MissingInput, kAppTitle);
            ctx.view.setFocus(focus);
            return true;
        }
    }
    return false;
}

} // namespace

SaveOutcome SaveCopyHandler(HandlerContext& ctx, const std::function<void()>& betweenLookUpAndWrite) {
    try {
        engine::Workspace& ws = ctx.state.store.DBEngine.Workspaces(0);
        engine::Database db = ws.OpenDatabase(ctx.state.store.DatabasePath);

        for (const Required& req : kRequired) {
            const bool empty = req.box ? ctx.view.text(*req.box).isEmpty() : projectBoxEmpty(ctx.view);
            if (empty) {
                ctx.boxes.MsgBox(kRequiredFieldsMessage, style::MissingInput, kAppTitle);
                ctx.view.setFocus(req.focus);
                return SaveOutcome::StoppedAtEmptyField;
            }
        }
        if (refuseControlCharacters(ctx)) {
            return SaveOutcome::StoppedAtEmptyField;
        }

        CustErrRecord& r = ctx.record();
        const std::int64_t number = r.CustErrNum.toInteger();

        const bool newHandler = ctx.state.NewHandlerNumber == number;

        std::optional<Clash> clash;
        {
            // Look-up and write in one write transaction under the project's lock: two programs
            // saving the same pair at once still leave one row, and a number another window or the
            // store tool saved first is seen here.
            ProjectWrite write(db, r.Project);
            engine::Recordset rs = write.rowsHolding(number);
            if (betweenLookUpAndWrite) {
                betweenLookUpAndWrite();
            }
            if (rs.AtBOF()) {
                rs.AddNew();
            } else if (const QString holder = procedureOf(rs);
                       newHandler && holder.compare(r.CustFunctionName, Qt::CaseInsensitive) != 0) {
                clash = Clash{holder, write.nextFreeNumber()};
            } else {
                rs.Edit();
            }
            if (!clash) {
                write.write(rs, r, number);
                rs.Close();
                write.commit();
            }
        }
        SaveOutcome saved = SaveOutcome::Saved;
        if (clash) {
            // Asked only once the transaction has gone, so that nothing waits on the answer.
            if (!askForNextNumber(ctx, number, *clash) || !saveUnderNextNumber(ctx, db)) {
                return SaveOutcome::NumberTaken;
            }
            saved = SaveOutcome::SavedUnderNextNumber;
        }
        // The row is this window's own now: saving it again updates it.
        ctx.state.NewHandlerNumber.reset();

        std::optional<engine::Database> store(std::move(db));
        vbext::CopiedHandler copied = copiedHandler(store, r, caretKindOf(ctx.state, r.CustFunctionName));
        const QString snippet = copied.text;
        ctx.clipboard.Clear();
        ctx.clipboard.SetText(snippet);
        ctx.state.SavedHandler = std::move(copied);
        if (saved == SaveOutcome::SavedUnderNextNumber) {
            ctx.state.HandlerSnippet = snippet;
            // The list then shows the row just saved beside the one that took the number.
            ctx.lists.setRecordListProject(r.Project);
            ctx.lists.refreshRecordList();
            ctx.view.setFocus(FocusTarget::txtCustErrMB1);
        }
        return saved;
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::SaveCopyHandler, f.text());
    }
    return SaveOutcome::Failed;
}

} // namespace tw

#include "builder/ProjectBox.h"

#include "builder/NewHandler.h"
#include "platform/Failure.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

#include <optional>

namespace tw {

namespace {

template <typename Step> void skipOnFailure(Step&& step) {
    try {
        step();
    } catch (const Failure&) {
        // The type-ahead stays silent: a key that cannot be completed is simply not completed.
    }
}

} // namespace

void ProjectBoxChanged(HandlerContext& ctx) {
    ctx.record().Project = Variant(ctx.view.projectText());
    ctx.record().CustFunctionName = ctx.view.text(Box::txtCustFunctionName);
}

void ProjectBoxFocusChanged(HandlerContext& ctx) {
    ctx.state.TypedPrefix.clear();
}

void applyRecordListFilter(HandlerContext& ctx) {
    ctx.lists.setRecordListProject(storedProjectSpelling(ctx.lists.recordListDatabase(), ctx.view.projectValue()));
    ctx.lists.refreshRecordList();
}

void ProjectBoxDoubleClick(HandlerContext& ctx) {
    ctx.view.showRecordList();
    if (!ctx.view.text(Box::txtCustFunctionName).isEmpty()) {
        return;
    }
    try {
        applyRecordListFilter(ctx);
    } catch (const Failure&) {
        // A list that cannot be refreshed here is left as it was, without a message.
    }
    ctx.view.setFocus(FocusTarget::txtCustFunctionName);
}

void ProjectBoxKeyPress(HandlerContext& ctx, int keyCode) {
    if (keyCode != keycode::Enter) {
        return;
    }
    try {
        ctx.state.TypedPrefix.clear();
        if (!ctx.view.text(Box::txtCustFunctionName).isEmpty()) {
            StartNewHandler(ctx);
        } else {
            applyRecordListFilter(ctx);
            ctx.view.setFocus(FocusTarget::txtCustFunctionName);
        }
        ctx.view.sendTab();
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::ProjectBoxEnter, f.text());
    }
}

void ProjectBoxKeyRelease(HandlerContext& ctx, int keyCode) {
    switch (keyCode) {
    case keycode::Shift:
    case keycode::Control:
    case keycode::Alt:
    case keycode::CapsLock:
        return;
    case keycode::Delete:
        ctx.state.TypedPrefix.clear();
        skipOnFailure([&] { ctx.view.setProjectText(QString()); });
        return;
    case keycode::Backspace:
        ctx.state.TypedPrefix.clear();
        return;
    case keycode::Tab:
        // Tab only moves the focus; it is never a key typed into the box.
        return;
    default:
        break;
    }

    QString& prefix = ctx.state.TypedPrefix;
    QString typed;
    skipOnFailure([&] { typed = ctx.view.projectSelectionValue(static_cast<int>(prefix.size())); });
    if (prefix.isEmpty() && typed.isEmpty()) {
        // An empty prefix matches every project: searching with it would replace the box's project
        // by the first one in the list.
        return;
    }
    prefix += typed;

    // A second cursor, so the list's own position does not move.
    std::optional<engine::Recordset> search;
    skipOnFailure([&] {
        const engine::Recordset* rows = ctx.lists.projectList();
        search = objectOf(rows).Clone();
    });
    skipOnFailure([&] { objectOf(search).FindFirst(QStringLiteral("Project"), prefix); });
    skipOnFailure([&] {
        if (objectOf(search).NoMatch()) {
            ctx.view.setProjectText(prefix);
        } else {
            ctx.view.setProjectSelectionValue(search->Field(QStringLiteral("Project")).toText(),
                                              static_cast<int>(prefix.size()));
        }
    });
}

} // namespace tw

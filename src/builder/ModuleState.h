#pragma once

#include "core/CustErrRecord.h"
#include "platform/ObjectModel.h"
#include "store/StoreState.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tw {

/// The add-in's module state: from process start to process end, outliving the main window.
struct ModuleState {
    StoreState store;
    tw::CustErrRecord CustErrRecord;
    QString HandlerSnippet;
    QString TypedPrefix;
    /// The number StartNewHandler last gave the window, until a save stores it, a record is loaded
    /// or deleted, or the window loads afresh: saving it must not take another procedure's row.
    std::optional<std::int64_t> NewHandlerNumber;
    /// The procedure the environment's caret was in when the window loaded; a new handler for it
    /// ends with the exit statement that leaves its kind.
    std::optional<vbext::CodeProcedure> CaretProcedure;
    /// What the last save put on the clipboard, as the environment is told of it.
    std::optional<vbext::CopiedHandler> SavedHandler;
};

/// The kind of the procedure the caret was in, when that is the procedure of this name; else empty.
inline QString caretKindOf(const ModuleState& state, const QString& procedure) {
    const auto& caret = state.CaretProcedure;
    return caret && caret->name.compare(procedure, Qt::CaseInsensitive) == 0 ? caret->kind : QString();
}

} // namespace tw

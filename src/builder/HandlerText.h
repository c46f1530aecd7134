#pragma once

#include "core/CustErrRecord.h"
#include "platform/Engine.h"
#include "platform/ObjectModel.h"

#include <QString>

#include <optional>

namespace tw {

/// The handler text the window puts on the clipboard for the record: the project's template
/// filled with the record's number, procedure, texts, style and exit statement when the store
/// keeps one, else BuildHandlerSnippet's text, byte for byte. Without a store (db empty) the
/// latter. Fails with EngineError when the store cannot be read, and with Failure for a kept
/// template that is refused or a record text that holds a control character.
QString handlerText(std::optional<engine::Database>& db, const CustErrRecord& record);

/// handlerText's text as the environment is told of it: for the record's procedure, and when the
/// project's template made it, with that template and what its tokens stood for, so that Insert
/// puts the lines where the template puts them. kind is the procedure's kind when known. Fails as
/// handlerText.
vbext::CopiedHandler copiedHandler(std::optional<engine::Database>& db, const CustErrRecord& record,
                                   const QString& kind);

} // namespace tw

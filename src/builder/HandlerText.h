#pragma once

#include "core/CustErrRecord.h"
#include "platform/Engine.h"

#include <QString>

#include <optional>

namespace tw {

/// The handler text the window puts on the clipboard for the record: the project's template
/// filled with the record's number, procedure, texts, style and exit statement when the store
/// keeps one, else BuildHandlerSnippet's text, byte for byte. Without a store (db empty) the
/// latter. Fails with EngineError when the store cannot be read, and with Failure for a kept
/// template that is refused or a record text that holds a control character.
QString handlerText(std::optional<engine::Database>& db, const CustErrRecord& record);

} // namespace tw

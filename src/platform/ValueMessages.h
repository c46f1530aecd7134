#pragma once

// What a refusal of a written value says, the same on every engine.
#include "platform/WrittenValues.h"

#include <QString>

namespace tw::engine {

/// A value for a field was outside the field's range; names the value when it was written.
QString rangeMessage(const QString& field, const WrittenValues& written);
/// A value for a field was not of the field's kind: a whole number, or else a text.
QString kindMessage(const QString& field, bool wholeNumber, const WrittenValues& written);

} // namespace tw::engine

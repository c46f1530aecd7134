#include "platform/CaseFolding.h"

namespace tw {

// Qt folds one character to one, which leaves "ß" apart from "ss"; the upper-casing between maps
// such characters to their several letters.
QString fullyCaseFolded(const QString& text) {
    return text.toCaseFolded().toUpper().toCaseFolded();
}

} // namespace tw

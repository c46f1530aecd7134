#pragma once

#include <QString>

namespace tw {

/// The system clipboard, as far as the program uses it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void Clear() = 0;
    /// Puts text on the clipboard as plain text. The text goes unchanged (CR stays CR).
    virtual void SetText(const QString& text) = 0;
};

} // namespace tw

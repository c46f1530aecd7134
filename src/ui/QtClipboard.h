#pragma once

#include "platform/Clipboard.h"

namespace tw {

/// The desktop's clipboard, plain text only.
class QtClipboard : public Clipboard {
public:
    void Clear() override;
    void SetText(const QString& text) override;
};

} // namespace tw

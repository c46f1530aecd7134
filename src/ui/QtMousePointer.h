#pragma once

#include "platform/MousePointer.h"

namespace tw {

/// The application's pointer: the hourglass as an override cursor while a long command runs.
class QtMousePointer : public MousePointer {
public:
    ~QtMousePointer() override;
    void setMousePointer(int value) override;

private:
    bool m_busy = false;
};

} // namespace tw

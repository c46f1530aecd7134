#pragma once

namespace tw {

/// The application's mouse pointer: 11 the hourglass, 0 the default.
class MousePointer {
public:
    virtual ~MousePointer() = default;
    virtual void setMousePointer(int value) = 0;
};

namespace pointer {
inline constexpr int Default = 0;
inline constexpr int Hourglass = 11;
} // namespace pointer

} // namespace tw

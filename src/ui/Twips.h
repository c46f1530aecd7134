#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cmath>

namespace tw {

/// One inch is 1440 twips; a screen with a logical DPI of 96 shows 15 twips per pixel.
inline constexpr int kTwipsPerInch = 1440;

/// Pixels for a length in twips along an axis of the given logical DPI, rounded to the nearest.
inline int twipsToPixels(int twips, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

/// A rectangle in twips turned into pixels. Edges are converted, not the size, so that controls
/// that touch in twips still touch in pixels.
inline QRect twipsToPixels(const QRect& twips, int dpiX, int dpiY) {
    const int left = twipsToPixels(twips.left(), dpiX);
    const int top = twipsToPixels(twips.top(), dpiY);
    const int right = twipsToPixels(twips.left() + twips.width(), dpiX);
    const int bottom = twipsToPixels(twips.top() + twips.height(), dpiY);
    return {QPoint(left, top), QSize(right - left, bottom - top)};
}

inline QSize twipsToPixels(const QSize& twips, int dpiX, int dpiY) {
    return {twipsToPixels(twips.width(), dpiX), twipsToPixels(twips.height(), dpiY)};
}

} // namespace tw

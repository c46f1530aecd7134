/*
 * Caps the width and height of the radio indicator; other metrics pass through from the base
 * style.
 */
#include "ui/OptionButtonStyle.h"

#include <algorithm>

namespace tw {

OptionButtonStyle::OptionButtonStyle(int indicatorSize) : m_indicatorSize(indicatorSize) {}

int OptionButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight) {
        // Under a limit of 13, a base of 16 gives 13 and one of 12 stays 12.
        return std::min(base, m_indicatorSize);
    }
    return base;
}

} // namespace tw

#pragma once

#include <QProxyStyle>

namespace tw {

/// The application's style with a round indicator no taller than the form's lowest option button,
/// so that no button's indicator is cut off at its foot or runs into the frame's bottom line.
class OptionButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    /// indicatorSize: the largest indicator, in pixels, that the lowest button holds.
    explicit OptionButtonStyle(int indicatorSize);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int m_indicatorSize;
};

} // namespace tw

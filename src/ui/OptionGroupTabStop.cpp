/*
 * Sets the focus policy of a frame's direct radio buttons from their checked state, at
 * construction and again on each toggle.
 */
#include "ui/OptionGroupTabStop.h"

#include <QGroupBox>
#include <QRadioButton>

namespace tw {

OptionGroupTabStop::OptionGroupTabStop(QGroupBox& frame) : QObject(&frame), m_frame(frame) {
    // The buttons must already be in the frame, as one added later is not connected here.
    const auto buttons = m_frame.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QRadioButton* button : buttons) {
        connect(button, &QRadioButton::toggled, this, &OptionGroupTabStop::update);
    }
    update();
}

void OptionGroupTabStop::update() {
    const auto buttons = m_frame.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QRadioButton* button : buttons) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

} // namespace tw

#pragma once

#include <QObject>

class QGroupBox;

namespace tw {

/// Makes an option group one stop of the Tab order: only the selected button takes the focus by
/// Tab; the others take it by a click or the arrow keys. Follows the selection as it changes.
class OptionGroupTabStop : public QObject {
    Q_OBJECT
public:
    explicit OptionGroupTabStop(QGroupBox& frame);

private:
    void update();

    QGroupBox& m_frame;
};

} // namespace tw

#pragma once

#include <QObject>

namespace tw {

/// Queues one Tab keystroke for receiver: it moves the focus on once the running handler has
/// returned, from wherever the focus is then.
void queueTabKeystroke(QObject& receiver);

/// Makes Enter act as Tab in the boxes it watches: the Enter key is discarded and one Tab
/// keystroke is queued for the box, so the focus moves on once the key handler has returned.
/// Every other key reaches the box unchanged.
class EnterAsTab : public QObject {
    Q_OBJECT
public:
    explicit EnterAsTab(QObject* parent);
    void watch(QObject& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tw

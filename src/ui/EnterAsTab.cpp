#include "ui/EnterAsTab.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

namespace tw {

void queueTabKeystroke(QObject& receiver) {
    auto tab = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::postEvent(&receiver, tab.release());
}

EnterAsTab::EnterAsTab(QObject* parent) : QObject(parent) {}

void EnterAsTab::watch(QObject& box) {
    box.installEventFilter(this);
}

bool EnterAsTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Queued, not a focus change: whatever the box does with the focus in the meantime wins.
            queueTabKeystroke(*watched);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tw

/*
 * Forwards clearing and text setting to the desktop's clipboard proper, not to the mouse selection
 * some platforms keep.
 */
#include "ui/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tw {

void QtClipboard::Clear() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void QtClipboard::SetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace tw

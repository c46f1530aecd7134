/*
 * Finds a typed word in a text editor and selects it there. Typing and Enter both lead to find,
 * and the editor's own cursor is the search position, so a click in the text changes where the
 * next search begins. Showing and hiding the bar also moves the focus between field and text.
 */
#include "ui/HelpViewerFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>

namespace tw {

namespace {

// Enter in the field finds the next match, Shift+Enter the previous one.
class FindField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Has to be set before the first Enter, since calling an empty function throws; the bar's
    // constructor does so.
    std::function<void(bool backward)> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            onEnter(event->modifiers().testFlag(Qt::ShiftModifier));
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

HelpViewerFindBar::HelpViewerFindBar(QTextEdit& text, QWidget* parent)
    : QWidget(parent), m_text(text), m_status(new QLabel(this)) {
    auto* field = new FindField(this);
    field->onEnter = [this](bool backward) { find(backward, false); };
    m_field = field;
    setObjectName(QStringLiteral("findBar"));
    m_field->setObjectName(QStringLiteral("findText"));
    m_status->setObjectName(QStringLiteral("findStatus"));
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    label->setBuddy(m_field);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_status);
    // Each letter typed searches again from where the current match begins, so the match grows.
    connect(m_field, &QLineEdit::textEdited, this, [this] { find(false, true); });
    // An explicit hide keeps the bar hidden when its parent is shown, until start is called.
    hide();
}

void HelpViewerFindBar::start() {
    // Shown first, because a hidden widget cannot take the focus.
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

// The word stays in the field, so the next start offers it again, selected.
void HelpViewerFindBar::stop() {
    hide();
    m_status->clear();
    m_text.setFocus(Qt::OtherFocusReason);
}

bool HelpViewerFindBar::hasFocusedField() const {
    return m_field->hasFocus();
}

void HelpViewerFindBar::find(bool backward, bool fromSelectionStart) {
    const QString word = m_field->text();
    if (word.isEmpty()) {
        m_status->clear();
        return;
    }
    if (fromSelectionStart) {
        QTextCursor cursor = m_text.textCursor();
        // Collapses the selection to its start. With "he" matched at 10 to 12, typing "l" looks
        // for "hel" from 10; from 12 it would miss the match being extended.
        cursor.setPosition(cursor.selectionStart());
        m_text.setTextCursor(cursor);
    }
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_text.find(word, flags);
    // Tries once more from the opposite end, which also finds a sole match again. If that fails
    // too, the cursor stays at that end with nothing selected.
    if (!found) {
        QTextCursor wrapped = m_text.textCursor();
        wrapped.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        m_text.setTextCursor(wrapped);
        found = m_text.find(word, flags);
    }
    m_status->setText(found ? QString() : QStringLiteral("Not found"));
}

} // namespace tw

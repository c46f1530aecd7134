/*
 * Lets the builder work the main window through boxes, option numbers and focus targets instead of
 * widgets. The constructor finds the widgets once by object name and keeps bare pointers, which
 * the other methods use without a null test, so the window has to outlive the view. One box,
 * txtCustErrMB1, is a multi-line editor and the rest are line edits, which is why each access to a
 * box tests for it first. The project box is an editable combo whose text and selection are
 * handled through its inner line edit.
 */
#include "ui/FrmMainView.h"

#include "platform/Failure.h"
#include "ui/EnterAsTab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>

namespace tw {

namespace {

// Searches the window's descendants at any depth. A missing name, or a widget of another type
// under that name, stops a debug build here rather than at the first use of the pointer.
template <typename T> T* child(QWidget* window, const QString& name) {
    T* w = window->findChild<T*>(name);
    Q_ASSERT_X(w, "FrmMainView", qPrintable(name));
    return w;
}

} // namespace

// The strings are lookup keys for the constructor, so each must equal the widget's object name
// exactly. With no default label, a compiler that checks enum switches can report a Box left out.
const char* boxName(Box box) {
    switch (box) {
    case Box::txtCustFunctionName:
        return "txtCustFunctionName";
    case Box::txtCustErrNum:
        return "txtCustErrNum";
    case Box::txtCustErrStmt:
        return "txtCustErrStmt";
    case Box::txtCustErrHandler:
        return "txtCustErrHandler";
    case Box::txtCustErrMB1:
        return "txtCustErrMB1";
    case Box::txtCustErrMB2:
        return "txtCustErrMB2";
    case Box::txtCustErrMB3:
        return "txtCustErrMB3";
    }
    return "";
}

FrmMainView::FrmMainView(QWidget* window) : m_window(window) {
    // Relies on Box running from 0 to 6 without gaps, since the number serves as both enum value
    // and array index. The slot of txtCustErrMB1 in m_lines stays null.
    for (int i = 0; i < 7; ++i) {
        const auto box = static_cast<Box>(i);
        if (box == Box::txtCustErrMB1) {
            m_message = child<QPlainTextEdit>(window, QString::fromLatin1(boxName(box)));
        } else {
            m_lines[i] = child<QLineEdit>(window, QString::fromLatin1(boxName(box)));
        }
    }
    m_project = child<QComboBox>(window, QStringLiteral("cmbProject"));
    // Counts from 1 so that Option1 lies in m_options[1]; slot 0 stays null.
    for (int n = 1; n <= kOptionCount; ++n) {
        m_options[n] = child<QRadioButton>(window, QStringLiteral("Option%1").arg(n));
    }
    m_grid1 = child<QTableView>(window, QStringLiteral("DBGrid1"));
    m_grid2 = child<QTableView>(window, QStringLiteral("DBGrid2"));
}

QWidget* FrmMainView::boxWidget(Box box) const {
    if (box == Box::txtCustErrMB1) {
        return m_message;
    }
    return m_lines[static_cast<int>(box)];
}

// The one range check for option numbers: selectOption and isOptionSelected go through it, so 0 or
// kOptionCount + 1 throws there too.
QRadioButton* FrmMainView::option(int optionNumber) const {
    if (optionNumber < 1 || optionNumber > kOptionCount) {
        throw RuntimeError(errc::InvalidProcedureCall);
    }
    return m_options[optionNumber];
}

QString FrmMainView::text(Box box) const {
    if (box == Box::txtCustErrMB1) {
        return m_message->toPlainText();
    }
    return m_lines[static_cast<int>(box)]->text();
}

void FrmMainView::setText(Box box, const QString& text) {
    if (box == Box::txtCustErrMB1) {
        // setPlainText signals even an unchanged text; a box whose text does not change runs nothing.
        if (m_message->toPlainText() != text) {
            m_message->setPlainText(text);
        }
        return;
    }
    // A line edit emits textChanged only when its text really differs, so no comparison is needed
    // here.
    m_lines[static_cast<int>(box)]->setText(text);
}

void FrmMainView::selectOption(int optionNumber) {
    option(optionNumber)->setChecked(true);
}

bool FrmMainView::isOptionSelected(int optionNumber) const {
    return option(optionNumber)->isChecked();
}

QString FrmMainView::projectText() const {
    return m_project->currentText();
}

void FrmMainView::setProjectText(const QString& text) {
    // Setting the same text again would still move the caret to the end and drop the selection.
    if (m_project->currentText() != text) {
        m_project->setEditText(text);
    }
}

Variant FrmMainView::projectValue() const {
    return Variant(m_project->currentText());
}

// Gives the text before the caret, or before the selection if there is one, less its first
// alreadyTyped characters. With "Alpha" in the box, "pha" selected and alreadyTyped 1, the caret
// counts as 2, left gives "Al" and the result is "l".
QString FrmMainView::projectSelectionValue(int alreadyTyped) const {
    const QLineEdit* edit = m_project->lineEdit();
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    return edit->text().left(caret).mid(alreadyTyped);
}

// Completes a name and selects the part not yet typed: "Alpha" with typedLength 2 selects 3
// characters from position 2. The selection comes last because changing the index or the text
// would discard it.
void FrmMainView::setProjectSelectionValue(const QString& name, int typedLength) {
    // MatchFixedString alone ignores case; the second flag keeps "alpha" from picking the item
    // "Alpha".
    const int index = m_project->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0 && index != m_project->currentIndex()) {
        m_project->setCurrentIndex(index);
    }
    // Still needed after the index is set: the name may not be in the list, or its item may
    // already be current while the edit holds other text.
    setProjectText(name);
    // A typedLength beyond the name is cut to its size, which leaves nothing selected.
    const int typed = std::min(typedLength, static_cast<int>(name.size()));
    m_project->lineEdit()->setSelection(typed, static_cast<int>(name.size()) - typed);
}

void FrmMainView::showRecordList() {
    m_grid2->setVisible(false);
    m_grid1->setVisible(true);
}

void FrmMainView::setFocus(FocusTarget target) {
    // Each case has to assign w, as it is dereferenced after the switch.
    QWidget* w = nullptr;
    switch (target) {
    case FocusTarget::txtCustFunctionName:
        w = boxWidget(Box::txtCustFunctionName);
        break;
    case FocusTarget::cmbProject:
        w = m_project;
        break;
    case FocusTarget::txtCustErrNum:
        w = boxWidget(Box::txtCustErrNum);
        break;
    case FocusTarget::txtCustErrStmt:
        w = boxWidget(Box::txtCustErrStmt);
        break;
    case FocusTarget::txtCustErrHandler:
        w = boxWidget(Box::txtCustErrHandler);
        break;
    case FocusTarget::txtCustErrMB1:
        w = boxWidget(Box::txtCustErrMB1);
        break;
    case FocusTarget::txtCustErrMB3:
        w = boxWidget(Box::txtCustErrMB3);
        break;
    }
    w->setFocus(Qt::OtherFocusReason);
}

void FrmMainView::sendTab() {
    // Posted to the window, it is handled after the running handler returns and moves the focus
    // on from wherever it is then.
    queueTabKeystroke(*m_window);
}

} // namespace tw

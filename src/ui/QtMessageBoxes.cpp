/*
 * Turns a packed buttons value into a modal box and the user's click back into an answer value.
 * decodeMsgBoxStyle splits the number into its fields without touching a widget; MsgBox builds the
 * box from them and notes which button stands for which answer, so that the click can be looked up
 * once exec returns.
 */
#include "ui/QtMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace tw {

namespace {

// Whatever is not listed, answer::OK included, becomes the Ok button.
QMessageBox::StandardButton standardButton(int answerValue) {
    switch (answerValue) {
    case answer::Cancel:
        return QMessageBox::Cancel;
    case answer::Abort:
        return QMessageBox::Abort;
    case answer::Retry:
        return QMessageBox::Retry;
    case answer::Ignore:
        return QMessageBox::Ignore;
    case answer::Yes:
        return QMessageBox::Yes;
    case answer::No:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

} // namespace

MsgBoxStyle decodeMsgBoxStyle(int buttons) {
    using namespace answer;
    MsgBoxStyle style;
    // Example: 292 is 256 + 32 + 4, which gives Yes and No, the question icon and index 1, so No
    // is the default.
    switch (buttons & 7) {
    case 1:
        style.answers = {OK, Cancel};
        style.escapeAnswer = Cancel;
        break;
    case 2:
        // No Cancel here: Escape stops, as Abort does.
        style.answers = {Abort, Retry, Ignore};
        style.escapeAnswer = Abort;
        break;
    case 3:
        style.answers = {Yes, No, Cancel};
        style.escapeAnswer = Cancel;
        break;
    case 4:
        style.answers = {Yes, No};
        style.escapeAnswer = No;
        break;
    case 5:
        style.answers = {Retry, Cancel};
        style.escapeAnswer = Cancel;
        break;
    default:
        style.answers = {OK};
        style.escapeAnswer = OK;
        break;
    }
    switch (buttons & 0x70) {
    case 16:
        style.icon = QMessageBox::Critical;
        break;
    case 32:
        style.icon = QMessageBox::Question;
        break;
    case 48:
        style.icon = QMessageBox::Warning;
        break;
    case 64:
        style.icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    // The two bits give 0 to 3, while a set has one to three buttons, hence the check: 256 with a
    // lone OK falls back to OK.
    const auto defaultIndex = static_cast<std::size_t>((buttons & 0x300) >> 8);
    style.defaultAnswer = defaultIndex < style.answers.size() ? style.answers[defaultIndex] : style.answers.front();
    style.systemModal = (buttons & 4096) != 0;
    return style;
}

int QtMessageBoxes::MsgBox(const QString& text, int buttons, const QString& title) {
    const MsgBoxStyle style = decodeMsgBoxStyle(buttons);
    // exec runs an event loop in which the owner may be destroyed; the QPointer then reads as null
    // and the activation below is left out.
    const QPointer<QWidget> owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    // Texts come from the user and the store: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(style.icon);
    box.setWindowModality(Qt::ApplicationModal);
    if (style.systemModal) {
        // Set before exec shows the box, since changing the flags of a visible window hides it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    std::map<const QAbstractButton*, int> answerOf;
    for (const int a : style.answers) {
        QPushButton* button = box.addButton(standardButton(a));
        answerOf[button] = a;
        if (a == style.defaultAnswer) {
            box.setDefaultButton(button);
        }
        if (a == style.escapeAnswer) {
            box.setEscapeButton(button);
        }
    }
    box.exec();
    // Without a window manager nobody gives the input focus back when a modal box goes.
    if (owner) {
        owner->activateWindow();
    }
    // When no button was clicked the look-up misses and the box counts as escaped.
    const auto found = answerOf.find(box.clickedButton());
    return found != answerOf.end() ? found->second : style.escapeAnswer;
}

} // namespace tw

/*
 * Drives the real main window as a user would, with clicks and keys, and reads its controls back.
 * A test may call makeStore first, then open(), which must come before any helper that looks up a
 * control. Work that the window queues runs only in the event loop, so steps that queue some end
 * with settle().
 */
#include "support/MainWindowTest.h"

#include "ui/MainWindowFactory.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

namespace tw::test {

void MainWindowTest::SetUp() {
    TempDirTest::SetUp();
    // Only names the path; no file is made here.
    m_store = path(QStringLiteral("Tallowin.mdb"));
}

void MainWindowTest::TearDown() {
    // The QPointer turns null if the window has already been deleted, and deleting null does
    // nothing. The window goes before the store it was opened on.
    delete m_window.data();
    m_storeOfKind.reset();
    TempDirTest::TearDown();
}

QString MainWindowTest::makeStore(StoreKind kind) {
    m_storeOfKind.emplace(kind, dir());
    m_store = m_storeOfKind->address();
    return m_store;
}

FrmMain* MainWindowTest::open() {
    m_window = createMainWindow(AppContext{m_state, m_boxes, m_clipboard});
    m_window->show();
    m_window->activateWindow();
    // An ASSERT macro needs a function returning void, so this one records the failure and carries
    // on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window));
    settle();
    return m_window;
}

FrmMainBehaviour& MainWindowTest::behaviour() const {
    return *m_window->findChild<FrmMainBehaviour*>();
}

QLineEdit* MainWindowTest::line(const char* name) const {
    return m_window->control<QLineEdit>(name);
}
QPlainTextEdit* MainWindowTest::message() const {
    return m_window->control<QPlainTextEdit>("txtCustErrMB1");
}
QComboBox* MainWindowTest::project() const {
    return m_window->control<QComboBox>("cmbProject");
}
QRadioButton* MainWindowTest::option(int n) const {
    return m_window->findChild<QRadioButton*>(QStringLiteral("Option%1").arg(n));
}
QTableView* MainWindowTest::grid(int n) const {
    return m_window->findChild<QTableView*>(QStringLiteral("DBGrid%1").arg(n));
}

QString MainWindowTest::boxText(const char* name) const {
    // The message is a QPlainTextEdit and would not be found as a QLineEdit, so it is read apart.
    if (QByteArray(name) == "txtCustErrMB1") {
        return message()->toPlainText();
    }
    return line(name)->text();
}

void MainWindowTest::clickOption(int n) {
    QRadioButton* b = option(n);
    // By default QTest clicks the centre of the widget, which can lie beyond a short caption,
    // where a radio button ignores the click.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
}

void MainWindowTest::typeInto(QWidget* w, const QString& text) {
    // Focus given with the Tab reason makes a line edit select its text, so the typed keys replace
    // it.
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w, text);
}

void MainWindowTest::pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(w, key, mods);
}

void MainWindowTest::enterProject(const QString& name) {
    project()->lineEdit()->setText(name);
    project()->setFocus();
    pressKey(project(), Qt::Key_Return);
    settle();
}

void MainWindowTest::settle() {
    // Posted events arrive in the order they were posted: once a marker posted now has arrived,
    // whatever was queued before it (the posted Tab, a window's deferred deletion) has run too.
    QObject marker;
    bool arrived = false;
    // The marker is also the context object: should the wait time out, its destruction drops the
    // pending call, which would otherwise write to a dead local.
    QMetaObject::invokeMethod(
        &marker, [&arrived] { arrived = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&arrived] { return arrived; })) << "the queued events did not run";
}

QWidget* MainWindowTest::focused() const {
    return QApplication::focusWidget();
}

int MainWindowTest::selectedOption(int frame) const {
    auto* box = m_window->findChild<QGroupBox*>(QStringLiteral("Frame%1").arg(frame));
    for (QRadioButton* b : box->findChildren<QRadioButton*>()) {
        if (b->isChecked()) {
            // The name starts with "Option", six characters, so "Option12" gives 12.
            return b->objectName().mid(6).toInt();
        }
    }
    return 0;
}

QString MainWindowTest::clipboardText() const {
    return QGuiApplication::clipboard()->text();
}
void MainWindowTest::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void MainWindowTest::trigger(const char* actionName) {
    QAction* a = m_window->action(actionName);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_NE(a, nullptr) << actionName;
    ASSERT_TRUE(a->isEnabled()) << actionName;
    a->trigger();
}

} // namespace tw::test

#pragma once

#include "support/FakeSeams.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"
#include "ui/FrmMain.h"
#include "ui/FrmMainBehaviour.h"
#include "ui/QtClipboard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>

#include <optional>

namespace tw::test {

/// Opens the real main window (with its behaviour) over a real store in the test's directory,
/// the real clipboard and a scripted message seam.
class MainWindowTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Opens the window, shown and active; the load has run.
    FrmMain* open();
    FrmMain* window() const { return m_window; }
    FrmMainBehaviour& behaviour() const;
    HandlerContext& ctx() const { return behaviour().handlerContext(); }
    CustErrRecord& record() { return m_state.CustErrRecord; }

    using TempDirTest::makeStore;
    /// An empty store of that kind, the one the window finds, kept until the case ends; m_store is
    /// then its path or address.
    QString makeStore(StoreKind kind);

    QLineEdit* line(const char* name) const;
    QPlainTextEdit* message() const;
    QComboBox* project() const;
    QRadioButton* option(int n) const;
    QTableView* grid(int n) const;
    QString boxText(const char* name) const;

    /// Clicks an option button on its caption, where a user clicks.
    void clickOption(int n);
    /// Types into a control as the user does (focus, then key by key).
    void typeInto(QWidget* w, const QString& text);
    void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    /// Waits until every event queued so far (the posted Tab, a closed window's deletion) has run.
    void settle();
    QWidget* focused() const;
    /// Types a name in the project box and presses Enter there, then waits for what that queued.
    void enterProject(const QString& name);
    /// The number of the selected button of a frame's group, 0 when none.
    int selectedOption(int frame) const;
    QString clipboardText() const;
    void setClipboardText(const QString& text);
    /// Clicks a menu command, checking it exists and is enabled.
    void trigger(const char* actionName);

    ModuleState m_state;
    ScriptedBoxes m_boxes;
    QtClipboard m_clipboard;
    QString m_store;

private:
    QPointer<FrmMain> m_window;
    std::optional<StoreOfKind> m_storeOfKind;
};

} // namespace tw::test

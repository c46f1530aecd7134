#pragma once

#include "platform/MessageBoxes.h"
#include "platform/ObjectModel.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tw::host {

inline const QString kHostTitle = QStringLiteral("Stand-in Development Environment");

/// A line that an add-in put into the Add-Ins menu: a QAction whose triggers reach the sinks
/// connected to it.
class HostMenuLine : public vbext::MenuLine {
public:
    explicit HostMenuLine(QAction* action, MessageBoxes& boxes, std::shared_ptr<std::int32_t> lastId);
    ~HostMenuLine() override;
    HostMenuLine(const HostMenuLine&) = delete;
    HostMenuLine& operator=(const HostMenuLine&) = delete;

    QString caption() const override;
    std::int32_t ConnectEvents(std::shared_ptr<vbext::MenuEventSink> sink) override;
    void DisconnectEvents(std::int32_t connectionId) override;

    QAction* action() const { return m_action; }

private:
    QPointer<QAction> m_action;
    MessageBoxes& m_boxes;
    std::shared_ptr<std::int32_t> m_lastId;
    std::map<std::int32_t, QMetaObject::Connection> m_connections;
};

/// The Add-Ins menu as an add-in sees it: lines are added at its foot.
class HostAddInMenu : public vbext::SubMenu, public vbext::MenuItemCollection {
public:
    explicit HostAddInMenu(QMenu* menu, MessageBoxes& boxes);

    vbext::MenuItemCollection& MenuItems() override { return *this; }
    std::shared_ptr<vbext::MenuLine> Add(const QString& caption) override;
    void Remove(const std::shared_ptr<vbext::MenuLine>& line) override;

private:
    QPointer<QMenu> m_menu;
    MessageBoxes& m_boxes;
    // Connection IDs are unique across every line of the menu.
    std::shared_ptr<std::int32_t> m_lastId = std::make_shared<std::int32_t>(0);
};

/// What the host's editor tells the object model about the code the user works on.
class CodeContextSource {
public:
    virtual ~CodeContextSource() = default;
    virtual QString activeFile() const = 0;
    virtual std::optional<vbext::CodeProcedure> procedureAtCaret() const = 0;
    virtual QString projectName() const = 0;
    virtual void handlerCopied(const vbext::CopiedHandler& handler) = 0;
};

/// The environment's application object handed to ConnectAddIn.
class HostApplication : public vbext::Application {
public:
    explicit HostApplication(QMenu* addInsMenu, MessageBoxes& boxes, CodeContextSource* code = nullptr)
        : m_addInMenu(addInsMenu, boxes), m_code(code) {}
    vbext::SubMenu& AddInMenu() override { return m_addInMenu; }
    QString ActiveCodePaneFile() const override { return m_code ? m_code->activeFile() : QString(); }
    std::optional<vbext::CodeProcedure> ProcedureAtCaret() const override {
        return m_code ? m_code->procedureAtCaret() : std::nullopt;
    }
    QString ProjectName() const override { return m_code ? m_code->projectName() : QString(); }
    void HandlerCopied(const vbext::CopiedHandler& handler) override {
        if (m_code) {
            m_code->handlerCopied(handler);
        }
    }
    /// An add-in may keep the object after the editor is gone; it then answers no context.
    void detachCode() { m_code = nullptr; }

private:
    HostAddInMenu m_addInMenu;
    CodeContextSource* m_code;
};

} // namespace tw::host

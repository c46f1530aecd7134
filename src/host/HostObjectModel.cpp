/*
 * Gives add-ins a menu they can extend and whose clicks they can receive. HostAddInMenu::Add
 * creates an action and wraps it in a HostMenuLine, whose ConnectEvents ties a sink to the
 * action's trigger. The menu and its lines share one counter for connection IDs, and hold the Qt
 * objects by guarded pointers that become null when those are deleted.
 */
#include "host/HostObjectModel.h"

#include "platform/Failure.h"

#include <exception>

namespace tw::host {

HostMenuLine::HostMenuLine(QAction* action, MessageBoxes& boxes, std::shared_ptr<std::int32_t> lastId)
    : m_action(action), m_boxes(boxes), m_lastId(std::move(lastId)) {}

HostMenuLine::~HostMenuLine() {
    // The action can outlive this line, so its connections are cut here; otherwise the sinks would
    // still be called.
    for (const auto& [id, connection] : m_connections) {
        QObject::disconnect(connection);
    }
}

QString HostMenuLine::caption() const {
    return m_action ? m_action->text() : QString();
}

std::int32_t HostMenuLine::ConnectEvents(std::shared_ptr<vbext::MenuEventSink> sink) {
    if (!sink) {
        throw RuntimeError(errc::ObjectVariableNotSet);
    }
    if (!m_action) {
        throw Failure(QStringLiteral("The menu line is no longer in the menu"));
    }
    // The handler captures this pointer and not the line itself, so the message boxes must outlive
    // the connection.
    MessageBoxes* boxes = &m_boxes;
    // The connection keeps the sink alive, as a connected event sink is held by its source.
    auto connection = QObject::connect(m_action, &QAction::triggered, m_action, [sink, boxes] {
        // An add-in's failure must not unwind through the event loop.
        try {
            sink->AfterClick();
        } catch (const Failure& f) {
            boxes->MsgBox(f.text(), style::Critical, kHostTitle);
        } catch (const std::exception& e) {
            boxes->MsgBox(QString::fromLocal8Bit(e.what()), style::Critical, kHostTitle);
        }
    });
    // Counts up from 0 across the menu: if two lines connect in turn they get 1 and 2, and the
    // first line refuses to disconnect 2.
    const std::int32_t id = ++*m_lastId;
    m_connections.emplace(id, connection);
    return id;
}

void HostMenuLine::DisconnectEvents(std::int32_t connectionId) {
    const auto it = m_connections.find(connectionId);
    if (it == m_connections.end()) {
        throw Failure(QStringLiteral("No event connection with ID %1 on this menu line").arg(connectionId));
    }
    QObject::disconnect(it->second);
    m_connections.erase(it);
}

HostAddInMenu::HostAddInMenu(QMenu* menu, MessageBoxes& boxes) : m_menu(menu), m_boxes(boxes) {}

std::shared_ptr<vbext::MenuLine> HostAddInMenu::Add(const QString& caption) {
    if (!m_menu) {
        throw Failure(QStringLiteral("The Add-Ins menu is no longer there"));
    }
    QAction* action = m_menu->addAction(caption);
    return std::make_shared<HostMenuLine>(action, m_boxes, m_lastId);
}

void HostAddInMenu::Remove(const std::shared_ptr<vbext::MenuLine>& line) {
    // Gives null for an empty pointer or another kind of line, which is then refused below.
    const auto* mine = dynamic_cast<const HostMenuLine*>(line.get());
    QAction* action = mine ? mine->action() : nullptr;
    // Also refuses a second removal, when the action is out of the menu but not yet deleted.
    if (!m_menu || !action || !m_menu->actions().contains(action)) {
        throw Failure(QStringLiteral("The menu line is not in the Add-Ins menu"));
    }
    m_menu->removeAction(action);
    // Later, because the removal may run inside one of the action's own handlers.
    action->deleteLater();
}

} // namespace tw::host

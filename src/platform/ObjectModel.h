#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// The development environment's extensibility objects, as far as an add-in uses them.
// The host implements them; an add-in sees only these interfaces.
namespace tw::vbext {

/// Receives the clicks of a menu line.
class MenuEventSink {
public:
    virtual ~MenuEventSink() = default;
    virtual void AfterClick() = 0;
};

class MenuLine {
public:
    virtual ~MenuLine() = default;
    virtual QString caption() const = 0;
    /// From now on each click on the line calls sink->AfterClick(). Returns the connection ID.
    virtual std::int32_t ConnectEvents(std::shared_ptr<MenuEventSink> sink) = 0;
    /// Clicks no longer reach the sink of that connection. Fails for an unknown ID.
    virtual void DisconnectEvents(std::int32_t connectionId) = 0;
};

class MenuItemCollection {
public:
    virtual ~MenuItemCollection() = default;
    /// Adds a line at the foot of the menu. Fails with a Failure when the line cannot be added.
    virtual std::shared_ptr<MenuLine> Add(const QString& caption) = 0;
    /// Removes the line from the menu. Fails for a line that is not in the menu.
    virtual void Remove(const std::shared_ptr<MenuLine>& line) = 0;
};

class SubMenu {
public:
    virtual ~SubMenu() = default;
    virtual MenuItemCollection& MenuItems() = 0;
};

class Application {
public:
    virtual ~Application() = default;
    virtual SubMenu& AddInMenu() = 0;
};

/// What the environment calls on an add-in object created by its ProgID.
class AddIn {
public:
    virtual ~AddIn() = default;
    virtual void ConnectAddIn(std::shared_ptr<Application> vbInstance) = 0;
    /// Mode is not consulted. A failure goes back to the caller.
    virtual void DisconnectAddIn(std::int16_t& mode) = 0;
};

} // namespace tw::vbext

#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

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

/// A procedure of the active code pane, as the environment names it.
struct CodeProcedure {
    /// "Sub", "Function", "Property Get", "Property Let" or "Property Set".
    QString kind;
    QString name;
};

/// The project's template a copied handler was made from, and what its tokens stood for; the module
/// is the one the handler goes into.
struct CopiedTemplate {
    QString text;
    std::int64_t number = 0;
    QString project;
    /// Sub, Function or Property.
    QString kind;
    QString exit;
    QString message;
    QString title;
    std::int64_t style = 0;
};

/// A handler the add-in stored and put on the clipboard: its text and the procedure its row names.
struct CopiedHandler {
    QString procedure;
    QString text;
    /// The procedure's kind ("Property Let") when the add-in knows it, else empty.
    QString kind;
    /// Set when the text is a template's handler, whose lines go where the template puts them.
    std::optional<CopiedTemplate> shape;
};

class Application {
public:
    virtual ~Application() = default;
    virtual SubMenu& AddInMenu() = 0;
    // What an add-in may ask about the user's code. An environment without code panes answers none.
    /// The file shown in the active code pane; empty when none, or when its text has no file yet.
    virtual QString ActiveCodePaneFile() const { return {}; }
    /// The procedure the caret of the active code pane is in; nullopt when it is in none.
    virtual std::optional<CodeProcedure> ProcedureAtCaret() const { return std::nullopt; }
    /// The name of the open project; empty when no project is open.
    virtual QString ProjectName() const { return {}; }
    /// The add-in has stored a handler's row and put its text on the clipboard, so that inserting
    /// that text can go into the row's procedure. An environment that inserts nothing ignores it.
    virtual void HandlerCopied(const CopiedHandler& /*handler*/) {}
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

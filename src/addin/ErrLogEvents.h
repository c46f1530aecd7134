#pragma once

#include "addin/AddinModule.h"
#include "platform/ObjectModel.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tw {

/// The add-in class the environment creates by its ProgID. The connected object puts the line
/// "Trapwise" into the Add-Ins menu; the line's clicks go to a second object, its MenuHandler,
/// whose AfterClick shows the main window.
class ErrLogEvents : public vbext::AddIn, public vbext::MenuEventSink {
public:
    explicit ErrLogEvents(std::shared_ptr<AddinModule> module);

    void AfterClick() override;
    /// Each step is trapped on its own: a failure shows "Possible Failure during OLE
    /// registration." with its text, and the next step still runs.
    void ConnectAddIn(std::shared_ptr<vbext::Application> VBInstance) override;
    /// Not trapped: a failure ends the call and goes back to the caller.
    void DisconnectAddIn(std::int16_t& Mode) override;

private:
    void trapped(const std::function<void()>& step);

    std::shared_ptr<AddinModule> m_module;
    std::shared_ptr<vbext::Application> HostInstance;
    std::shared_ptr<vbext::MenuLine> AddInMenuLine;
    std::shared_ptr<ErrLogEvents> MenuHandler;
    std::int32_t MenuConnectID = 0;
};

} // namespace tw

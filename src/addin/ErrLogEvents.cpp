/*
 * Puts the add-in's line into the environment's menu and takes it out again. Connecting keeps the
 * host, adds the line and attaches a second ErrLogEvents to its clicks, which opens the window
 * through the shared module. Disconnecting uses the menu line and connection number that
 * connecting stored, so it has to come after.
 */
#include "addin/ErrLogEvents.h"

#include "platform/Failure.h"

#include <exception>

namespace tw {

namespace {
const QString kMenuCaption = QStringLiteral("Trapwise");
const QString kRegistrationFailure = QStringLiteral("Possible Failure during OLE registration.");

} // namespace

ErrLogEvents::ErrLogEvents(std::shared_ptr<AddinModule> module) : m_module(std::move(module)) {}

void ErrLogEvents::trapped(const std::function<void()>& step) {
    QString text;
    try {
        step();
        return;
    } catch (const Failure& f) {
        text = f.text();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    }
    m_module->boxes.MsgBox(kRegistrationFailure + text, style::OKOnly, kAppTitle);
}

void ErrLogEvents::AfterClick() {
    m_module->opener.show();
}

void ErrLogEvents::ConnectAddIn(std::shared_ptr<vbext::Application> VBInstance) {
    trapped([&] {
        HostInstance = VBInstance;
        // The module holds the host only weakly; HostInstance is the owning reference.
        m_module->host = VBInstance;
    });
    trapped([&] { AddInMenuLine = objectOf(VBInstance).AddInMenu().MenuItems().Add(kMenuCaption); });
    trapped([&] {
        // A repeated connect reuses the handler made the first time.
        if (!MenuHandler) {
            MenuHandler = std::make_shared<ErrLogEvents>(m_module);
        }
        MenuConnectID = objectOf(AddInMenuLine).ConnectEvents(MenuHandler);
    });
}

void ErrLogEvents::DisconnectAddIn(std::int16_t& /*Mode*/) {
    objectOf(AddInMenuLine).DisconnectEvents(MenuConnectID);
    objectOf(HostInstance).AddInMenu().MenuItems().Remove(AddInMenuLine);
}

} // namespace tw

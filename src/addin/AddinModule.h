#pragma once

#include "builder/ModuleState.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"
#include "platform/ObjectModel.h"
#include "ui/MainWindowOpener.h"

#include <memory>

namespace tw {

/// The add-in's module: its state and seams, shared by every ErrLogEvents object of the process.
struct AddinModule {
    explicit AddinModule(MessageBoxes& boxesIn, Clipboard& clipboardIn)
        : boxes(boxesIn), clipboard(clipboardIn),
          opener(AppContext{state, boxes, clipboard, [this] { return host.lock(); }}) {}
    AddinModule(const AddinModule&) = delete;
    AddinModule& operator=(const AddinModule&) = delete;

    ModuleState state;
    MessageBoxes& boxes;
    Clipboard& clipboard;
    /// The environment of the last ConnectAddIn; the window that a menu click opens asks it.
    std::weak_ptr<vbext::Application> host;
    MainWindowOpener opener;
};

} // namespace tw

#pragma once

#include "builder/ModuleState.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"
#include "ui/MainWindowOpener.h"

namespace tw {

/// The add-in's module: its state and seams, shared by every ErrLogEvents object of the process.
struct AddinModule {
    explicit AddinModule(MessageBoxes& boxesIn, Clipboard& clipboardIn)
        : boxes(boxesIn), clipboard(clipboardIn), opener(AppContext{state, boxes, clipboard}) {}
    AddinModule(const AddinModule&) = delete;
    AddinModule& operator=(const AddinModule&) = delete;

    ModuleState state;
    MessageBoxes& boxes;
    Clipboard& clipboard;
    MainWindowOpener opener;
};

} // namespace tw

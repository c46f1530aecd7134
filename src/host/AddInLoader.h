#pragma once

#include "platform/ClassRegistry.h"
#include "platform/MessageBoxes.h"
#include "platform/ObjectModel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tw::host {

/// DisconnectAddIn modes, as the environment passes them.
inline constexpr std::int16_t kModeHostShutdown = 0;
inline constexpr std::int16_t kModeUserClosed = 1;

/// Loads add-ins by ProgID into the environment and unloads them again. Every problem is told
/// to the user in a message box; nothing propagates to the caller.
class AddInLoader {
public:
    explicit AddInLoader(const ClassRegistry& registry, MessageBoxes& boxes,
                         std::shared_ptr<vbext::Application> application);
    ~AddInLoader();
    AddInLoader(const AddInLoader&) = delete;
    AddInLoader& operator=(const AddInLoader&) = delete;

    /// Runs the add-in's start-up, creates its object and connects it. Returns whether the
    /// add-in is loaded afterwards.
    bool load(const QString& progId);
    /// Disconnects and releases the add-in; an error of DisconnectAddIn is shown.
    void unload(const QString& progId, std::int16_t mode);
    void unloadAll(std::int16_t mode);
    bool isLoaded(const QString& progId) const;

private:
    const ClassRegistry& m_registry;
    MessageBoxes& m_boxes;
    std::shared_ptr<vbext::Application> m_application;
    std::vector<std::pair<QString, std::shared_ptr<vbext::AddIn>>> m_loaded;
};

} // namespace tw::host

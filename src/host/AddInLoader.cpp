/*
 * Keeps the list of connected add-ins and shields the host from their failures. load looks the
 * ProgID up in the registry, runs the start-up, creates the object and connects it, and records it
 * only once all of that has succeeded. unload takes the entry off the list first and then
 * disconnects it. Calls into add-in code go through failureOf, which turns exceptions into text
 * for a message box.
 */
#include "host/AddInLoader.h"

#include "host/HostObjectModel.h"
#include "platform/Failure.h"

#include <algorithm>
#include <exception>

namespace tw::host {

namespace {
constexpr int kExclamation = 48;

/// Runs a call into an add-in; its failure text, or an empty text on success.
template <typename Call> QString failureOf(Call&& call) {
    try {
        call();
    } catch (const Failure& f) {
        // An empty result means success to the callers, so a failure without text is given one.
        return f.text().isEmpty() ? QStringLiteral("Unknown error") : f.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}
} // namespace

AddInLoader::AddInLoader(const ClassRegistry& registry, MessageBoxes& boxes,
                         std::shared_ptr<vbext::Application> application)
    : m_registry(registry), m_boxes(boxes), m_application(std::move(application)) {}

AddInLoader::~AddInLoader() {
    // Runs while the members still exist, since unloading uses both m_loaded and m_boxes.
    unloadAll(kModeHostShutdown);
}

bool AddInLoader::isLoaded(const QString& progId) const {
    return std::any_of(m_loaded.begin(), m_loaded.end(),
                       [&](const auto& entry) { return entry.first.compare(progId, Qt::CaseInsensitive) == 0; });
}

bool AddInLoader::load(const QString& progId) {
    // Loading twice is harmless: the second call neither connects again nor shows a message.
    if (isLoaded(progId)) {
        return true;
    }
    const AddInClass* entry = m_registry.find(progId);
    if (!entry) {
        m_boxes.MsgBox(
            QStringLiteral("The add-in \"%1\" could not be loaded: no installed program provides it.").arg(progId),
            kExclamation, kHostTitle);
        return false;
    }
    std::shared_ptr<vbext::AddIn> object;
    QString error = failureOf([&] {
        if (entry->startup) {
            entry->startup();
        }
        object = entry->create ? entry->create() : nullptr;
        if (!object) {
            throw Failure(QStringLiteral("The add-in's object could not be created"));
        }
        object->ConnectAddIn(m_application);
    });
    if (!error.isEmpty()) {
        m_boxes.MsgBox(QStringLiteral("The add-in \"%1\" could not be loaded: %2").arg(progId, error), kExclamation,
                       kHostTitle);
        // The object is released here without DisconnectAddIn, as it was never recorded as loaded.
        return false;
    }
    m_loaded.emplace_back(progId, std::move(object));
    return true;
}

void AddInLoader::unload(const QString& progId, std::int16_t mode) {
    const auto it = std::find_if(m_loaded.begin(), m_loaded.end(), [&](const auto& entry) {
        return entry.first.compare(progId, Qt::CaseInsensitive) == 0;
    });
    if (it == m_loaded.end()) {
        return;
    }
    // Released whatever DisconnectAddIn does, as the environment lets go of it either way.
    const auto [name, object] = std::move(*it);
    // Erased before the call below, so isLoaded already answers false while the add-in
    // disconnects. When unloadAll calls, progId refers to the string inside this entry and must
    // not be used from here on; the message uses name instead.
    m_loaded.erase(it);
    std::int16_t passedMode = mode;
    const QString error = failureOf([&] { object->DisconnectAddIn(passedMode); });
    if (!error.isEmpty()) {
        m_boxes.MsgBox(QStringLiteral("The add-in \"%1\" reported an error when it was unloaded: %2").arg(name, error),
                       kExclamation, kHostTitle);
    }
}

void AddInLoader::unloadAll(std::int16_t mode) {
    while (!m_loaded.empty()) {
        // Takes the last entry each time, so add-ins are unloaded in the reverse of the order they
        // were loaded.
        unload(m_loaded.back().first, mode);
    }
}

} // namespace tw::host

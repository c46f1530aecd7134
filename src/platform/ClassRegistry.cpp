/*
 * Keeps add-in classes in a list with one entry per ProgID: add() overwrites a matching entry, so
 * find() can stop at the first match.
 */
#include "platform/ClassRegistry.h"

namespace tw {

void ClassRegistry::add(AddInClass entry) {
    for (auto& c : m_classes) {
        if (c.progId.compare(entry.progId, Qt::CaseInsensitive) == 0) {
            c = std::move(entry);
            return;
        }
    }
    m_classes.push_back(std::move(entry));
}

const AddInClass* ClassRegistry::find(const QString& progId) const {
    for (const auto& c : m_classes) {
        if (c.progId.compare(progId, Qt::CaseInsensitive) == 0) {
            // This points into the vector, so a later add() can invalidate it.
            return &c;
        }
    }
    return nullptr;
}

} // namespace tw

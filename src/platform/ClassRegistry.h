#pragma once

#include "platform/ObjectModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tw {

/// One creatable add-in class: the start-up of its program and the factory of its object.
struct AddInClass {
    QString progId;
    std::function<void()> startup;
    std::function<std::shared_ptr<vbext::AddIn>()> create;
};

/// ProgID -> class, the stand-in for the system's class registration. ProgIDs match without
/// regard to letter case.
class ClassRegistry {
public:
    void add(AddInClass entry);
    /// nullptr when no add-in provides the ProgID.
    const AddInClass* find(const QString& progId) const;

private:
    std::vector<AddInClass> m_classes;
};

} // namespace tw

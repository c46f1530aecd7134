#pragma once

#include <QString>

#include <vector>

namespace tw::host {

inline const QString kVbIni = QStringLiteral("VB.INI");
inline const QString kAddInsSection = QStringLiteral("Add-Ins32");

/// One entry of the Add-Ins32 section: a ProgID and whether it is to be loaded (value "1").
struct AddInEntry {
    QString progId;
    bool ticked = false;
};

/// Every entry of the section, in file order; none when the file or the section is missing.
std::vector<AddInEntry> readAddInEntries();

/// Writes "1" or "0" for the ProgID. Returns false when the file could not be written.
bool writeAddInTick(const QString& progId, bool ticked);

} // namespace tw::host

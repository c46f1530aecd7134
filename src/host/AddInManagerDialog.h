#pragma once

#include "host/AddInEntries.h"

#include <QDialog>

#include <vector>

class QListWidget;

namespace tw::host {

/// Lists the add-ins of VB.INI with a tick each; the caller applies the ticks on acceptance.
class AddInManagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddInManagerDialog(const std::vector<AddInEntry>& entries, QWidget* parent = nullptr);
    /// The entries with the ticks as they stand in the dialog.
    std::vector<AddInEntry> entries() const;

private:
    QListWidget* m_list;
};

} // namespace tw::host

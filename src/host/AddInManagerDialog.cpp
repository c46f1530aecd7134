/*
 * Shows add-in entries as a list of check boxes and reads them back from the same list. The list
 * widget holds the only copy of the state: the constructor fills it and entries() rebuilds the
 * values from it, so nothing is stored until a caller asks.
 */
#include "host/AddInManagerDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace tw::host {

AddInManagerDialog::AddInManagerDialog(const std::vector<AddInEntry>& entries, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("addInManager"));
    setWindowTitle(QStringLiteral("Add-In Manager"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Available Add-Ins:"), this);
    // Makes the label's shortcut, Alt+A, move the focus to the list.
    label->setBuddy(m_list);
    layout->addWidget(label);
    m_list->setObjectName(QStringLiteral("addInList"));
    for (const auto& entry : entries) {
        auto* item = new QListWidgetItem(entry.progId, m_list);
        // Without the editable flag the user can change the tick but not the text, which entries()
        // returns as the ProgID.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.ticked ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<AddInEntry> AddInManagerDialog::entries() const {
    std::vector<AddInEntry> result;
    // Rows are read from top to bottom, which is the order the constructor was given.
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        result.push_back({item->text(), item->checkState() == Qt::Checked});
    }
    return result;
}

} // namespace tw::host

#pragma once

#include "platform/MessageBoxes.h"
#include "platform/MousePointer.h"
#include "store/StoreState.h"

#include <QString>

namespace tw {

inline const QString kVBErrorCodeField = QStringLiteral("VBErrorCode");
inline const QString kVBErrorTextField = QStringLiteral("VBErrorText");
inline const QString kConfirmDeleteVBErrorsMessage =
    QStringLiteral("Are you sure you want to delete all Visual Basic Error codes in the Database ?");

/// The parts of the main window that the catalogue commands drive.
class CatalogueView {
public:
    virtual ~CatalogueView() = default;
    virtual void setGaugeVisible(bool visible) = 0;
    /// Sets the gauge's value and repaints it at once.
    virtual void setGaugeValue(int value) = 0;
    /// Hides the record list and shows the catalogue grid.
    virtual void showCatalogue() = 0;
    /// Reads the catalogue grid's rows again; fails as the store fails, keeping the rows shown.
    virtual void refreshCatalogue() = 0;
};

struct CatalogueContext {
    StoreState& store;
    CatalogueView& view;
    MessageBoxes& boxes;
    MousePointer& mouse;
};

/// Rebuilds "VB Error Codes" from the run time's texts for every code 1 to 32767 that has a text of
/// its own, then shows it. Every failing step is reported under 32763 and the next one runs.
void GetVBErrors(CatalogueContext& ctx);

/// After confirmation, deletes every row of "VB Error Codes". A failure is reported under 32765.
void DeleteVBErrors(CatalogueContext& ctx);

} // namespace tw

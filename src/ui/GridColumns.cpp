#include "ui/GridColumns.h"

#include "catalogue/VBErrorCatalogue.h"

namespace tw {

std::vector<GridColumn> recordListColumns() {
    return {
        {QStringLiteral("Error#"), QStringLiteral("CustErrNum"), 570, Qt::AlignRight},
        {QStringLiteral("Function/Sub"), QStringLiteral("CustFunctionName"), 1395, Qt::AlignLeft},
        {QStringLiteral("Error Statement"), QStringLiteral("CustErrStmt"), 1545, Qt::AlignLeft},
        {QStringLiteral("Handler"), QStringLiteral("CustErrHandler"), 1320, Qt::AlignLeft},
        {QStringLiteral("Message Box Message"), QStringLiteral("CustErrMB1"), 2295, Qt::AlignLeft},
        {QStringLiteral("Type"), QStringLiteral("CustErrMB2"), 420, Qt::AlignRight},
        {QStringLiteral("MsgBox Title"), QStringLiteral("CustErrMB3"), 1695, Qt::AlignLeft},
    };
}

GridPermissions recordListPermissions() {
    return {true, true, true};
}

std::vector<GridColumn> catalogueColumns() {
    return {
        {QStringLiteral("VBErrors"), kVBErrorCodeField, 720, Qt::AlignRight},
        {QStringLiteral("VBErrorText"), kVBErrorTextField, 8520, Qt::AlignLeft},
    };
}

GridPermissions cataloguePermissions() {
    return {true, false, false};
}

} // namespace tw

#pragma once

#include "builder/CustErrRecord.h"
#include "store/StoreState.h"

#include <QString>

namespace tw {

/// The add-in's module state: from process start to process end, outliving the main window.
struct ModuleState {
    StoreState store;
    tw::CustErrRecord CustErrRecord;
    QString HandlerSnippet;
    QString TypedPrefix;
};

} // namespace tw

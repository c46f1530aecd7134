#pragma once

#include "platform/Variant.h"

#include <QString>

#include <cstdint>

namespace tw {

/// The working record behind the main window: one field per column of "Custom Error Numbers".
struct CustErrRecord {
    QString CustFunctionName;
    Variant Project;
    Variant CustErrNum;
    QString CustErrStmt;
    QString CustErrHandler;
    QString CustErrMB1;
    std::int32_t CustErrMB2 = 0;
    QString CustErrMB3;
    std::int32_t CustErrEDS = 0;
    std::int32_t CustErrEF = 0;
    std::int32_t MB21 = 0;
    std::int32_t MB22 = 0;
    std::int32_t MB23 = 0;
    std::int32_t MB24 = 0;
};

} // namespace tw

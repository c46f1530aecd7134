#pragma once

#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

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

/// Every field of the record's row with the value it is stored with, the project and number as given.
std::vector<std::pair<QString, Variant>> storedFields(const CustErrRecord& r, const Variant& project,
                                                      const Variant& number);

} // namespace tw

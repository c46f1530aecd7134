#pragma once

#include <initializer_list>

namespace tw::engine {

struct ExpectedTable {
    const char* name;
    std::initializer_list<const char*> fields;
};

/// The program's two tables and the fields each must have, in the spelling they are made with.
inline const ExpectedTable kStoreTables[] = {
    {"Custom Error Numbers",
     {"Project", "CustFunctionName", "CustErrNum", "CustErrStmt", "CustErrHandler", "CustErrMB1", "CustErrMB2",
      "CustErrMB3", "MB21", "MB22", "MB23", "MB24", "CustErrEDS", "CustErrEF"}},
    {"VB Error Codes", {"VBErrorCode", "VBErrorText"}},
};

} // namespace tw::engine

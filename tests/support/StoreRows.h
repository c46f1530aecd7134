#pragma once

#include "core/CustErrRecord.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tw::test {

/// A full row as the program saves it, for seeding a store.
CustErrRecord sampleRecord(const QString& project, std::int64_t number,
                           const QString& function = QStringLiteral("Proc"));

/// Gives r a choice other than sampleRecord's in every option frame: 0 and 2 in the two option
/// fields, 4, 48, 256 and 4096 in the four button groups and their sum in CustErrMB2.
void setOtherOptions(CustErrRecord& r);

/// Adds a row to "Custom Error Numbers" of the store at path.
void insertRow(const QString& storePath, const CustErrRecord& r);
void insertRows(const QString& storePath, const QString& project, const std::vector<std::int64_t>& numbers);

/// Rows of (project, number) in the store, project compared without regard to case.
int countRows(const QString& storePath, const QString& project, std::int64_t number);
int countAllRows(const QString& storePath);

} // namespace tw::test

/*
 * Seeds a store with rows and counts them by direct SQL. Each insert or count opens the store
 * afresh from its path or address, so the tests see what was really stored rather than the state
 * of a connection the tested code holds. insertRows opens the store once per number.
 */
#include "support/StoreRows.h"

#include "builder/NumberBoxes.h"
#include "platform/Engine.h"

namespace tw::test {

CustErrRecord sampleRecord(const QString& project, std::int64_t number, const QString& function) {
    return numberedRecord(project, function, number);
}

void setOtherOptions(CustErrRecord& r) {
    r.CustErrEDS = 0;
    r.CustErrEF = 2;
    r.MB21 = 4;
    r.MB22 = 48;
    r.MB23 = 256;
    r.MB24 = 4096;
    // Comes to 4404 and must stay the sum of the four groups set above.
    r.CustErrMB2 = 4 + 48 + 256 + 4096;
}

void insertRow(const QString& storePath, const CustErrRecord& r) {
    engine::Database db = engine::Database::open(storePath);
    // The placeholders follow the column list, so both lists and the values must be changed
    // together: ?7 is CustErrMB2, and ?9 to ?12 are MB21 to MB24.
    db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([CustFunctionName], [CustErrNum], [Project], "
                              "[CustErrStmt], [CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], "
                              "[MB22], [MB23], [MB24], [CustErrEDS], [CustErrEF]) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"),
               {Variant(r.CustFunctionName), r.CustErrNum, r.Project, Variant(r.CustErrStmt), Variant(r.CustErrHandler),
                Variant(r.CustErrMB1), Variant(r.CustErrMB2), Variant(r.CustErrMB3), Variant(r.MB21), Variant(r.MB22),
                Variant(r.MB23), Variant(r.MB24), Variant(r.CustErrEDS), Variant(r.CustErrEF)});
}

void insertRows(const QString& storePath, const QString& project, const std::vector<std::int64_t>& numbers) {
    for (const std::int64_t n : numbers) {
        // Every row gets the default function name "Proc"; only the number differs.
        insertRow(storePath, sampleRecord(project, n));
    }
}

int countRows(const QString& storePath, const QString& project, std::int64_t number) {
    engine::Database db = engine::Database::open(storePath);
    // COUNT(*) yields one row even when nothing matches, so the field can be read without a check
    // and gives 0.
    const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT COUNT(*) AS [n] FROM [Custom Error Numbers] WHERE [Project] = ?1 AND [CustErrNum] = ?2"),
        {Variant(project), Variant(number)}));
    return static_cast<int>(rs.Field(QStringLiteral("n")).toInteger());
}

int countAllRows(const QString& storePath) {
    engine::Database db = engine::Database::open(storePath);
    const engine::Recordset rs =
        db.OpenRecordset(engine::Query::readOnly(QStringLiteral("SELECT COUNT(*) AS [n] FROM [Custom Error Numbers]")));
    return static_cast<int>(rs.Field(QStringLiteral("n")).toInteger());
}

} // namespace tw::test

/*
 * Makes a new store: the custom error table with its index, the table of VB error codes, and the
 * project list with its triggers. The statements run in one transaction. If a step after the
 * file's creation fails, the file is removed and the exception goes on to the caller.
 */
#include "store/Schema.h"

#include "platform/Engine.h"
#include "platform/ErrorNumberRange.h"
#include "platform/Failure.h"
#include "store/ProjectList.h"

#include <QFile>

namespace tw {

namespace {

// Text compares without regard to case; numbers are checked against the widths the program
// writes, so a value the program could not hold again is refused instead of stored.
const char* const kSchema[] = {
    R"(CREATE TABLE [Custom Error Numbers] (
        [Project] TEXT COLLATE NOCASE,
        [CustFunctionName] TEXT COLLATE NOCASE,
        [CustErrNum] INTEGER CONSTRAINT [CustErrNum range] CHECK ([CustErrNum] @ErrorNumbers@),
        [CustErrStmt] TEXT COLLATE NOCASE,
        [CustErrHandler] TEXT COLLATE NOCASE,
        [CustErrMB1] TEXT COLLATE NOCASE,
        [CustErrMB2] INTEGER CONSTRAINT [CustErrMB2 range] CHECK ([CustErrMB2] BETWEEN -2147483648 AND 2147483647),
        [CustErrMB3] TEXT COLLATE NOCASE,
        [MB21] INTEGER CONSTRAINT [MB21 range] CHECK ([MB21] BETWEEN -2147483648 AND 2147483647),
        [MB22] INTEGER CONSTRAINT [MB22 range] CHECK ([MB22] BETWEEN -2147483648 AND 2147483647),
        [MB23] INTEGER CONSTRAINT [MB23 range] CHECK ([MB23] BETWEEN -2147483648 AND 2147483647),
        [MB24] INTEGER CONSTRAINT [MB24 range] CHECK ([MB24] BETWEEN -2147483648 AND 2147483647),
        [CustErrEDS] INTEGER CONSTRAINT [CustErrEDS range] CHECK ([CustErrEDS] BETWEEN -2147483648 AND 2147483647),
        [CustErrEF] INTEGER CONSTRAINT [CustErrEF range] CHECK ([CustErrEF] BETWEEN -2147483648 AND 2147483647)
    ) STRICT)",
    R"(CREATE INDEX [Project and number] ON [Custom Error Numbers] ([Project], [CustErrNum]))",
    R"(CREATE TABLE [VB Error Codes] (
        [VBErrorCode] INTEGER CONSTRAINT [VBErrorCode range] CHECK ([VBErrorCode] BETWEEN -2147483648 AND 2147483647),
        [VBErrorText] TEXT COLLATE NOCASE
    ) STRICT)",
};

} // namespace

void createStore(const QString& path) {
    // Outside the try, so a failure to create the store does not reach the removal below, and this
    // function deletes nothing at path.
    engine::Database db = engine::Database::create(path);
    try {
        engine::Transaction transaction(db);
        for (const char* statement : kSchema) {
            db.Execute(withErrorNumberRange(statement));
        }
        // Comes after the tables, since its triggers and number index are made on Custom Error
        // Numbers; it opens no transaction and relies on this one.
        projectlist::create(db);
        transaction.commit();
    } catch (...) {
        // Nothing of a half-made store stays behind.
        db.Close();
        // The transaction ended when the try block was left, and the store is closed first because
        // Windows can refuse to remove an open file.
        QFile::remove(path);
        throw;
    }
}

} // namespace tw

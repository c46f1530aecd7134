// Opens arbitrary bytes as a store through the engine layer and reads both tables, as the window
// does at load. Whatever the file holds, this must end, without a crash and within bounded memory;
// a refusal with a message is a good outcome.
#include "platform/Engine.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr sqlite3_int64 kHeapLimit = 256LL * 1024 * 1024;

void readAll(tw::engine::Recordset rs) {
    const int columns = static_cast<int>(rs.fieldNames().size());
    for (int row = 0; row < rs.rowCount(); ++row) {
        for (int column = 0; column < columns; ++column) {
            (void)rs.value(row, column);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool limited = sqlite3_hard_heap_limit64(kHeapLimit) >= 0;
    (void)limited;
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        return 0;
    }
    const QString store = dir.filePath(QStringLiteral("Tallowin.mdb"));
    {
        QFile file(store);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
            return 0;
        }
    }
    try {
        tw::engine::Database db = tw::engine::Database::open(store);
        readAll(db.OpenRecordset(QStringLiteral("Custom Error Numbers")));
        readAll(db.OpenRecordset(tw::engine::Query::readOnly(
            QStringLiteral("select distinct [project] from [Custom Error Numbers] order by project"))));
        readAll(db.OpenRecordset(QStringLiteral("VB Error Codes")));
    } catch (const tw::Failure&) {
        // refused with a message: what a user would read
    }
    return 0;
}

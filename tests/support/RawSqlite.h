#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace tw::test {

/// A bare SQLite connection, as another program (the sqlite3 shell) has it: none of our settings.
using RawDb = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
using RawStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

inline RawDb openRaw(const QString& path, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    RawDb handle(db, &sqlite3_close_v2);
    EXPECT_EQ(rc, SQLITE_OK) << path.toStdString();
    return handle;
}

inline RawStatement prepareRaw(sqlite3* db, const QString& sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    return RawStatement(s, &sqlite3_finalize);
}

/// Runs statements that return no rows; the test fails when one is refused.
inline void execRaw(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
    sqlite3_free(error);
}

/// The first column of every row; none for NULL.
inline std::vector<std::optional<QString>> columnRaw(sqlite3* db, const QString& sql) {
    const RawStatement s = prepareRaw(db, sql);
    std::vector<std::optional<QString>> values;
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
        if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) {
            values.emplace_back();
        } else {
            values.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))));
        }
    }
    return values;
}

} // namespace tw::test

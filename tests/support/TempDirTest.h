#pragma once

#include "support/StoreOfKind.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace tw::test {

/// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString& path);
/// Writes the file whole, replacing what was there; the test fails when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

/// The text of the failure that action raises, or "<no failure>".
QString failureOf(const std::function<void()>& action);

/// Runs each test in a fresh temporary directory as the current directory, with its own WINDIR
/// (a subdirectory), and restores both afterwards. Nothing is written anywhere else, and no store
/// that TRAPWISE_STORE of the person running the tests names is reached.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dir() const { return m_dir.path(); }
    QString windir() const { return m_dir.path() + QStringLiteral("/windows"); }
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    /// Creates an empty store (both tables) in dir() and returns its path.
    QString makeStore();

    /// VB.INI of the test's Windows directory.
    QString iniPath() const { return windir() + QStringLiteral("/VB.INI"); }
    void writeIni(const QByteArray& bytes) const;
    QByteArray readIni() const;

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldWindir;
    bool m_hadWindir = false;
    std::optional<StoreChoice> m_noChoice;
};

} // namespace tw::test

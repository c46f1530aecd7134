#pragma once

#include "platform/Engine.h"
#include "support/TempDirTest.h"

#include <optional>

namespace tw::test {

/// A fresh store in the test's directory, held open through the engine for the whole test.
class OpenStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_db.emplace(engine::Database::open(makeStore()));
    }
    void TearDown() override {
        m_db.reset();
        TempDirTest::TearDown();
    }

    std::optional<engine::Database> m_db;
};

} // namespace tw::test

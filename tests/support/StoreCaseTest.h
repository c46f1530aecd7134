#pragma once

#include "platform/Engine.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QString>

#include <optional>
#include <string>

namespace tw::test {

/// A case of the engine suite on an empty store of the kind its parameter names.
class StoreCaseTest : public TempDirTest {
protected:
    void TearDown() override {
        m_other.reset();
        m_store.reset();
        TempDirTest::TearDown();
    }

    void useStore(StoreKind kind) {
        m_kind = kind;
        m_store.emplace(kind, dir());
    }
    /// The store's path or address, as Database::open takes it.
    const QString& store() const { return m_store->address(); }
    bool onServer() const { return m_kind == StoreKind::Server; }

    /// A second empty store of the same kind.
    const QString& otherStore() {
        const QString folder = path(QStringLiteral("other"));
        QDir().mkpath(folder);
        m_other.emplace(m_kind, folder);
        return m_other->address();
    }

private:
    StoreKind m_kind = StoreKind::File;
    std::optional<StoreOfKind> m_store;
    std::optional<StoreOfKind> m_other;
};

/// The name of a case of a table crossed with the two engines.
template <typename Param> std::string crossedName(const Param& info, const std::string& caseText) {
    return caseText + '_' + (std::get<1>(info.param) == StoreKind::File ? "File" : "Server");
}

} // namespace tw::test

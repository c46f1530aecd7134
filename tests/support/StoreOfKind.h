#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tw::test {

/// Which engine a case runs on: a store file, or a database on the test server.
enum class StoreKind { File, Server };

void PrintTo(StoreKind kind, std::ostream* os);
/// The case's name: "File" or "Server".
std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info);
/// For the end of a combined case's name: "OnFile" or "OnServer".
inline std::string onStore(StoreKind kind) {
    return kind == StoreKind::File ? "OnFile" : "OnServer";
}

/// For a case run on each engine:
///   class XTest : public TempDirTest, public ::testing::WithParamInterface<StoreKind> {};
///   INSTANTIATE_TEST_SUITE_P(Engines, XTest, kBothStores, storeKindName);
inline const auto kBothStores = ::testing::Values(StoreKind::File, StoreKind::Server);

/// An empty store (both tables) for one case: Tallowin.mdb in a folder, or a database of its own on
/// the test server, dropped when this goes. It is the store the program finds by itself: the file
/// lies in the folder (the case's current directory), and TRAPWISE_STORE names the server's until
/// this goes.
class StoreOfKind {
public:
    StoreOfKind(StoreKind kind, const QString& folder);
    ~StoreOfKind();
    StoreOfKind(const StoreOfKind&) = delete;
    StoreOfKind& operator=(const StoreOfKind&) = delete;

    /// Its path or address, as Database::open takes it.
    const QString& address() const { return m_address; }
    bool onServer() const { return m_kind == StoreKind::Server; }

private:
    StoreKind m_kind;
    QString m_database;
    QString m_address;
    QByteArray m_oldChoice;
    bool m_hadChoice = false;
};

/// While it lives, TRAPWISE_STORE names the given folder or server, or is unset when choice is
/// empty, so that no case reaches a store the user running the tests has chosen; it is restored
/// afterwards.
class StoreChoice {
public:
    explicit StoreChoice(const QString& choice = {});
    ~StoreChoice();
    StoreChoice(const StoreChoice&) = delete;
    StoreChoice& operator=(const StoreChoice&) = delete;

    /// Names another folder or server, or none.
    void choose(const QString& choice);

private:
    QByteArray m_old;
    bool m_had = false;
};

} // namespace tw::test

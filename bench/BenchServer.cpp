/*
 * Gives a benchmark a PostgreSQL server to measure against and plain libpq calls to compare with.
 * OwnServer takes addresses from the environment or starts a server through the script, and its
 * destructor stops what it started. The raw helpers abort on failure, so a broken floor never
 * yields a figure.
 */
#include "BenchServer.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace bench {

namespace {

const std::string kScript = TRAPWISE_SOURCE_DIR "/scripts/test-server";

int runScript(const std::string& command, const std::string& dir, const std::string& option = {}) {
    return std::system(("cd / && " + kScript + " " + command + " " + dir + " " + option + " >/dev/null").c_str());
}

} // namespace

OwnServer::OwnServer(const char* folderPrefix, bool withPooler) {
    if (!qEnvironmentVariableIsEmpty("TRAPWISE_BENCH_SERVER")) {
        m_address = qEnvironmentVariable("TRAPWISE_BENCH_SERVER");
        m_poolerAddress = withPooler ? qEnvironmentVariable("TRAPWISE_BENCH_POOLER") : QString();
        return;
    }
    std::string dir = std::string("/tmp/") + folderPrefix + ".XXXXXX";
    // mkdtemp writes the chosen name over the six X characters in place, so dir holds the real
    // folder afterwards.
    if (::mkdtemp(dir.data()) == nullptr) {
        return;
    }
    if (runScript("start", dir, withPooler ? "--pooler" : "") != 0) {
        return;
    }
    // Set once the start has succeeded: a non-empty m_dir is what tells the destructor there is a
    // server to stop. One named by the environment leaves it empty and keeps running.
    m_dir = dir;
    const QString folder = QString::fromStdString(m_dir);
    m_address = QStringLiteral("postgresql:///postgres?host=%1&user=trapwise").arg(folder);
    if (withPooler) {
        m_poolerAddress = QStringLiteral("postgresql:///postgres?host=%1&port=6432&user=trapwise").arg(folder);
    }
}

OwnServer::~OwnServer() {
    if (!m_dir.empty()) {
        [[maybe_unused]] const int rc = runScript("stop", m_dir);
    }
}

Raw rawConnection(const QString& address) {
    const std::string a = address.toStdString();
    Raw c(PQconnectdb(a.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c.get()));
        std::abort();
    }
    return c;
}

RawResult rawExec(PGconn* c, const char* sql, int n, const char* const* values) {
    RawResult r(PQexecParams(c, sql, n, nullptr, values, nullptr, nullptr, 0));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
        std::abort();
    }
    return r;
}

} // namespace bench

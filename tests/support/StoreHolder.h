#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tw::test {

/// Another program holding a store open through the engine layer (tests/helpers/hold_store),
/// answering one command a line until its input is closed.
class StoreHolder {
public:
    StoreHolder(const QString& program, const QString& store, const QStringList& options = {});
    ~StoreHolder();
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

    /// Its first line: "ready" once the store is open, else "error " and the message.
    QString greeting();
    /// Runs one command ("begin", "insert P N", "commit", "count") and returns its answer.
    QString ask(const QString& command);
    /// Closes its input and waits for it to end; true when it ended well.
    bool release();

private:
    QString nextLine();
    QProcess m_process;
};

} // namespace tw::test

/*
 * Drives a child process by lines: each command written to its input is answered by one line read
 * from its output, while its error output goes straight to the test's own. Closing the input tells
 * it to end, which the destructor does if release was not called before.
 */
#include "support/StoreHolder.h"

namespace tw::test {

namespace {
constexpr int kBoundMs = 30000;
}

StoreHolder::StoreHolder(const QString& program, const QString& store, const QStringList& options) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, options + QStringList{store});
}

StoreHolder::~StoreHolder() {
    release();
}

QString StoreHolder::nextLine() {
    while (!m_process.canReadLine()) {
        // The bound applies to each wait; a child that ends or stays silent yields the placeholder
        // text.
        if (!m_process.waitForReadyRead(kBoundMs)) {
            return QStringLiteral("<no answer>");
        }
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString StoreHolder::greeting() {
    return nextLine();
}

QString StoreHolder::ask(const QString& command) {
    m_process.write((command + QLatin1Char('\n')).toUtf8());
    return nextLine();
}

bool StoreHolder::release() {
    if (m_process.state() == QProcess::NotRunning) {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    m_process.closeWriteChannel();
    return m_process.waitForFinished(kBoundMs) && m_process.exitCode() == 0;
}

} // namespace tw::test

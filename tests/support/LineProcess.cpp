#include "support/LineProcess.h"

namespace tw::test {

LineProcess::LineProcess(const QString& program, const QStringList& args, Waits waits) : m_waits(waits) {
    m_process.start(program, args);
}

LineProcess::~LineProcess() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(m_waits.finish)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void LineProcess::send(const QByteArray& command) {
    m_process.write(command);
    m_process.write("\n");
    // QProcess writes only from its event loop: without this the line waits until the test next
    // reads from this process, after whatever it sent to another one meanwhile.
    m_process.waitForBytesWritten(m_waits.write);
}

QString LineProcess::next() {
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(m_waits.read)) {
            return QStringLiteral("<none> ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        }
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

QString LineProcess::errors() {
    return QString::fromLocal8Bit(m_process.readAllStandardError());
}

} // namespace tw::test

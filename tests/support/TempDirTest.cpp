#include "support/TempDirTest.h"

#include "platform/Failure.h"
#include "store/Schema.h"

#include <QFile>

namespace tw::test {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& f) {
        return f.text();
    }
    return QStringLiteral("<no failure>");
}

void TempDirTest::writeIni(const QByteArray& bytes) const {
    writeFile(iniPath(), bytes);
}

QByteArray TempDirTest::readIni() const {
    return readFile(iniPath());
}

void TempDirTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_hadWindir = qEnvironmentVariableIsSet("WINDIR");
    m_oldWindir = qgetenv("WINDIR");
    QDir().mkpath(windir());
    qputenv("WINDIR", windir().toLocal8Bit());
    m_noChoice.emplace();
}

void TempDirTest::TearDown() {
    m_noChoice.reset();
    QDir::setCurrent(m_oldCwd);
    if (m_hadWindir) {
        qputenv("WINDIR", m_oldWindir);
    } else {
        qunsetenv("WINDIR");
    }
}

QString TempDirTest::makeStore() {
    const QString p = path(QStringLiteral("Tallowin.mdb"));
    createStore(p);
    return p;
}

} // namespace tw::test

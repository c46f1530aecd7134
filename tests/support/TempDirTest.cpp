#include "support/TempDirTest.h"

#include "store/Schema.h"

namespace tw::test {

void TempDirTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_hadWindir = qEnvironmentVariableIsSet("WINDIR");
    m_oldWindir = qgetenv("WINDIR");
    QDir().mkpath(windir());
    qputenv("WINDIR", windir().toLocal8Bit());
}

void TempDirTest::TearDown() {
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

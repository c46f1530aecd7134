/*
 * Keeps each test away from the user's files and settings. SetUp saves the current directory and
 * WINDIR, points both into the temporary directory and then clears the store choice; TearDown puts
 * them back. A derived fixture has to call this SetUp before its own steps and this TearDown after
 * them.
 */
#include "support/TempDirTest.h"

#include "platform/Failure.h"
#include "platform/PathBytes.h"
#include "platform/Utf8.h"
#include "store/Schema.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tw::test {

QByteArray readFile(const QString& path) {
    // An unreadable file and an empty one give the same result, so check existence separately
    // where it matters.
    return readFileBytes(path).value_or(QByteArray());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // By the name's bytes, so that a test can make a file whose name is no UTF-8.
    const int fd = ::open(pathToBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed ASSERT returns from this function only; the calling test carries on with the
    // failure recorded.
    ASSERT_GE(fd, 0) << shownFileName(path).toStdString();
    const ssize_t written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(written, bytes.size());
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
    // Leaves the temporary directory before m_dir removes it, which happens when the fixture is
    // destroyed.
    QDir::setCurrent(m_oldCwd);
    // Qt's listing skips names that are no UTF-8, so the folder's removal would leave them.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir()).toStdString(), error)) {
        if (!isValidUtf8(entry.path().filename().native())) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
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

#include "register/SourceFiles.h"

#include "register/CommandLine.h"
#include "register/PathBytes.h"
#include "register/TextCells.h"
#include "vbsource/ProjectFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tw::reg {

namespace {

bool isModuleFile(const QString& path) {
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    return suffix == QLatin1String("bas") || suffix == QLatin1String("cls") || suffix == QLatin1String("frm") ||
           suffix == QLatin1String("ctl");
}

bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(pathToBytes(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

class Collector {
public:
    void add(const QString& path) {
        // Names are bytes: the key is made of them, never of a decoding that might merge two.
        const QString key = pathFromBytes(QByteArray::fromStdString(
            std::filesystem::absolute(pathToBytes(path).toStdString()).lexically_normal().string()));
        if (!m_seen.contains(key)) {
            m_seen.insert(key);
            m_set.files.push_back(path);
        }
    }
    void addFolder(const QString& folder) {
        // Walked as bytes, so that a name that is no UTF-8 is found like any other.
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(pathToBytes(folder).toStdString(), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string file = it->path().string();
            if (it->is_regular_file(error) && isModuleFile(pathFromBytes(QByteArray::fromStdString(file)))) {
                found.push_back(file);
            }
        }
        if (error) {
            throw UsageError(
                QStringLiteral("cannot read the folder '%1': %2").arg(folder, QString::fromLocal8Bit(error.message())));
        }
        std::sort(found.begin(), found.end());
        for (const std::string& f : found) {
            add(pathFromBytes(QByteArray::fromStdString(f)));
        }
    }
    void addProject(const QString& vbp) {
        const std::optional<QByteArray> read = readFileBytes(vbp);
        if (!read) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(vbp));
        }
        const QByteArray& bytes = *read;
        const vbsource::Project project = vbsource::readProject(std::string_view(bytes.constData(), bytes.size()));
        const qsizetype slash = vbp.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QStringLiteral(".") : vbp.left(slash == 0 ? 1 : slash);
        for (const vbsource::ProjectMember& m : project.members) {
            const QString member = QDir::cleanPath(folder + QLatin1Char('/') +
                                                   pathFromBytes(QByteArray(m.path.data(), qsizetype(m.path.size()))));
            if (!isRegularFile(member)) {
                throw UsageError(QStringLiteral("'%1' names '%2', which is not there").arg(vbp, member));
            }
            add(member);
        }
        m_set.wholeProject = true;
    }
    SourceSet take() { return std::move(m_set); }

private:
    SourceSet m_set;
    QSet<QString> m_seen;
};

} // namespace

SourceSet collectSources(const QStringList& paths) {
    Collector collector;
    for (const QString& path : paths) {
        struct stat info {};
        const bool exists = ::stat(pathToBytes(path).constData(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode)) {
            collector.addFolder(path);
        } else if (!exists || !S_ISREG(info.st_mode)) {
            throw UsageError(QStringLiteral("'%1' is not there").arg(path));
        } else if (path.section(QLatin1Char('.'), -1).compare(QLatin1String("vbp"), Qt::CaseInsensitive) == 0) {
            collector.addProject(path);
        } else {
            collector.add(path);
        }
    }
    return collector.take();
}

} // namespace tw::reg

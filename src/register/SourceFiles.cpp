#include "register/SourceFiles.h"

#include "register/CommandLine.h"
#include "vbsource/ProjectFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tw::reg {

namespace {

bool isModuleFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("bas") || suffix == QLatin1String("cls") || suffix == QLatin1String("frm") ||
           suffix == QLatin1String("ctl");
}

class Collector {
public:
    void add(const QString& path) {
        const QString key = QFileInfo(path).absoluteFilePath();
        if (!m_seen.contains(key)) {
            m_seen.insert(key);
            m_set.files.push_back(path);
        }
    }
    void addFolder(const QString& folder) {
        std::vector<QString> found;
        QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (isModuleFile(file)) {
                found.push_back(file);
            }
        }
        std::sort(found.begin(), found.end());
        for (const QString& f : found) {
            add(f);
        }
    }
    void addProject(const QString& vbp) {
        QFile file(vbp);
        if (!file.open(QIODevice::ReadOnly)) {
            throw UsageError(QStringLiteral("cannot read '%1'").arg(vbp));
        }
        const QByteArray bytes = file.readAll();
        const vbsource::Project project = vbsource::readProject(std::string_view(bytes.constData(), bytes.size()));
        const QString folder = QFileInfo(vbp).path();
        for (const vbsource::ProjectMember& m : project.members) {
            const QString member =
                QDir::cleanPath(folder + QLatin1Char('/') + QString::fromLocal8Bit(m.path.data(), m.path.size()));
            if (!QFileInfo(member).isFile()) {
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
        const QFileInfo info(path);
        if (info.isDir()) {
            collector.addFolder(path);
        } else if (!info.isFile()) {
            throw UsageError(QStringLiteral("'%1' is not there").arg(path));
        } else if (info.suffix().compare(QLatin1String("vbp"), Qt::CaseInsensitive) == 0) {
            collector.addProject(path);
        } else {
            collector.add(path);
        }
    }
    return collector.take();
}

} // namespace tw::reg

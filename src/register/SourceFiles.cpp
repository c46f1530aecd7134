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
    static const QStringList kSuffixes = {QStringLiteral("bas"), QStringLiteral("cls"), QStringLiteral("frm"),
                                          QStringLiteral("ctl"), QStringLiteral("pag"), QStringLiteral("dob"),
                                          QStringLiteral("dsr")};
    return kSuffixes.contains(suffix);
}

/// The file that a relative member path names under folder, each step matched without regard to
/// letter case when the exact name is not there; empty when there is none.
QString onDisk(const QString& folder, const QString& relative) {
    QString at = folder;
    const QStringList steps = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        const QString exact = at + QLatin1Char('/') + step;
        if (QFileInfo::exists(exact)) {
            at = exact;
            continue;
        }
        const QStringList names = QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const auto same = std::find_if(names.begin(), names.end(), [&](const QString& name) {
            return name.compare(step, Qt::CaseInsensitive) == 0;
        });
        if (same == names.end()) {
            return {};
        }
        at += QLatin1Char('/') + *same;
    }
    return QFileInfo(at).isFile() ? QDir::cleanPath(at) : QString();
}

/// Whether a member path leaves the project's folder: absolute, on a drive, or climbing out.
bool leavesFolder(const QString& relative) {
    if (relative.startsWith(QLatin1Char('/')) || (relative.size() >= 2 && relative.at(1) == QLatin1Char(':'))) {
        return true;
    }
    return QDir::cleanPath(relative).startsWith(QLatin1String(".."));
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
        bool whole = true;
        for (const vbsource::ProjectMember& m : project.members) {
            const QString relative = QString::fromLocal8Bit(m.path.data(), static_cast<qsizetype>(m.path.size()));
            if (leavesFolder(relative)) {
                m_set.outside
                    << QStringLiteral("'%1' names '%2', outside its folder; it was left alone").arg(vbp, relative);
                whole = false;
                continue;
            }
            const QString member = onDisk(folder, QDir::cleanPath(relative));
            if (member.isEmpty()) {
                throw UsageError(QStringLiteral("'%1' names '%2', which is not there")
                                     .arg(vbp, QDir::cleanPath(folder + QLatin1Char('/') + relative)));
            }
            add(member);
        }
        // With a member left out, the files read are not the whole project.
        m_set.wholeProject = m_set.wholeProject || whole;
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

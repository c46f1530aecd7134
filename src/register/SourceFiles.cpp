/*
 * Turns the paths of a command line into one list of module files. collectSources asks stat what
 * each path is and hands it to a Collector as a folder, a project or a single file; all three ways
 * end in add, which drops repeats. Project members are first matched to the disk by onDisk, so the
 * list holds the names as the disk spells them. A path that cannot be used throws UsageError and
 * no list comes back, while a member outside its project's folder is only noted and skipped.
 */
#include "register/SourceFiles.h"

#include "platform/PathBytes.h"
#include "register/CommandLine.h"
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

// Only the folder walk asks this: a file named directly, or by a project, is taken whatever its
// suffix. Lower-casing makes "MAIN.FRM" count like "main.frm".
bool isModuleFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList kSuffixes = {QStringLiteral("bas"), QStringLiteral("cls"), QStringLiteral("frm"),
                                          QStringLiteral("ctl"), QStringLiteral("pag"), QStringLiteral("dob"),
                                          QStringLiteral("dsr")};
    return kSuffixes.contains(suffix);
}

// stat follows symbolic links, so a link to a regular file counts as one. When stat fails for
// whatever reason, the answer is no.
bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(pathToBytes(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The file that a relative member path names under folder, each step matched without regard to
/// letter case when the exact name is not there; empty when there is none.
QString onDisk(const QString& folder, const QString& relative) {
    // For "Forms/Main.frm" on a disk holding "forms/MAIN.FRM", the first step appends "/forms" and
    // the second "/MAIN.FRM". A step without a match ends the search with an empty string.
    QString at = folder;
    const QStringList steps = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        const QString exact = at + QLatin1Char('/') + step;
        // The exact name comes first, so that where "Main.bas" and "main.bas" lie side by side the
        // member gets the one it spells.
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
    // The steps may also have led to a folder, which is no member file and so gives an empty
    // result as well.
    return isRegularFile(at) ? QDir::cleanPath(at) : QString();
}

/// Whether a member path leaves the project's folder: absolute, on a drive, or climbing out.
bool leavesFolder(const QString& relative) {
    if (relative.startsWith(QLatin1Char('/')) || (relative.size() >= 2 && relative.at(1) == QLatin1Char(':'))) {
        return true;
    }
    // cleanPath folds inner steps first: "a/../b.bas" becomes "b.bas" and stays inside,
    // "a/../../b.bas" becomes "../b.bas" and leaves.
    return QDir::cleanPath(relative).startsWith(QLatin1String(".."));
}

// One Collector serves the whole command line, so a file reached through both a folder and a
// project is listed once, at the place where it first came up.
class Collector {
public:
    void add(const QString& path) {
        // Names are bytes: the key is made of them, never of a decoding that might merge two.
        const QString key = pathFromBytes(QByteArray::fromStdString(
            std::filesystem::absolute(pathToBytes(path).toStdString()).lexically_normal().string()));
        // "./x.bas" and "x.bas" give the same key, and the spelling that came first is the one
        // listed. The key is made from the text of the path alone, so links are not followed to
        // find repeats.
        if (!m_seen.contains(key)) {
            m_seen.insert(key);
            m_set.files.push_back(path);
        }
    }
    void addFolder(const QString& folder) {
        // Walked as bytes, so that a name that is no UTF-8 is found like any other.
        std::vector<std::string> found;
        std::error_code error;
        // With the default options the walk does not enter folders through symbolic links, and a
        // subfolder that may not be read sets error. That ends the loop and then throws, so a
        // partly read folder is not passed off as a whole one.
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
        // A directory walk has no fixed order; sorting makes the same folder give the same list
        // each time. The order is that of bytes, so "B.bas" comes before "a.bas".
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
    // Moves the set out, so this is the last call on a Collector.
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

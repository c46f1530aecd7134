/*
 * Finds the project of a module by walking up from the module's folder and reading the .vbp files
 * on the way until one lists it. The nearest folder wins, and within a folder the first file by
 * name. When none lists the module, it stands alone under the configured name or its folder's
 * name. Nothing is remembered between calls, so each one reads the disk again.
 */
#include "lsp/ProjectLookup.h"

#include "vbsource/ProjectFile.h"
#include "vbsource/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tw::lsp {

namespace {

/// The project file's members as absolute paths, when it lists file.
std::optional<ProjectOfFile> listing(const QString& projectFile, const QString& file) {
    QFile f(projectFile);
    if (!f.open(QIODevice::ReadOnly)) {
        // A project file that cannot be opened counts as one that does not list the module, and
        // the walk goes on.
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    const vbsource::Project project =
        vbsource::readProject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const QDir folder = QFileInfo(projectFile).absoluteDir();
    ProjectOfFile result;
    bool lists = false;
    for (const vbsource::ProjectMember& m : project.members) {
        // Members are relative to the project file, and cleanPath folds the dots so that paths
        // compare as text: ../shared/Util.bas under /work/app becomes /work/shared/Util.bas.
        const QString member = QDir::cleanPath(folder.absoluteFilePath(
            vbsource::decodeWindows1252(QByteArrayView(m.path.data(), static_cast<qsizetype>(m.path.size())))));
        lists = lists || member.compare(file, Qt::CaseInsensitive) == 0;
        // The caller's own spelling of the path takes the place of the project file's, so files
        // holds it exactly.
        result.files.push_back(member.compare(file, Qt::CaseInsensitive) == 0 ? file : member);
    }
    if (!lists) {
        return std::nullopt;
    }
    result.name =
        vbsource::decodeWindows1252(QByteArrayView(project.name.data(), static_cast<qsizetype>(project.name.size())));
    result.fromProjectFile = true;
    return result;
}

} // namespace

bool isModuleFile(const QString& path) {
    static const QStringList kExtensions{QStringLiteral("bas"), QStringLiteral("cls"), QStringLiteral("frm"),
                                         QStringLiteral("ctl"), QStringLiteral("pag"), QStringLiteral("dob"),
                                         QStringLiteral("dsr")};
    return kExtensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

ProjectOfFile projectOf(const QString& file, const QString& workspaceFolder, const QString& configured) {
    const QString root = workspaceFolder.isEmpty() ? QString() : QDir::cleanPath(workspaceFolder);
    QDir folder = QFileInfo(file).absoluteDir();
    for (;;) {
        const QStringList projects = folder.entryList({QStringLiteral("*.vbp")}, QDir::Files, QDir::Name);
        for (const QString& name : projects) {
            if (std::optional<ProjectOfFile> found = listing(folder.absoluteFilePath(name), file)) {
                // A listing project without a name borrows the fallback name but keeps its members
                // and fromProjectFile.
                if (found->name.isEmpty()) {
                    found->name = configured.isEmpty() ? QFileInfo(file).absoluteDir().dirName() : configured;
                }
                return *found;
            }
        }
        // The root is tested before cdUp, so the workspace folder itself is still searched.
        // Without a workspace folder, the module's own folder is the only one looked at.
        if (root.isEmpty() || QDir::cleanPath(folder.absolutePath()) == root || !folder.cdUp()) {
            break;
        }
        if (!QDir::cleanPath(folder.absolutePath()).startsWith(root)) {
            break;
        }
    }
    return {configured.isEmpty() ? QFileInfo(file).absoluteDir().dirName() : configured, {file}, false};
}

} // namespace tw::lsp

#pragma once

#include <QString>

#include <vector>

namespace tw::lsp {

/// The project a module belongs to, and the files that make it up.
struct ProjectOfFile {
    QString name;
    /// Absolute paths: the members of the project file that lists the module, or the module alone.
    std::vector<QString> files;
    /// True when a project file listed the module.
    bool fromProjectFile = false;
};

/// The module extensions the server answers for: .bas, .cls, .frm, .ctl, .pag, .dob, .dsr.
bool isModuleFile(const QString& path);

/// The project of an absolute module path: Name= of a .vbp in the module's folder or one above it
/// (up to the workspace folder) that lists it, letter case of paths ignored; else the configured
/// name when there is one; else the name of the module's folder.
ProjectOfFile projectOf(const QString& file, const QString& workspaceFolder, const QString& configured);

} // namespace tw::lsp

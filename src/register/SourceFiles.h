#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tw::reg {

/// The module files named on a command line.
struct SourceSet {
    /// Each once, in the order given; a folder's files sorted by path.
    std::vector<QString> files;
    /// True when a project file was given: its members are every file of the project.
    bool wholeProject = false;
};

/// A file stands for itself, a folder for its .bas, .cls, .frm and .ctl files at any depth, a .vbp
/// for its members. Fails with UsageError naming a path that is not there.
SourceSet collectSources(const QStringList& paths);

} // namespace tw::reg

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tw::reg {

/// The module files named on a command line.
struct SourceSet {
    /// Each once, in the order given; a folder's files sorted by path.
    std::vector<QString> files;
    /// True when a project file was given and every member was read: they are every file of it.
    bool wholeProject = false;
    /// Members a project file names outside its own folder: each reported, none read or written.
    QStringList outside;
};

/// A file stands for itself, a folder for its .bas, .cls, .frm, .ctl, .pag, .dob and .dsr files at
/// any depth, a .vbp for its members, whose paths match the disk without regard to letter case as
/// on Windows. Fails with UsageError naming a path that is not there.
SourceSet collectSources(const QStringList& paths);

} // namespace tw::reg

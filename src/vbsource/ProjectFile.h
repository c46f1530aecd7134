#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::vbsource {

enum class MemberKind { Module, Class, Form, UserControl, PropertyPage, UserDocument, Designer };

struct ProjectMember {
    MemberKind kind = MemberKind::Module;
    /// As the project file gives it, relative to the project file's folder, with '/' between folders.
    std::string path;
};

struct Project {
    /// From Name="…"; empty when the file names none.
    std::string name;
    /// In the order the project file lists them.
    std::vector<ProjectMember> members;
};

/// Reads a project file (.vbp): its name and its members. Lines it does not know are skipped.
Project readProject(std::string_view text);

} // namespace tw::vbsource

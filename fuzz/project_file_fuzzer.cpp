// Reads arbitrary bytes as a project file. Whatever the text, the reader ends without a crash,
// reads the same text the same way twice, and gives every member as one relative path with '/'
// between folders. A broken property aborts.
#include "vbsource/ProjectFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* property, const std::string& path) {
    std::fprintf(stderr, "property broken: %s ('%s')\n", property, path.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tw::vbsource::Project project = tw::vbsource::readProject(text);
    if (project.name.find_first_of("\r\n") != std::string::npos) {
        broken("the name is one line", project.name);
    }
    for (const tw::vbsource::ProjectMember& m : project.members) {
        if (m.path.find_first_of("\r\n") != std::string::npos) {
            broken("a member is one line", m.path);
        }
        if (m.path.find('\\') != std::string::npos) {
            broken("folders are separated by '/'", m.path);
        }
    }
    const tw::vbsource::Project again = tw::vbsource::readProject(text);
    if (again.name != project.name || again.members.size() != project.members.size()) {
        broken("the same text reads the same twice", project.name);
    }
    for (std::size_t i = 0; i < project.members.size(); ++i) {
        if (again.members[i].path != project.members[i].path || again.members[i].kind != project.members[i].kind) {
            broken("the same text reads the same twice", project.members[i].path);
        }
    }
    return 0;
}

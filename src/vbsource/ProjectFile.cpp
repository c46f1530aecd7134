/*
 * Turns the text of a project file into a Project in one pass over its lines. Each line is cut
 * into key and value; the key sets the project's name, gives a member kind, or has the line
 * dropped. Lines that do not fit are passed over without an error, and members are taken as
 * listed, with no check for duplicates or for files that exist.
 */
#include "vbsource/ProjectFile.h"

#include "vbsource/ModuleReader.h"

#include <algorithm>
#include <optional>

namespace tw::vbsource {

namespace {

// Strips spaces and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Folds only A to Z, so the locale plays no part. The sizes are compared first because std::equal
// reads b as far as a is long.
bool equalsNoCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<MemberKind> memberKind(std::string_view key) {
    if (equalsNoCase(key, "Module")) {
        return MemberKind::Module;
    }
    if (equalsNoCase(key, "Class")) {
        return MemberKind::Class;
    }
    if (equalsNoCase(key, "Form")) {
        return MemberKind::Form;
    }
    if (equalsNoCase(key, "UserControl")) {
        return MemberKind::UserControl;
    }
    if (equalsNoCase(key, "PropertyPage")) {
        return MemberKind::PropertyPage;
    }
    if (equalsNoCase(key, "UserDocument")) {
        return MemberKind::UserDocument;
    }
    if (equalsNoCase(key, "Designer")) {
        return MemberKind::Designer;
    }
    return std::nullopt;
}

} // namespace

Project readProject(std::string_view text) {
    Project project;
    for (const std::string_view line : splitLines(text)) {
        // The first '=' splits the line, so later ones stay in the value: Form=a=b.frm gives the
        // path a=b.frm.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        if (equalsNoCase(key, "Name")) {
            // The size check keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            project.name = std::string(value);
            continue;
        }
        const auto kind = memberKind(key);
        if (!kind) {
            continue;
        }
        // Modules and classes are listed as "Name; path", the others by path alone.
        if (const std::size_t semicolon = value.find(';');
            semicolon != std::string_view::npos && (*kind == MemberKind::Module || *kind == MemberKind::Class)) {
            // "Main; src\Main.bas" leaves "src\Main.bas", which becomes "src/Main.bas" below.
            value = trimmed(value.substr(semicolon + 1));
        }
        if (value.empty()) {
            continue;
        }
        std::string path(value);
        std::replace(path.begin(), path.end(), '\\', '/');
        project.members.push_back({*kind, std::move(path)});
    }
    return project;
}

} // namespace tw::vbsource

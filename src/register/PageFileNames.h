#pragma once

#include <QString>

#include <set>
#include <string_view>

namespace tw::reg {

/// File names for the pages of a page set, made from project names but never a path: lower-case
/// ASCII letters, digits, "-" and "_" only, at most 48 of them before ".html", a number added to
/// keep each unique. "index.html" is never given out.
class PageFileNames {
public:
    QString take(std::string_view project);

private:
    std::set<QString> m_taken{QStringLiteral("index")};
};

} // namespace tw::reg

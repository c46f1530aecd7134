#pragma once

#include <QByteArray>

#include <initializer_list>

namespace tw::test {

/// Lines joined with CRLF, each line ended, as the development environment writes a module.
QByteArray crlf(std::initializer_list<const char*> lines);

} // namespace tw::test

#pragma once

// How GoogleTest prints Qt's strings in a failure: as quoted, escaped text instead of a dump of the
// object's bytes. Put before every test source by the build, next to the types (found by ADL).

#include <QByteArray>
#include <QString>

#include <gtest/gtest-printers.h>

#include <ostream>
#include <string>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << ::testing::PrintToString(s.toStdString());
}

inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(b.constData(), static_cast<std::size_t>(b.size())));
}

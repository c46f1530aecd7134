/*
 * Builds module text in which each line, the last included, ends in CRLF.
 */
#include "support/ModuleText.h"

namespace tw::test {

QByteArray crlf(std::initializer_list<const char*> lines) {
    QByteArray text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace tw::test

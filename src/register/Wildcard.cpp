/*
 * Walks pattern and text together and, on a mismatch, goes back only to the latest star.
 */
#include "register/Wildcard.h"

namespace tw::reg {

bool matchesWildcard(const QString& pattern, const QString& text) {
    const QString p = pattern.toCaseFolded();
    const QString t = text.toCaseFolded();
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype star = -1; // the last "*" seen, and where in the text its run ends so far
    qsizetype resume = 0;
    while (j < t.size()) {
        if (i < p.size() && (p[i] == u'?' || (p[i] != u'*' && p[i] == t[j]))) {
            ++i;
            ++j;
        } else if (i < p.size() && p[i] == u'*') {
            star = i++;
            resume = j;
        } else if (star >= 0) {
            // The latest star takes one more character: for "*ab" on "aab", the mismatch at the
            // second a sets j to 1 and matching resumes with "ab".
            i = star + 1;
            j = ++resume;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == u'*') {
        ++i;
    }
    return i == p.size();
}

} // namespace tw::reg

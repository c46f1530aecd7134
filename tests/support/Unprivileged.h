#pragma once

namespace tw::test {

/// Runs one test of this program again in a child process as the unprivileged user 65534, and
/// fails the calling test unless the child ran it and it passed. For checks that root would pass
/// by its privileges alone; call it only when running as root.
void expectPassesUnprivileged(const char* testName);

} // namespace tw::test
